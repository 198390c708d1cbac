// Pixels, filled rectangles, rectangles, rounded rectangles and lines, with the device's pixel
// rules: right and bottom edges excluded, a shape without outline one pixel smaller, a line
// without its end point.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/surface.h"

using namespace gdi;

namespace {

// The dash of PS_DASH: 18 pixels drawn, 6 left out (or drawn in the background colour when the
// background mode is OPAQUE), counted along the line's major axis.
constexpr int kDashOn = 18;
constexpr int kDashPeriod = 24;

// Ellipses wider or taller than this take this size; no editor shape comes near it, and it keeps
// the error terms of the tracing well inside 64 bits.
constexpr int kMaxEllipse = 1 << 15;

// What draws the outline of a shape: nothing, or one pixel per point.
struct Stroke {
    Surface* surface = nullptr;
    bool dashed = false;
    std::uint32_t pixel = 0;
    bool opaqueGaps = false; // dashed pen with background mode OPAQUE
    std::uint32_t gapPixel = 0;

    // Draws point k of a dashed run (or any point of a solid one).
    void Plot(int x, int y, std::int64_t k) const
    {
        if (!surface->Contains(x, y))
            return;
        if (!dashed || k % kDashPeriod < kDashOn)
            surface->At(x, y) = pixel;
        else if (opaqueGaps)
            surface->At(x, y) = gapPixel;
    }
};

bool MakeStroke(const DeviceContext& dc, Stroke& stroke)
{
    if (!dc.surface || !dc.pen || dc.pen->style == PenStyle::Null)
        return false;
    stroke.surface = dc.surface;
    stroke.dashed = dc.pen->style == PenStyle::Dash;
    stroke.pixel = raster::PixelFor(*dc.surface, dc.pen->color);
    stroke.opaqueGaps = dc.bkMode == OPAQUE;
    stroke.gapPixel = raster::PixelFor(*dc.surface, dc.bkColor);
    return true;
}

// Fills row y from x0 to x1 (exclusive) with a brush at the DC's brush origin.
void BrushSpan(const DeviceContext& dc, const Brush& brush, int x0, int x1, int y)
{
    Surface& surface = *dc.surface;
    switch (brush.style) {
    case BrushStyle::Null:
        return;
    case BrushStyle::Solid:
        raster::SolidSpan(surface, x0, x1, y, raster::PixelFor(surface, brush.color));
        return;
    case BrushStyle::Pattern: {
        // A monochrome pattern takes the text colour for 0 and the background colour for 1.
        raster::PixelMap map;
        if (brush.pattern.monochrome && !surface.monochrome) {
            map.kind = raster::PixelMap::Kind::MonoToColor;
            map.zero = PixelFromColor(dc.textColor);
            map.one = PixelFromColor(dc.bkColor);
        } else if (!brush.pattern.monochrome && surface.monochrome) {
            map.kind = raster::PixelMap::Kind::Nearest;
        }
        raster::PatternSpan(surface, x0, x1, y, brush.pattern, dc.brushOrigin, map);
        return;
    }
    }
}

// Fills the rows [top, bottom) of [left, right), clipped to the surface rows first so that a
// huge rectangle costs only its visible rows.
void BrushBlock(const DeviceContext& dc, const Brush& brush, int left, int top, int right, int bottom)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, dc.surface->height);
    if (brush.style == BrushStyle::Solid) {
        raster::SolidBlock(*dc.surface, left, right, top, bottom, raster::PixelFor(*dc.surface, brush.color));
        return;
    }
    for (int y = top; y < bottom; ++y)
        BrushSpan(dc, brush, left, right, y);
}

