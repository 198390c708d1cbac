// The preview canvas of the main window: the current item as the plug-in draws it, the frame,
// coordinates and size handle of the selected part, and picking, moving and resizing parts
// with the stylus. Every change goes into the item's style in item coordinates.
#include <algorithm>
#include <climits>

#include "items/vantel_item.h"
#include "platform/crt/wide.h"
#include "platform/device/desktop.h"
#include "platform/gdi/gdi.h"
#include "skin/item_style.h"
#include "ui/garbwise_dialog.h"

namespace {

constexpr int kHandleSize = 10;
constexpr int kMinimumWidth = 10;
constexpr int kMinimumHeight = 3;

// Coordinates come from files and may lie anywhere in 32 bits: the arithmetic on them is done
// wide and saturates when stored.
LONG Clamp32(long long value) { return static_cast<LONG>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

RECT HandleOf(const RECT& part)
{
    return RECT{part.right, part.bottom, Clamp32(static_cast<long long>(part.right) + kHandleSize),
                Clamp32(static_cast<long long>(part.bottom) + kHandleSize)};
}

} // namespace

RECT CGarbwiseDialog::PartRect(int part) const
{
    switch (part) {
    case 0:
        return currentItem->GetIconRect();
    case 1:
        return currentItem->GetIndicatorRect();
    case 2:
        return currentItem->GetTextRect();
    case 3:
        return currentItem->GetLabelRect();
    default:
        return RECT{0, 0, 0, 0};
    }
}

bool CGarbwiseDialog::PartShown(int part) const
{
    const ItemStyle* style = currentItem ? currentItem->GetStyle() : nullptr;
    if (!style)
        return false;
    switch (part) {
    case 0:
        return style->iconVisible;
    case 1:
        return style->GetIndicatorVisible();
    case 2:
        return style->GetTextVisible();
    case 3:
        return style->GetLabelVisible();
    default:
        return false;
    }
}

void CGarbwiseDialog::OnPaint(HWND window, WPARAM, LPARAM)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!currentItem) {
        EndPaint(window, &paint);
        return;
    }
    if (partChecksChanged) {
        StorePartChecks();
        partChecksChanged = false;
        ReapplyCurrentStyle();
        // A checkbox the user changed is a step of the history; a drag makes its own at release.
        if (dragPart == -1)
            CommitStep();
    }
    const RECT bounds = currentItem->GetBounds();
    const long long width = static_cast<long long>(bounds.right) - bounds.left;
    const long long height = static_cast<long long>(bounds.bottom) - bounds.top;
    const RECT& p = previewArea;
    const LONG boxBottom = Clamp32(p.top + height + 8);

    // The light grey box with the default pen, then the item's bounds in white.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(dc, p.left, p.top, Clamp32(p.left + width + 8), boxBottom);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    currentItem->Draw(dc);

    const int part = CurrentPart();
    if (PartShown(part)) {
        const RECT s = PartRect(part);
        SelectObject(dc, dashedPen);
        SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        Rectangle(dc, s.left, s.top, s.right, s.bottom);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));

        const POINT origin = currentItem->GetOrigin();
        WCHAR text[100];
        swprintf(text, 100, u"(x:%d y:%d), (w:%d, h:%d)",
                 static_cast<int>(Clamp32(static_cast<long long>(s.left) - origin.x)),
                 static_cast<int>(Clamp32(static_cast<long long>(s.top) - origin.y)),
                 static_cast<int>(Clamp32(static_cast<long long>(s.right) - s.left)),
                 static_cast<int>(Clamp32(static_cast<long long>(s.bottom) - s.top)));
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SIZE extent{};
        GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &extent);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        RECT line{p.left, boxBottom, p.right, Clamp32(static_cast<long long>(boxBottom) + extent.cy + 4)};
        DrawTextW(dc, text, -1, &line, DT_SINGLELINE | DT_VCENTER);
        if (part >= 1 && part <= 3) {
            SelectObject(dc, GetStockObject(BLACK_PEN));
            const RECT handle = HandleOf(s);
            Rectangle(dc, handle.left, handle.top, handle.right, handle.bottom);
        }
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    EndPaint(window, &paint);
}

