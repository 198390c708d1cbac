// The "Geometry" dialog: the position and size of one part of the current item, typed as
// numbers. It has no object: its caller runs template 114 with GeometryDialogProc and the two
// exchange the numbers through GeometryExchange.
#pragma once

#include "platform/user/window.h"

struct GeometryExchangeRecord {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    bool sizeEditable = true; // false for the icon part: Width and Height are greyed out
};

// Filled by the caller before the dialog runs; written by the dialog only when it ends with OK.
extern GeometryExchangeRecord GeometryExchange;

INT_PTR GeometryDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