// Points k0 .. k0 + count - 1 of a straight run that starts at (x, y) and steps by (dx, dy),
// only those on the surface.
void StrokeRun(const Stroke& stroke, int x, int y, int dx, int dy, std::int64_t count, std::int64_t k0)
{
    std::int64_t first = 0;
    std::int64_t last = count; // exclusive
    auto limit = [&](std::int64_t at, int step, int size) {
        if (step > 0) {
            first = std::max(first, -at);
            last = std::min(last, size - at);
        } else if (step < 0) {
            first = std::max(first, at - size + 1);
            last = std::min(last, at + 1);
        } else if (at < 0 || at >= size) {
            last = first;
        }
    };
    limit(x, dx, stroke.surface->width);
    limit(y, dy, stroke.surface->height);
    for (std::int64_t i = first; i < last; ++i)
        stroke.Plot(static_cast<int>(x + i * dx), static_cast<int>(y + i * dy), k0 + i);
}

// The left outline of an ellipse that fills a width x height box, row by row: the first and
// last outline column of the box's left half (columns 0 .. (width + 1) / 2 - 1) in each row.
// The ellipse is traced with integer error terms, after the rectangle-bounded midpoint ellipse
// of A. Zingl's rasterising paper, stepping across and down independently; its right half and
// lower half are mirror images of these rows.
struct Run {
    int first = -1;
    int last = -1;
    void Add(int x)
    {
        if (first < 0 || x < first)
            first = x;
        last = std::max(last, x);
    }
};
std::vector<Run> EllipseRows(int width, int height)
{
    std::vector<Run> rows(static_cast<std::size_t>(height));
    const std::int64_t a = width - 1;
    const std::int64_t b = height - 1;
    const std::int64_t b1 = b & 1;
    std::int64_t dx = 4 * (1 - a) * b * b;
    std::int64_t dy = 4 * (b1 + 1) * a * a;
    std::int64_t err = dx + dy + b1 * a * a;
    const std::int64_t stepX = 8 * b * b;
    const std::int64_t stepY = 8 * a * a;
    // (left, up) walks the upper-left quarter from its middle row towards the top; the lower
    // half mirrors it.
    std::int64_t left = 0;
    std::int64_t right = a;
    std::int64_t down = (b + 1) / 2;
    std::int64_t up = down - b1;
    auto mark = [&](std::int64_t x, std::int64_t y) {
        if (y >= 0 && y < height && x >= 0 && x < width) {
            rows[static_cast<std::size_t>(y)].Add(static_cast<int>(std::min(x, a - x)));
            rows[static_cast<std::size_t>(b - y)].Add(static_cast<int>(std::min(x, a - x)));
        }
    };
    do {
        mark(left, up);
        const std::int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++down;
            --up;
            dy += stepY;
            err += dy;
        }
        if (e2 >= dx) {
            ++left;
            --right;
            dx += stepX;
            err += dx;
        }
    } while (left <= right);
    // A narrow ellipse stops its tracing before the top and bottom rows: finish the tips down to
    // and including those rows, or they would be left without a point and drawn at full width.
    while (down - up <= b) {
        mark(left - 1, down);
        ++down;
        --up;
    }
    return rows;
}

