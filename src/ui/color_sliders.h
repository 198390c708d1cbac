// The row of red, green and blue trackbars (controls 1073, 1074, 1075) that both colour dialogs
// use, with the number fields 1031, 1032, 1033 that show the channels. The trackbars edit the
// bound colour in place.
#pragma once

#include "platform/wintypes.h"

class ColorSliders {
public:
    // Sets the trackbars to 0..255 in steps of 1; nothing is bound.
    explicit ColorSliders(HWND dialog);

    // Null unbinds: the trackbars are disabled and show 0, 0, 0.
    void Bind(COLORREF* colour);
    // A WM_HSCROLL from one of the trackbars: codes 0 to 7 write the trackbar's channel into the
    // bound colour and repaint the dialog; the end of tracking (8) changes nothing.
    void OnScroll(HWND dialog, WORD code, HWND trackbar);

    HWND red;
    HWND green;
    HWND blue;
    HWND dialog;
    COLORREF* bound = nullptr; // not owned
};
