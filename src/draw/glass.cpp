#include "draw/glass.h"

#include <algorithm>
#include <climits>

#include "platform/gdi/rect.h"

namespace {

// Cap pixels where the mask is 0 (inside the rounded shape) are copied; where it is 1 the
// destination stays, so the corners outside the shape are transparent.
constexpr DWORD kMaskedCopy = 0xCCAA0020;

void Release(HGDIOBJ& object)
{
    if (object)
        DeleteObject(object);
    object = nullptr;
}
template <typename Handle>
void Release(Handle& handle)
{
    HGDIOBJ object = handle;
    Release(object);
    handle = nullptr;
}

// Paints the rows of a gradient run of rows y0 .. y0 + n - 1 that lie within rows top ..
// top + rows - 1, each at its row less top, so that a picture can hold a window of a taller bar.
// Row k of the run is start - k * step, channel by channel, as if painted one row after another.
void PaintRunWithin(HDC surface, int y0, int n, COLORREF start, COLORREF end, int top, int rows)
{
    if (n <= 0)
        return;
    const int stepRed = (GetRValue(start) - GetRValue(end)) / n;
    const int stepGreen = (GetGValue(start) - GetGValue(end)) / n;
    const int stepBlue = (GetBValue(start) - GetBValue(end)) / n;
    const long long first = std::max<long long>(0, static_cast<long long>(top) - y0);
    const long long last = std::min<long long>(n, static_cast<long long>(top) + rows - y0);
    // A step is not 0 only when the run is at most 255 rows long, so k * step stays small.
    for (long long k = first; k < last; ++k) {
        const long long red = GetRValue(start) - k * stepRed;
        const long long green = GetGValue(start) - k * stepGreen;
        const long long blue = GetBValue(start) - k * stepBlue;
        SetPixel(surface, 0, static_cast<int>(y0 + k - top),
                 RGB(static_cast<int>(red & 0xFF), static_cast<int>(green & 0xFF), static_cast<int>(blue & 0xFF)));
    }
}

// The part of the width x height block at (x, y) that the DC shows, as offsets from (x, y);
// empty when it shows none of it.
RECT VisiblePart(HDC hdc, long long x, long long y, long long width, long long height)
{
    RECT clip{};
    if (width <= 0 || height <= 0 || GetClipBox(hdc, &clip) == ERROR)
        return RECT{0, 0, 0, 0};
    const long long left = std::max<long long>(x, clip.left) - x;
    const long long top = std::max<long long>(y, clip.top) - y;
    const long long right = std::min<long long>(x + width, clip.right) - x;
    const long long bottom = std::min<long long>(y + height, clip.bottom) - y;
    if (right <= left || bottom <= top)
        return RECT{0, 0, 0, 0};
    return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
}

} // namespace

void PaintGradientRun(HDC surface, int y0, int n, COLORREF start, COLORREF end)
{
    PaintRunWithin(surface, y0, n, start, end, 0, INT_MAX);
}

CColorMap::~CColorMap() { ReleaseImage(); }

HDC CColorMap::ImageDC(HDC target)
{
    if (imageDC || !image)
        return imageDC;
    imageDC = CreateCompatibleDC(target);
    if (!imageDC)
        return nullptr;
    firstBitmap = SelectObject(imageDC, image);
    if (!firstBitmap) {
        DeleteDC(imageDC);
        imageDC = nullptr;
    }
    return imageDC;
}

void CColorMap::ReleaseImage()
{
    // The image leaves its DC first: a bitmap that a DC holds cannot be deleted.
    if (imageDC) {
        SelectObject(imageDC, firstBitmap);
        DeleteDC(imageDC);
        imageDC = nullptr;
        firstBitmap = nullptr;
    }
    Release(image);
}

