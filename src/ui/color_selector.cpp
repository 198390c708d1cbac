#include "ui/color_selector.h"

#include "platform/gdi/gdi.h"
#include "ui/color_sliders.h"

namespace {
constexpr int kSwatchInset = 60;
constexpr int kSwatchHeight = 30;
} // namespace

CColorSelector::CColorSelector(CResFactory* f, UINT dialogId, UINT menuBarId) : CModalDialog(f, dialogId, menuBarId) {}

CColorSelector::~CColorSelector() { delete sliders; }

void CColorSelector::OnInitDialog(HWND window)
{
    CDialog::OnInitDialog(window);
    sliders = new ColorSliders(window);
    sliders->Bind(&colour);
}

void CColorSelector::OnHScroll(HWND window, WPARAM wParam, LPARAM lParam)
{
    if (sliders)
        sliders->OnScroll(window, LOWORD(wParam), reinterpret_cast<HWND>(lParam));
}

void CColorSelector::OnPaint(HWND window, WPARAM, LPARAM)
{
    if (!sliders)
        return;
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT blueRect{};
    RECT client{};
    GetWindowRect(sliders->blue, &blueRect);
    GetClientRect(window, &client);
    // The trackbar's screen bottom serves as the swatch's client top, so the swatch sits a
    // title bar's height below the trackbar, as on the device.
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, kSwatchInset, blueRect.bottom, client.right - kSwatchInset, blueRect.bottom + kSwatchHeight);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    EndPaint(window, &paint);
}

bool CColorSelector::OnOK(HWND, WPARAM, LPARAM) { return true; }