// A rounded rectangle width x height at (x0, y0) with corner ellipse ew x eh: each row's outline
// runs and the span between them. Corners are the four quarters of the ellipse, joined by
// straight edges along the rectangle's sides. With an outline, the outline takes the pen and
// the inside the brush; without one, the whole shape takes the brush.
void RoundedShape(const DeviceContext& dc, const Stroke* stroke, const Brush* brush, int x0, int y0, int width,
                  int height, int ew, int eh)
{
    if (width <= 0 || height <= 0)
        return;
    ew = std::clamp(ew, 1, std::min(width, kMaxEllipse));
    eh = std::clamp(eh, 1, std::min(height, kMaxEllipse));
    const std::vector<Run> corner = EllipseRows(ew, eh);
    const int topRows = (eh + 1) / 2;         // rows of the upper corners
    const int bottomStart = height - topRows; // first row of the lower corners
    const Surface& surface = *dc.surface;
    const int firstRow = static_cast<int>(std::max<std::int64_t>(0, -static_cast<std::int64_t>(y0)));
    const int lastRow =
        static_cast<int>(std::min<std::int64_t>(height, static_cast<std::int64_t>(surface.height) - y0));
    for (int row = firstRow; row < lastRow; ++row) {
        Run run{0, 0}; // a straight side between the corners
        if (row < topRows)
            run = corner[static_cast<std::size_t>(row)];
        else if (row >= bottomStart)
            run = corner[static_cast<std::size_t>(eh - (height - row))];
        if (run.first < 0) // every traced row has a point; keep a side should one not
            run = Run{0, 0};
        const int y = y0 + row;
        const std::int64_t left = static_cast<std::int64_t>(x0) + run.first;
        const std::int64_t right = static_cast<std::int64_t>(x0) + width - 1 - run.first; // inclusive
        auto clampX = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -1, INT32_MAX)); };
        if (!stroke) {
            BrushSpan(dc, *brush, clampX(left), clampX(right + 1), y);
            continue;
        }
        if (brush)
            BrushSpan(dc, *brush, clampX(static_cast<std::int64_t>(x0) + run.last + 1),
                      clampX(static_cast<std::int64_t>(x0) + width - 1 - run.last), y);
        const bool edge = row == 0 || row == height - 1; // the top and bottom sides
        if (edge) {
            raster::SolidSpan(*dc.surface, clampX(left), clampX(right + 1), y, stroke->pixel);
        } else {
            raster::SolidSpan(*dc.surface, clampX(left), clampX(static_cast<std::int64_t>(x0) + run.last + 1), y,
                              stroke->pixel);
            raster::SolidSpan(*dc.surface, clampX(static_cast<std::int64_t>(x0) + width - 1 - run.last),
                              clampX(right + 1), y, stroke->pixel);
        }
    }
}

void Order(int& a, int& b)
{
    if (a > b)
        std::swap(a, b);
}

} // namespace

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    Surface* surface = SurfaceOf(dc);
    if (!surface || !surface->Contains(x, y))
        return CLR_INVALID;
    surface->At(x, y) = raster::PixelFor(*surface, color);
    return ColorFromPixel(surface->At(x, y));
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    Surface* surface = SurfaceOf(dc);
    if (!surface || !surface->Contains(x, y))
        return CLR_INVALID;
    return ColorFromPixel(surface->At(x, y));
}

int FillRect(HDC dc, const RECT* rect, HBRUSH handle)
{
    DeviceContext* context = ContextOf(dc);
    Object* object = ObjectOf(handle);
    if (!context || !context->surface || !rect || !object || object->kind != ObjectKind::Brush)
        return 0;
    BrushBlock(*context, *static_cast<Brush*>(object), rect->left, rect->top, rect->right, rect->bottom);
    return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    DeviceContext* context = ContextOf(dc);
    if (!context || !context->surface)
        return FALSE;
    Order(left, right);
    Order(top, bottom);
    if (left == right || top == bottom)
        return TRUE;
    Stroke stroke;
    const Brush* brush = context->brush;
    if (!MakeStroke(*context, stroke)) {
        if (brush)
            BrushBlock(*context, *brush, left, top, right - 1, bottom - 1);
        return TRUE;
    }
    if (brush)
        BrushBlock(*context, *brush, left + 1, top + 1, right - 1, bottom - 1);
    // The outline runs clockwise from the top-left corner, so a dash continues round the corners.
    const std::int64_t w = static_cast<std::int64_t>(right) - left;
    const std::int64_t h = static_cast<std::int64_t>(bottom) - top;
    if (w == 1 || h == 1) {
        StrokeRun(stroke, left, top, h == 1 ? 1 : 0, h == 1 ? 0 : 1, std::max(w, h), 0);
        return TRUE;
    }
    StrokeRun(stroke, left, top, 1, 0, w - 1, 0);
    StrokeRun(stroke, right - 1, top, 0, 1, h - 1, w - 1);
    StrokeRun(stroke, right - 1, bottom - 1, -1, 0, w - 1, w - 1 + h - 1);
    StrokeRun(stroke, left, bottom - 1, 0, -1, h - 1, 2 * (w - 1) + h - 1);
    return TRUE;
}