bool CColorMap::IsClipped(HDC hdc, const RECT& rect)
{
    const long long width = static_cast<long long>(rect.right) - rect.left;
    const long long height = static_cast<long long>(rect.bottom) - rect.top;
    const RECT seen = VisiblePart(hdc, rect.left, rect.top, width, height);
    return width > 0 && height > 0 && (seen.right - seen.left != width || seen.bottom - seen.top != height);
}

CGlassRect::CGlassRect(COLORREF color1, COLORREF color2, COLORREF color3, COLORREF color4, COLORREF border)
    : Color1(color1), Color4(color4), Color2(color2), Color3(color3), Border(border)
{
}

CGlassRect::~CGlassRect()
{
    Release(tickPen);
    Release(borderPen);
}

void CGlassRect::BuildImage(HDC hdc, int height, int top, int rows)
{
    builtHeight = height;
    builtTop = top;
    builtRows = rows;
    if (rows <= 0)
        return;
    HDC memory = CreateCompatibleDC(hdc);
    if (!memory)
        return;
    HBITMAP column = CreateCompatibleBitmap(hdc, 1, rows);
    if (!column) {
        DeleteDC(memory);
        return;
    }
    HGDIOBJ previous = SelectObject(memory, column);
    if (height >= 4) {
        const int a = height / 2 - 1;
        PaintRunWithin(memory, 0, a, Color1, Color2, top, rows);
        PaintRunWithin(memory, a, height - a, Color3, Color4, top, rows);
    } else {
        // Rows of a short fill: Color1 over Color2, or Color2 alone in a fill of one row.
        for (int y = top; y < top + rows; ++y)
            SetPixel(memory, 0, y - top, height >= 2 && y == 0 ? Color1 : Color2);
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    image = column;
}

void CGlassRect::Draw(HDC hdc, const RECT& rect)
{
    const int height = SaturatedSub(rect.bottom, rect.top);
    // The column covers one pixel more than the rectangle, on the left. A rectangle whose right
    // edge lies left of its left edge covers no bar: stretching to it would paint a mirrored strip.
    const int left = SaturatedSub(rect.left, 1);
    const int width = rect.right < rect.left ? 0 : SaturatedAdd(SaturatedSub(rect.right, rect.left), 1);
    // Only the rows the DC shows are built: all of them for a bar in full view.
    const RECT seen = VisiblePart(hdc, left, rect.top, width, height);
    const int rows = seen.bottom - seen.top;
    if (height != builtHeight || !image || seen.top != builtTop || rows != builtRows) {
        ReleaseImage();
        BuildImage(hdc, height, seen.top, rows);
    }
    if (!image || rows <= 0)
        return;
    HDC source = ImageDC(hdc);
    if (!source)
        return;
    // A stretched single column is the same in every place, so only the columns shown are drawn.
    StretchBlt(hdc, left + seen.left, rect.top + seen.top, seen.right - seen.left, rows, source, 0, 0, 1, rows,
               SRCCOPY);
}

void CGlassRect::DrawRange(HDC hdc, const RECT& rect, int from, int to)
{
    Draw(hdc, RECT{rect.left + from, rect.top, rect.left + to, rect.bottom});
}

int CGlassRect::GetBuiltHeight() const { return builtHeight; }

HPEN CGlassRect::BorderPen()
{
    if (!borderPen)
        borderPen = CreatePen(PS_SOLID, 1, Border);
    return borderPen;
}

void CGlassRect::DrawTick(HDC hdc, int top, int x)
{
    if (!tickPen)
        tickPen = CreatePen(PS_SOLID, 1, Color1);
    HGDIOBJ previous = SelectObject(hdc, tickPen);
    MoveToEx(hdc, x, top, nullptr);
    LineTo(hdc, x, top + builtHeight);
    SelectObject(hdc, BorderPen());
    MoveToEx(hdc, SaturatedAdd(x, 1), top, nullptr);
    LineTo(hdc, SaturatedAdd(x, 1), SaturatedAdd(top, builtHeight));
    // The caller's pen goes back, so the fill's pens can be released while the DC lives on.
    if (previous)
        SelectObject(hdc, previous);
}

void CGlassRect::ReleaseCache()
{
    ReleaseImage();
    Release(tickPen);
    Release(borderPen);
}

CGlassRoundRect::CGlassRoundRect(COLORREF color1, COLORREF color2, COLORREF color3, COLORREF color4, COLORREF border)
    : CGlassRect(color1, color2, color3, color4, border)
{
}

CGlassRoundRect::~CGlassRoundRect() { ReleaseMask(); }

void CGlassRoundRect::ReleaseMask() { Release(mask); }

void CGlassRoundRect::ReleaseCache()
{
    ReleaseMask();
    CGlassRect::ReleaseCache();
}

void CGlassRoundRect::Measure(int height)
{
    const int d0 = height % 2 == 0 ? height - 2 : height - 3;
    cornerDiameter = d0 < 0 ? 1 : d0;
    capWidth = cornerDiameter + 1;
    highlightHeight = height / 2 - 1;
    highlightInset = height / 7;
    builtHeight = height;
}

bool CGlassRoundRect::BuildImage(HDC hdc, const RECT& window, HBITMAP* capOut, HBITMAP* maskOut)
{
    *capOut = nullptr;
    *maskOut = nullptr;
    const int height = builtHeight;
    const int w = capWidth;
    const int hh = highlightHeight;
    const int cx = window.left;
    const int cy = window.top;
    const int columns = window.right - window.left;
    const int rows = window.bottom - window.top;
    if (columns <= 0 || rows <= 0)
        return false;
    // The highlight's rows of the window: the highlight covers bar rows 1 .. hh.
    const int highlightFirst = std::max(cy - 1, 0);
    const int highlightRows = std::min(cy + rows - 1, hh) - highlightFirst;

    HDC memory = CreateCompatibleDC(hdc);
    HBITMAP body = CreateCompatibleBitmap(hdc, 1, rows);
    HBITMAP cap = CreateCompatibleBitmap(hdc, columns, rows);
    HBITMAP highlight = highlightRows > 0 ? CreateCompatibleBitmap(hdc, 1, highlightRows) : nullptr;
    HPEN noOutline = CreatePen(PS_NULL, 0, 0);
    HBITMAP newMask = nullptr;
    HBRUSH bodyBrush = nullptr;
    HBRUSH highlightBrush = nullptr;
    HGDIOBJ firstBitmap = nullptr;
    HGDIOBJ firstBrush = nullptr;
    HGDIOBJ firstPen = nullptr;
    if (memory && body && cap) {
        firstBitmap = SelectObject(memory, body);
        PaintRunWithin(memory, 0, hh, Color3, Color3, cy, rows);
        PaintRunWithin(memory, hh, height - hh, Color3, Color4, cy, rows);
        if (highlight) {
            SelectObject(memory, highlight);
            PaintRunWithin(memory, 0, hh, Color1, Color2, highlightFirst, highlightRows);
        }
        // Pattern brushes repeat a column sideways and, beyond its height, downwards.
        bodyBrush = CreatePatternBrush(body);
        highlightBrush = highlight ? CreatePatternBrush(highlight) : nullptr;

        // The shapes are those of the whole cap, moved so that the window's corner is at (0, 0).
        SelectObject(memory, cap);
        const RECT whole{0, 0, columns, rows};
        FillRect(memory, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        firstBrush = SelectObject(memory, bodyBrush);
        firstPen = SelectObject(memory, BorderPen());
        SetBrushOrgEx(memory, 0, 0, nullptr);
        RoundRect(memory, -cx, -cy, w - cx, height - cy, cornerDiameter, cornerDiameter);
        if (highlightBrush) {
            // Without an outline the shape is one pixel smaller: the highlight covers rows
            // 1 .. hh and shows its column once from the first row.
            SetBrushOrgEx(memory, 0, highlightFirst + 1 - cy, nullptr);
            SelectObject(memory, highlightBrush);
            SelectObject(memory, noOutline);
            RoundRect(memory, highlightInset - cx, 1 - cy, w - highlightInset - cx, hh + 2 - cy, hh, hh);
        }

        newMask = CreateBitmap(columns, rows, 1, 1, nullptr);
        if (newMask) {
            SelectObject(memory, newMask);
            FillRect(memory, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            SelectObject(memory, GetStockObject(BLACK_BRUSH));
            SelectObject(memory, GetStockObject(BLACK_PEN));
            RoundRect(memory, -cx, -cy, w - cx, height - cy, cornerDiameter, cornerDiameter);
        }
        SelectObject(memory, firstBitmap);
        SelectObject(memory, firstBrush);
        SelectObject(memory, firstPen);
    }
    if (memory)
        DeleteDC(memory);
    Release(body);
    Release(highlight);
    Release(bodyBrush);
    Release(highlightBrush);
    Release(noOutline);
    // Cap and mask come as a pair: without either there is no image.
    if (!cap || !newMask) {
        Release(cap);
        Release(newMask);
        return false;
    }
    *capOut = cap;
    *maskOut = newMask;
    return true;
}

bool CGlassRoundRect::KeepsWholeCap() const
{
    // The cap is as wide as the bar is tall: a bar far taller than any screen would keep a
    // square picture and its mask per palette.
    constexpr long long kMaxKeptPixels = 1024 * 1024;
    return static_cast<long long>(capWidth) * builtHeight <= kMaxKeptPixels;
}

bool CGlassRoundRect::Prepare(HDC hdc, const RECT& rect, int height)
{
    if (height != builtHeight) {
        ReleaseImage();
        ReleaseMask();
        Measure(height);
    }
    if (height <= 0)
        return false;
    // A cap that is kept, or that the DC shows whole, is built whole (no larger than what the
    // DC shows); any other is made for each copy from the part of it that can be seen.
    const long long left = static_cast<long long>(rect.left) - 1;
    const long long right = std::max<long long>(rect.right, static_cast<long long>(rect.left) + capWidth);
    const bool whole =
        KeepsWholeCap() || !IsClipped(hdc, RECT{static_cast<LONG>(std::max<long long>(left, INT_MIN)), rect.top,
                                                static_cast<LONG>(std::min<long long>(right, INT_MAX)), rect.bottom});
    if (!image && whole) {
        HBITMAP cap = nullptr;
        HBITMAP newMask = nullptr;
        if (BuildImage(hdc, RECT{0, 0, capWidth, height}, &cap, &newMask)) {
            image = cap;
            mask = newMask;
        }
        return image && mask;
    }
    return image || !whole;
}

void CGlassRoundRect::ReleaseIfLarge()
{
    if (!KeepsWholeCap()) {
        ReleaseImage();
        ReleaseMask();
    }
}

void CGlassRoundRect::CapBlt(HDC hdc, int x, int y, int sx, int columns, int h)
{
    if (columns <= 0 || h <= 0)
        return;
    if (image) {
        if (HDC source = ImageDC(hdc))
            MaskBlt(hdc, x, y, columns, h, source, sx, 0, mask, sx, 0, kMaskedCopy);
        return;
    }
    // The block copy would stop at the cap's edges: so does the window.
    const long long from = std::max(sx, 0);
    const long long to = std::min<long long>(static_cast<long long>(sx) + columns, capWidth);
    const long long dx = static_cast<long long>(x) + (from - sx);
    const RECT seen = VisiblePart(hdc, dx, y, to - from, std::min(h, builtHeight));
    if (IsRectEmpty(&seen))
        return;
    const RECT window{static_cast<LONG>(from + seen.left), seen.top, static_cast<LONG>(from + seen.right), seen.bottom};
    HBITMAP cap = nullptr;
    HBITMAP partMask = nullptr;
    if (!BuildImage(hdc, window, &cap, &partMask))
        return;
    if (HDC source = CreateCompatibleDC(hdc)) {
        HGDIOBJ previous = SelectObject(source, cap);
        MaskBlt(hdc, static_cast<int>(dx + seen.left), y + seen.top, seen.right - seen.left, seen.bottom - seen.top,
                source, 0, 0, partMask, 0, 0, kMaskedCopy);
        SelectObject(source, previous);
        DeleteDC(source);
    }
    Release(cap);
    Release(partMask);
}

void CGlassRoundRect::ColumnBlt(HDC hdc, int x, int y, int width, int h, int c)
{
    if (width == 0 || h <= 0)
        return;
    if (image) {
        if (HDC source = ImageDC(hdc))
            StretchBlt(hdc, x, y, width, h, source, c, 0, 1, h, SRCCOPY);
        return;
    }
    // A bar narrower than its caps asks for a negative width, which the device draws mirrored:
    // columns x, x - 1, ..., x + width + 1.
    if (width < 0) {
        x = SaturatedAdd(SaturatedAdd(x, width), 1);
        width = width == INT_MIN ? INT_MAX : -width;
    }
    // A stretched single column is the same in every place: only the rows shown are made.
    const RECT seen = VisiblePart(hdc, x, y, width, std::min(h, builtHeight));
    if (IsRectEmpty(&seen) || c < 0 || c >= capWidth)
        return;
    HBITMAP cap = nullptr;
    HBITMAP partMask = nullptr;
    if (!BuildImage(hdc, RECT{c, seen.top, c + 1, seen.bottom}, &cap, &partMask))
        return;
    if (HDC source = CreateCompatibleDC(hdc)) {
        HGDIOBJ previous = SelectObject(source, cap);
        const int rows = seen.bottom - seen.top;
        StretchBlt(hdc, x + seen.left, y + seen.top, seen.right - seen.left, rows, source, 0, 0, 1, rows, SRCCOPY);
        SelectObject(source, previous);
        DeleteDC(source);
    }
    Release(cap);
    Release(partMask);
}

void CGlassRoundRect::DrawRange(HDC hdc, const RECT& rect, int from, int to)
{
    const int w = SaturatedSub(rect.right, rect.left);
    const int h = SaturatedSub(rect.bottom, rect.top);
    // An empty rectangle holds no pixel of the bar.
    if (w <= 0 || h <= 0 || !Prepare(hdc, rect, h))
        return;
    DrawRangeFrom(hdc, rect, w, h, from, to);
    ReleaseIfLarge();
}

void CGlassRoundRect::DrawRangeFrom(HDC hdc, const RECT& rect, int w, int h, int from, int to)
{
    const int d = cornerDiameter;
    const int r = d / 2;
    const int f = w - r;
    const int left = rect.left;
    const int top = rect.top;
    // The left cap always starts at the bar's left edge and is at least r columns wide.
    if (from < r) {
        const int columns = std::min(std::max(to, r), capWidth);
        CapBlt(hdc, left, top, 0, columns, h);
    }
    if (to > f) {
        if (from <= f) {
            CapBlt(hdc, left + f - 1, top, r + 1, to - f, h);
        } else {
            // A range starting inside the right cap reaches the bar's end.
            const int column = d + 1 - (w - from);
            CapBlt(hdc, left + from - 1, top, column, w - from, h);
        }
    }
    // The middle goes last and overwrites the first column of a right cap.
    if (from < to && from < f && to > r) {
        const int x0 = std::max(from, r);
        const int x1 = std::min(to, f);
        ColumnBlt(hdc, left + x0, top, x1 - x0, h, r);
    }
}

void CGlassRoundRect::Draw(HDC hdc, const RECT& rect)
{
    const int h = SaturatedSub(rect.bottom, rect.top);
    if (Prepare(hdc, rect, h))
        CapBlt(hdc, rect.left, rect.top, 0, capWidth, h);
    ReleaseIfLarge();
}
