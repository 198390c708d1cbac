// "Customize color": one colour edited with the three trackbars, with a swatch below them.
#pragma once

#include "ui/dialog.h"

class ColorSliders;

class CColorSelector : public CModalDialog<CColorSelector> {
public:
    CColorSelector(CResFactory* factory, UINT dialogResourceId, UINT menuBarResourceId);
    ~CColorSelector() override;

    void OnPaint(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    bool OnOK(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void OnHScroll(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void OnInitDialog(HWND hwnd) override;

    ColorSliders* sliders = nullptr; // owned; made by OnInitDialog and bound to colour
    COLORREF colour = 0;             // set by the caller before DoModal, read by it after OK
};
