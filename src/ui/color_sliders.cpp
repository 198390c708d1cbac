#include "ui/color_sliders.h"

#include <initializer_list>

#include "platform/user/common_controls.h"
#include "platform/user/controls.h"

namespace {
constexpr int kRed = 1073;
constexpr int kGreen = 1074;
constexpr int kBlue = 1075;
constexpr int kRedField = 1031;
constexpr int kGreenField = 1032;
constexpr int kBlueField = 1033;

BYTE Channel(COLORREF c, int shift) { return static_cast<BYTE>((c >> shift) & 0xFF); }

BYTE Position(HWND trackbar) { return static_cast<BYTE>(SendMessageW(trackbar, TBM_GETPOS, 0, 0) & 0xFF); }
} // namespace

ColorSliders::ColorSliders(HWND window)
    : red(GetDlgItem(window, kRed)), green(GetDlgItem(window, kGreen)), blue(GetDlgItem(window, kBlue)), dialog(window)
{
    for (HWND bar : {red, green, blue}) {
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
        SendMessageW(bar, TBM_SETTICFREQ, 1, 0);
        SendMessageW(bar, TBM_SETPAGESIZE, 0, 1);
    }
}

void ColorSliders::Bind(COLORREF* colour)
{
    bound = colour;
    for (HWND bar : {red, green, blue})
        EnableWindow(bar, colour != nullptr);
    const COLORREF c = colour ? *colour : 0;
    const BYTE channels[] = {Channel(c, 0), Channel(c, 8), Channel(c, 16)};
    const HWND bars[] = {red, green, blue};
    const int fields[] = {kRedField, kGreenField, kBlueField};
    for (int i = 0; i < 3; ++i) {
        SendMessageW(bars[i], TBM_SETPOS, TRUE, channels[i]);
        SetDlgItemInt(dialog, fields[i], channels[i], FALSE);
    }
}

void ColorSliders::OnScroll(HWND window, WORD code, HWND trackbar)
{
    if (code > TB_BOTTOM || !bound)
        return;
    BYTE r = Channel(*bound, 0);
    BYTE g = Channel(*bound, 8);
    BYTE b = Channel(*bound, 16);
    if (trackbar == red) {
        r = Position(red);
        SetDlgItemInt(window, kRedField, r, FALSE);
    } else if (trackbar == green) {
        g = Position(green);
        SetDlgItemInt(window, kGreenField, g, FALSE);
    } else if (trackbar == blue) {
        b = Position(blue);
        SetDlgItemInt(window, kBlueField, b, FALSE);
    }
    *bound = static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
    InvalidateRect(window, nullptr, FALSE);
}
