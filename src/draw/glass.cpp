#include "draw/glass.h"

#include <algorithm>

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

} // namespace

void PaintGradientRun(HDC surface, int y0, int n, COLORREF start, COLORREF end)
{
    if (n <= 0)
        return;
    const int stepRed = (GetRValue(start) - GetRValue(end)) / n;
    const int stepGreen = (GetGValue(start) - GetGValue(end)) / n;
    const int stepBlue = (GetBValue(start) - GetBValue(end)) / n;
    int red = GetRValue(start);
    int green = GetGValue(start);
    int blue = GetBValue(start);
    for (int k = 0; k < n; ++k) {
        SetPixel(surface, 0, y0 + k, RGB(red & 0xFF, green & 0xFF, blue & 0xFF));
        red -= stepRed;
        green -= stepGreen;
        blue -= stepBlue;
    }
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

CGlassRect::CGlassRect(COLORREF color1, COLORREF color2, COLORREF color3, COLORREF color4, COLORREF border)
    : Color1(color1), Color4(color4), Color2(color2), Color3(color3), Border(border)
{
}

CGlassRect::~CGlassRect()
{
    Release(tickPen);
    Release(borderPen);
}

void CGlassRect::BuildImage(HDC hdc, int height)
{
    builtHeight = height;
    HDC memory = CreateCompatibleDC(hdc);
    if (!memory)
        return;
    HBITMAP column = CreateCompatibleBitmap(hdc, 1, height);
    if (!column) {
        DeleteDC(memory);
        return;
    }
    HGDIOBJ previous = SelectObject(memory, column);
    if (height >= 4) {
        const int a = height / 2 - 1;
        PaintGradientRun(memory, 0, a, Color1, Color2);
        PaintGradientRun(memory, a, height - a, Color3, Color4);
    } else if (height >= 2) {
        SetPixel(memory, 0, 0, Color1);
        for (int y = 1; y < height; ++y)
            SetPixel(memory, 0, y, Color2);
    } else {
        SetPixel(memory, 0, 0, Color2);
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    image = column;
}

void CGlassRect::Draw(HDC hdc, const RECT& rect)
{
    const int height = SaturatedSub(rect.bottom, rect.top);
    if (height != builtHeight) {
        ReleaseImage();
        BuildImage(hdc, height);
    } else if (!image) {
        BuildImage(hdc, height);
    }
    // A rectangle whose right edge lies left of its left edge covers no bar; stretching to it
    // would paint a mirrored strip.
    if (!image || rect.right < rect.left)
        return;
    HDC source = ImageDC(hdc);
    if (!source)
        return;
    // The column covers one pixel more than the rectangle, on the left.
    StretchBlt(hdc, SaturatedSub(rect.left, 1), rect.top, SaturatedAdd(SaturatedSub(rect.right, rect.left), 1), height,
               source, 0, 0, 1, height, SRCCOPY);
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

void CGlassRoundRect::BuildImage(HDC hdc, int height)
{
    const int d0 = height % 2 == 0 ? height - 2 : height - 3;
    cornerDiameter = d0 < 0 ? 1 : d0;
    capWidth = cornerDiameter + 1;
    highlightHeight = height / 2 - 1;
    highlightInset = height / 7;
    builtHeight = height;
    const int w = capWidth;
    const int hh = highlightHeight;

    HDC memory = CreateCompatibleDC(hdc);
    HBITMAP body = CreateCompatibleBitmap(hdc, 1, height);
    HBITMAP cap = CreateCompatibleBitmap(hdc, w, height);
    HBITMAP highlight = hh > 0 ? CreateCompatibleBitmap(hdc, 1, hh) : nullptr;
    HPEN noOutline = CreatePen(PS_NULL, 0, 0);
    HBITMAP newMask = nullptr;
    HBRUSH bodyBrush = nullptr;
    HBRUSH highlightBrush = nullptr;
    HGDIOBJ firstBitmap = nullptr;
    HGDIOBJ firstBrush = nullptr;
    HGDIOBJ firstPen = nullptr;
    if (memory && body && cap) {
        firstBitmap = SelectObject(memory, body);
        PaintGradientRun(memory, 0, hh, Color3, Color3);
        PaintGradientRun(memory, hh, height - hh, Color3, Color4);
        if (highlight) {
            SelectObject(memory, highlight);
            PaintGradientRun(memory, 0, hh, Color1, Color2);
        }
        // Pattern brushes repeat a column sideways and, beyond its height, downwards.
        bodyBrush = CreatePatternBrush(body);
        highlightBrush = highlight ? CreatePatternBrush(highlight) : nullptr;

        SelectObject(memory, cap);
        const RECT whole{0, 0, w, height};
        FillRect(memory, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        firstBrush = SelectObject(memory, bodyBrush);
        firstPen = SelectObject(memory, BorderPen());
        SetBrushOrgEx(memory, 0, 0, nullptr);
        RoundRect(memory, 0, 0, w, height, cornerDiameter, cornerDiameter);
        if (highlightBrush) {
            // Without an outline the shape is one pixel smaller: the highlight covers rows
            // 1 .. hh and shows its column once from the first row.
            SetBrushOrgEx(memory, 0, 1, nullptr);
            SelectObject(memory, highlightBrush);
            SelectObject(memory, noOutline);
            RoundRect(memory, highlightInset, 1, w - highlightInset, hh + 2, hh, hh);
        }

        newMask = CreateBitmap(w, height, 1, 1, nullptr);
        if (newMask) {
            SelectObject(memory, newMask);
            FillRect(memory, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            SelectObject(memory, GetStockObject(BLACK_BRUSH));
            SelectObject(memory, GetStockObject(BLACK_PEN));
            RoundRect(memory, 0, 0, w, height, cornerDiameter, cornerDiameter);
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
    // Cap and mask come as a pair: without either there is no image and the next draw tries again.
    ReleaseMask();
    if (cap && newMask) {
        image = cap;
        mask = newMask;
    } else {
        Release(cap);
        Release(newMask);
    }
}

bool CGlassRoundRect::Prepare(HDC hdc, int height)
{
    if (height != builtHeight) {
        ReleaseImage();
        ReleaseMask();
        BuildImage(hdc, height);
    } else if (!image) {
        BuildImage(hdc, height);
    }
    return image && mask;
}

void CGlassRoundRect::DrawRange(HDC hdc, const RECT& rect, int from, int to)
{
    const int w = SaturatedSub(rect.right, rect.left);
    const int h = SaturatedSub(rect.bottom, rect.top);
    // An empty rectangle holds no pixel of the bar.
    if (w <= 0 || h <= 0 || !Prepare(hdc, h))
        return;
    if (HDC source = ImageDC(hdc))
        DrawRangeFrom(hdc, source, rect, w, h, from, to);
    ReleaseIfLarge();
}

void CGlassRoundRect::DrawRangeFrom(HDC hdc, HDC source, const RECT& rect, int w, int h, int from, int to)
{
    const int d = cornerDiameter;
    const int r = d / 2;
    const int f = w - r;
    const int left = rect.left;
    const int top = rect.top;
    // The left cap always starts at the bar's left edge and is at least r columns wide.
    if (from < r) {
        const int columns = std::min(std::max(to, r), capWidth);
        MaskBlt(hdc, left, top, columns, h, source, 0, 0, mask, 0, 0, kMaskedCopy);
    }
    if (to > f) {
        if (from <= f) {
            MaskBlt(hdc, left + f - 1, top, to - f, h, source, r + 1, 0, mask, r + 1, 0, kMaskedCopy);
        } else {
            // A range starting inside the right cap reaches the bar's end.
            const int column = d + 1 - (w - from);
            MaskBlt(hdc, left + from - 1, top, w - from, h, source, column, 0, mask, column, 0, kMaskedCopy);
        }
    }
    // The middle goes last and overwrites the first column of a right cap.
    if (from < to && from < f && to > r) {
        const int x0 = std::max(from, r);
        const int x1 = std::min(to, f);
        StretchBlt(hdc, left + x0, top, x1 - x0, h, source, r, 0, 1, h, SRCCOPY);
    }
}

void CGlassRoundRect::Draw(HDC hdc, const RECT& rect)
{
    const int h = SaturatedSub(rect.bottom, rect.top);
    if (!Prepare(hdc, h))
        return;
    if (HDC source = ImageDC(hdc))
        MaskBlt(hdc, rect.left, rect.top, capWidth, h, source, 0, 0, mask, 0, 0, kMaskedCopy);
    ReleaseIfLarge();
}

void CGlassRoundRect::ReleaseIfLarge()
{
    // The cap is as wide as the bar is tall: a bar far taller than any screen would keep a
    // square picture and its mask per palette. Such a cache is built again for each draw.
    constexpr long long kMaxKeptPixels = 1024 * 1024;
    if (static_cast<long long>(capWidth) * builtHeight > kMaxKeptPixels)
        ReleaseCache();
}