int CGarbwiseDialog::HitTestPart(int x, int y)
{
    if (!currentItem)
        return -1;
    // Labels win over texts, texts over the bar and the bar over the icon.
    for (int part = 3; part >= 0; --part) {
        if (!PartShown(part))
            continue;
        dragRect = PartRect(part);
        if (PtInRect(&dragRect, POINT{x, y}))
            return part;
    }
    return -1;
}

bool CGarbwiseDialog::HitTestSizeHandle(int x, int y)
{
    if (!currentItem)
        return false;
    const int part = CurrentPart();
    if (part < 1 || part > 3 || !PartShown(part))
        return false;
    dragRect = PartRect(part);
    const RECT handle = HandleOf(dragRect);
    return PtInRect(&handle, POINT{x, y}) != FALSE;
}

void CGarbwiseDialog::OnStylusDown(HWND window, int x, int y)
{
    // A tap on the canvas gives it the desktop keyboard (the keys that move the part).
    SetFocus(window);
    resizing = HitTestSizeHandle(x, y);
    if (resizing) {
        dragPart = CurrentPart();
        dragOffsetX = Clamp32(static_cast<long long>(x) - dragRect.right);
        dragOffsetY = Clamp32(static_cast<long long>(y) - dragRect.bottom);
    } else {
        dragPart = HitTestPart(x, y);
        if (dragPart == -1)
            return;
        SelectPart(dragPart);
        dragOffsetX = Clamp32(static_cast<long long>(x) - dragRect.left);
        dragOffsetY = Clamp32(static_cast<long long>(y) - dragRect.top);
    }
    SetCapture(window);
}

void CGarbwiseDialog::OnStylusMove(HWND window, int x, int y)
{
    if (dragPart == -1 || !currentItem || !currentItem->GetStyle())
        return;
    ItemStyle* style = currentItem->GetStyle();
    long long w = 0;
    long long h = 0;
    if (resizing) {
        // The right and bottom edges follow the stylus, keeping the grip inside the handle.
        w = static_cast<long long>(x) - dragRect.left - dragOffsetX;
        h = static_cast<long long>(y) - dragRect.top - dragOffsetY;
        if (w < kMinimumWidth || h < kMinimumHeight)
            return;
    }
    const LONG nx = Clamp32(static_cast<long long>(x) - dragOffsetX - previewArea.left - 4);
    const LONG ny = Clamp32(static_cast<long long>(y) - dragOffsetY - previewArea.top - 4);
    if (dragPart == 0) {
        style->SetIconPos(nx, ny);
    } else {
        RECT* r = dragPart == 1 ? &style->indicatorRect : dragPart == 2 ? &style->textRect : &style->labelRect;
        if (resizing) {
            r->right = Clamp32(r->left + w);
            r->bottom = Clamp32(r->top + h);
        } else {
            const long long rw = static_cast<long long>(r->right) - r->left;
            const long long rh = static_cast<long long>(r->bottom) - r->top;
            *r = RECT{nx, ny, Clamp32(nx + rw), Clamp32(ny + rh)};
        }
    }
    InvalidateRect(window, nullptr, TRUE);
    device::EditorChanged();
}

void CGarbwiseDialog::OnStylusUp(HWND window, int, int)
{
    if (dragPart == -1)
        return;
    dragPart = -1;
    ReleaseCapture();
    // Fonts and indicator settings follow the new geometry only now, once per drag.
    ReapplyCurrentStyle();
    InvalidateRect(window, nullptr, TRUE);
    // The whole drag is one step of the history.
    CommitStep();
    CheckPendingFileChange();
}