// The outline is always solid; the editor draws rounded rectangles with solid and null pens only.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    DeviceContext* context = ContextOf(dc);
    if (!context || !context->surface)
        return FALSE;
    Order(left, right);
    Order(top, bottom);
    const std::int64_t w64 = static_cast<std::int64_t>(right) - left;
    const std::int64_t h64 = static_cast<std::int64_t>(bottom) - top;
    if (w64 > INT32_MAX || h64 > INT32_MAX)
        return FALSE;
    const int width = static_cast<int>(w64);
    const int height = static_cast<int>(h64);
    Stroke stroke;
    if (MakeStroke(*context, stroke)) {
        RoundedShape(*context, &stroke, context->brush, left, top, width, height, ellipseWidth, ellipseHeight);
    } else if (context->brush) {
        // Without an outline the shape is that of the rectangle one pixel smaller each way.
        RoundedShape(*context, nullptr, context->brush, left, top, width - 1, height - 1, ellipseWidth, ellipseHeight);
    }
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous)
{
    DeviceContext* context = ContextOf(dc);
    if (!context)
        return FALSE;
    if (previous)
        *previous = context->position;
    context->position = POINT{x, y};
    return TRUE;
}

// Each LineTo starts the dash afresh. Where the minor coordinate falls half-way between two
// pixels it takes the smaller one, so a line covers the same pixels in either direction.
BOOL LineTo(HDC dc, int x, int y)
{
    DeviceContext* context = ContextOf(dc);
    if (!context || !context->surface)
        return FALSE;
    const POINT from = context->position;
    context->position = POINT{x, y};
    Stroke stroke;
    if (!MakeStroke(*context, stroke))
        return TRUE;
    const std::int64_t dx = static_cast<std::int64_t>(x) - from.x;
    const std::int64_t dy = static_cast<std::int64_t>(y) - from.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t steps = xMajor ? std::llabs(dx) : std::llabs(dy);
    if (steps == 0)
        return TRUE;
    const std::int64_t minor = xMajor ? dy : dx;
    const int majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const std::int64_t majorStart = xMajor ? from.x : from.y;
    const std::int64_t minorStart = xMajor ? from.y : from.x;
    // Only the steps whose major coordinate is on the surface.
    const std::int64_t size = xMajor ? stroke.surface->width : stroke.surface->height;
    std::int64_t first = 0;
    std::int64_t last = steps;
    if (majorStep > 0) {
        first = std::max<std::int64_t>(first, -majorStart);
        last = std::min(last, size - majorStart);
    } else {
        first = std::max<std::int64_t>(first, majorStart - size + 1);
        last = std::min(last, majorStart + 1);
    }
    auto floorDiv = [](__int128 n, __int128 d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
    for (std::int64_t i = first; i < last; ++i) {
        // Nearest pixel to minor * i / steps, a half rounding down.
        const auto offset = static_cast<std::int64_t>(
            floorDiv(2 * static_cast<__int128>(minor) * i + steps - 1, static_cast<__int128>(2) * steps));
        const std::int64_t major = majorStart + i * majorStep;
        const std::int64_t other = minorStart + offset;
        if (xMajor)
            stroke.Plot(static_cast<int>(major), static_cast<int>(std::clamp<std::int64_t>(other, -1, INT32_MAX)), i);
        else
            stroke.Plot(static_cast<int>(std::clamp<std::int64_t>(other, -1, INT32_MAX)), static_cast<int>(major), i);
    }
    return TRUE;
}
