#include "platform/gdi/raster.h"

#include <algorithm>
#include <cstring>

namespace gdi::raster {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// The wide loops below are built twice on x86-64, and the program picks the form with 32-byte
// stores where the processor has them. A whole block of rows is one call, so that no row pays
// for the choice.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GARBWISE_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define GARBWISE_WIDE
#endif

typedef std::uint32_t Wide __attribute__((vector_size(32), may_alias));
typedef std::uint32_t LooseWide __attribute__((vector_size(32), may_alias, aligned(4)));

// A short span (a bar's row) of at least one vector: one unaligned store at each end, and
// between them stores that start on vector boundaries (a store across a cache line costs two).
template <int Bytes>
[[gnu::always_inline]] inline void FillShort(std::uint32_t* to, std::size_t n, std::uint32_t pixel)
{
    typedef std::uint32_t Vector __attribute__((vector_size(Bytes), may_alias));
    typedef std::uint32_t LooseVector __attribute__((vector_size(Bytes), may_alias, aligned(4)));
    const Vector wide = Vector{} + pixel;
    *reinterpret_cast<LooseVector*>(to) = wide;
    std::uint32_t* const last = to + n - Bytes / 4;
    auto* at = reinterpret_cast<std::uint32_t*>((reinterpret_cast<std::uintptr_t>(to) + Bytes) &
                                                ~static_cast<std::uintptr_t>(Bytes - 1));
    for (; at < last; at += Bytes / 4)
        *reinterpret_cast<Vector*>(at) = wide;
    *reinterpret_cast<LooseVector*>(last) = wide;
}

// n pixels of one value, in wide stores (a plain loop is not vectorised at -O2).
[[gnu::always_inline]] inline void FillSpan(std::uint32_t* to, std::size_t n, std::uint32_t pixel)
{
    if (n >= 8 && n < 256) {
        FillShort<32>(to, n, pixel);
        return;
    }
    const Wide wide = Wide{} + pixel;
    std::size_t i = 0;
    // Stores that cross no cache line: single pixels up to a 32-byte boundary first.
    for (; i < n && reinterpret_cast<std::uintptr_t>(to + i) % sizeof(Wide) != 0; ++i)
        to[i] = pixel;
    for (; i + 32 <= n; i += 32) {
        auto* block = reinterpret_cast<Wide*>(to + i);
        block[0] = wide;
        block[1] = wide;
        block[2] = wide;
        block[3] = wide;
    }
    for (; i + 8 <= n; i += 8)
        *reinterpret_cast<Wide*>(to + i) = wide;
    for (; i < n; ++i)
        to[i] = pixel;
}

GARBWISE_WIDE void FillPixels(std::uint32_t* to, std::size_t n, std::uint32_t pixel) { FillSpan(to, n, pixel); }

// Row r of a block gets span pixels of the colour column[r * columnStride]: a one-pixel column
// stretched sideways, as the glass fills draw their bars.
GARBWISE_WIDE void FillRowsFromColumnWide(std::uint32_t* to, std::size_t stride, const std::uint32_t* column,
                                          std::size_t columnStride, std::size_t rows, std::size_t span)
{
    for (std::size_t r = 0; r < rows; ++r)
        FillSpan(to + r * stride, span, column[r * columnStride]);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// The same with 64-byte stores, for processors that have them. They pay off on rows of about a
// hundred pixels; on shorter ones (a glass bar's middle between its caps) the 32-byte form
// measured as fast or faster.
__attribute__((target("avx512f"))) void FillRowsFromColumn512(std::uint32_t* to, std::size_t stride,
                                                              const std::uint32_t* column, std::size_t columnStride,
                                                              std::size_t rows, std::size_t span)
{
    for (std::size_t r = 0; r < rows; ++r) {
        if (span >= 96 && span < 256)
            FillShort<64>(to + r * stride, span, column[r * columnStride]);
        else
            FillSpan(to + r * stride, span, column[r * columnStride]);
    }
}
#endif

void FillRowsFromColumn(std::uint32_t* to, std::size_t stride, const std::uint32_t* column, std::size_t columnStride,
                        std::size_t rows, std::size_t span)
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    static const bool wider = __builtin_cpu_supports("avx512f");
    if (wider) {
        FillRowsFromColumn512(to, stride, column, columnStride, rows, span);
        return;
    }
#endif
    FillRowsFromColumnWide(to, stride, column, columnStride, rows, span);
}

// The masked copy of the glass caps, eight pixels at a time without a branch: each pixel takes
// the source where its mask bit is 0 and keeps the destination where it is 1.
// Eight pixels of the masked copy, worked out into kept.
[[gnu::always_inline]] inline void KeptEight(Wide* kept, const std::uint32_t* to, const std::uint32_t* from,
                                             const std::uint32_t* mask)
{
    const Wide a = *reinterpret_cast<const LooseWide*>(to);
    const Wide b = *reinterpret_cast<const LooseWide*>(from);
    const Wide m = *reinterpret_cast<const LooseWide*>(mask);
    const Wide keep = (Wide)((m & 0xFFFFFFu) != 0);
    *kept = (a & keep) | (b & ~keep);
}

[[gnu::always_inline]] inline void KeepSpan(std::uint32_t* to, const std::uint32_t* from, const std::uint32_t* mask,
                                            std::size_t n)
{
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i)
            if (!(mask[i] & 0xFFFFFFu))
                to[i] = from[i];
        return;
    }
    // The rest is one more block ending at n, worked out from the pixels as they were before
    // the blocks in front store theirs: a pixel done twice makes the same choice, and no load
    // waits on a store it half overlaps.
    Wide rest, block;
    KeptEight(&rest, to + n - 8, from + n - 8, mask + n - 8);
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        KeptEight(&block, to + i, from + i, mask + i);
        *reinterpret_cast<LooseWide*>(to + i) = block;
    }
    *reinterpret_cast<LooseWide*>(to + n - 8) = rest;
}

// KeepSpan over rows rows of three pictures, each with its own stride.
GARBWISE_WIDE void KeepWhereSetRows(std::uint32_t* to, std::size_t toStride, const std::uint32_t* from,
                                    std::size_t fromStride, const std::uint32_t* mask, std::size_t maskStride,
                                    std::size_t rows, std::size_t n)
{
    for (std::size_t r = 0; r < rows; ++r)
        KeepSpan(to + r * toStride, from + r * fromStride, mask + r * maskStride, n);
}

// The offsets i of a run from a (a + i for i in [0, count)) that fall inside [0, limit).
// Extents are formed in 64 bits, so no coordinate overflows.
struct Range {
    std::int64_t begin;
    std::int64_t end;
};
Range Inside(std::int64_t a, std::int64_t count, std::int64_t limit)
{
    return {std::max<std::int64_t>(0, -a), std::min(count, limit - a)};
}
Range Meet(Range a, Range b) { return {std::max(a.begin, b.begin), std::min(a.end, b.end)}; }

// For a stretch along one axis, computed in place: the visible offsets [begin, end) of the run
// and, for each, the surface coordinate it lands on and the source coordinate it reads (-1 when
// that falls outside the source). Offset i reads source step i * sourceCount / count.
struct Axis {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::int64_t at = 0;
    int direction = 1; // +1 when the run goes right (or down), -1 when it goes left (or up)
    std::int64_t sourceAt = 0;
    int sourceDirection = 1;
    std::int64_t count = 1;
    std::int64_t sourceCount = 0;
    std::int64_t sourceLimit = 0;

    bool Empty() const { return begin >= end; }
    int Destination(std::int64_t i) const { return static_cast<int>(at + direction * i); }
    int Source(std::int64_t i) const
    {
        const std::int64_t s = sourceAt + sourceDirection * (i * sourceCount / count);
        return s >= 0 && s < sourceLimit ? static_cast<int>(s) : -1;
    }
};
// Extents are formed in 64 bits, so no coordinate overflows.
Axis MapAxis(int at, int length, int destinationLimit, int sourceAt, int sourceLength, int sourceLimit)
{
    Axis axis;
    if (length == 0 || sourceLength == 0)
        return axis;
    axis.count = length < 0 ? -static_cast<std::int64_t>(length) : length;
    axis.sourceCount = sourceLength < 0 ? -static_cast<std::int64_t>(sourceLength) : sourceLength;
    axis.at = at;
    axis.direction = length > 0 ? 1 : -1;
    axis.sourceAt = sourceAt;
    axis.sourceDirection = sourceLength > 0 ? 1 : -1;
    axis.sourceLimit = sourceLimit;
    Range visible;
    if (length > 0)
        visible = Inside(at, axis.count, destinationLimit);
    else // columns at, at - 1, ..., at - count + 1
        visible = {std::max<std::int64_t>(0, static_cast<std::int64_t>(at) - destinationLimit + 1),
                   std::min<std::int64_t>(axis.count, static_cast<std::int64_t>(at) + 1)};
    axis.begin = visible.begin;
    axis.end = std::max(visible.begin, visible.end);
    return axis;
}

// Walks the visible offsets of an axis in order, giving each destination and source coordinate
// without a division per step.
template <typename Fn>
void ForEachStep(const Axis& axis, Fn fn)
{
    if (axis.Empty())
        return;
    std::int64_t step = axis.begin * axis.sourceCount / axis.count;
    std::int64_t remainder = axis.begin * axis.sourceCount % axis.count;
    const std::int64_t whole = axis.sourceCount / axis.count;
    const std::int64_t part = axis.sourceCount % axis.count;
    for (std::int64_t i = axis.begin; i < axis.end; ++i) {
        const std::int64_t s = axis.sourceAt + axis.sourceDirection * step;
        fn(axis.Destination(i), s >= 0 && s < axis.sourceLimit ? static_cast<int>(s) : -1);
        step += whole;
        remainder += part;
        if (remainder >= axis.count) {
            remainder -= axis.count;
            ++step;
        }
    }
}

template <typename PixelFn>
void StretchEach(Surface& destination, int x, int y, int width, int height, const Surface& source, int sx, int sy,
                 int sourceWidth, int sourceHeight, PixelFn fn)
{
    const Axis columns = MapAxis(x, width, destination.width, sx, sourceWidth, source.width);
    const Axis rows = MapAxis(y, height, destination.height, sy, sourceHeight, source.height);
    if (columns.Empty())
        return;
    ForEachStep(rows, [&](int toRow, int fromRow) {
        if (fromRow < 0)
            return;
        const std::uint32_t* from = &source.pixels[static_cast<std::size_t>(fromRow) * source.width];
        std::uint32_t* to = &destination.pixels[static_cast<std::size_t>(toRow) * destination.width];
        ForEachStep(columns, [&](int toColumn, int fromColumn) {
            if (fromColumn >= 0)
                fn(to[toColumn], from[fromColumn]);
        });
    });
}

// The plain copy, the stretch the glass fills make for every bar: a row whose source is one
// column is a solid span, and a destination row that reads the same source row as the one
// before it is a copy of that row.
void CopyStretch(Surface& destination, int x, int y, int width, int height, const Surface& source, int sx, int sy,
                 int sourceWidth, int sourceHeight)
{
    // The glass fills' stretch wholly inside both pictures (a bar on the screen): one source
    // column, row for row, without working out the axes.
    const auto inside = [](std::int64_t at, std::int64_t length, int limit) {
        return at >= 0 && length > 0 && at + length <= limit;
    };
    if (sourceWidth == 1 && sourceHeight == height && inside(x, width, destination.width) &&
        inside(y, height, destination.height) && inside(sx, 1, source.width) && inside(sy, height, source.height)) {
        const std::size_t to = static_cast<std::size_t>(destination.width);
        const std::size_t from = static_cast<std::size_t>(source.width);
        FillRowsFromColumn(destination.pixels.data() + static_cast<std::size_t>(y) * to + static_cast<std::size_t>(x),
                           to,
                           source.pixels.data() + static_cast<std::size_t>(sy) * from + static_cast<std::size_t>(sx),
                           from, static_cast<std::size_t>(height), static_cast<std::size_t>(width));
        return;
    }
    const Axis columns = MapAxis(x, width, destination.width, sx, sourceWidth, source.width);
    const Axis rows = MapAxis(y, height, destination.height, sy, sourceHeight, source.height);
    if (columns.Empty() || rows.Empty())
        return;
    const int firstSource = columns.Source(columns.begin);
    // Source steps only grow along the run, so equal ends mean one source column throughout.
    const bool oneColumn = firstSource >= 0 && firstSource == columns.Source(columns.end - 1);
    const int low = std::min(columns.Destination(columns.begin), columns.Destination(columns.end - 1));
    const int high = std::max(columns.Destination(columns.begin), columns.Destination(columns.end - 1));
    const std::size_t span = static_cast<std::size_t>(high - low + 1);
    // Source steps are monotonic, so with both ends inside the source every column is.
    const bool allInside = firstSource >= 0 && columns.Source(columns.end - 1) >= 0;
    if (oneColumn && rows.count == rows.sourceCount && rows.direction == 1 && rows.sourceDirection == 1) {
        // Row for row, as the glass fills stretch their column: one solid span per row.
        const std::int64_t first = std::max<std::int64_t>(rows.begin, -rows.sourceAt);
        const std::int64_t last = std::min<std::int64_t>(rows.end, rows.sourceLimit - rows.sourceAt);
        if (first >= last)
            return;
        const std::size_t sourceWidth = static_cast<std::size_t>(source.width);
        const std::size_t destinationWidth = static_cast<std::size_t>(destination.width);
        FillRowsFromColumn(
            destination.pixels.data() + static_cast<std::size_t>(rows.at + first) * destinationWidth + low,
            destinationWidth,
            source.pixels.data() + static_cast<std::size_t>(rows.sourceAt + first) * sourceWidth + firstSource,
            sourceWidth, static_cast<std::size_t>(last - first), span);
        return;
    }
    int previousSource = -1;
    const std::uint32_t* previousRow = nullptr;
    ForEachStep(rows, [&](int toRow, int fromRow) {
        if (fromRow < 0)
            return;
        const std::uint32_t* from = &source.pixels[static_cast<std::size_t>(fromRow) * source.width];
        std::uint32_t* to = &destination.pixels[static_cast<std::size_t>(toRow) * destination.width];
        if (oneColumn) {
            FillPixels(to + low, span, from[firstSource]);
            return;
        }
        if (allInside && fromRow == previousSource) {
            std::memcpy(to + low, previousRow + low, span * sizeof(std::uint32_t));
            return;
        }
        ForEachStep(columns, [&](int toColumn, int fromColumn) {
            if (fromColumn >= 0)
                to[toColumn] = from[fromColumn];
        });
        previousSource = fromRow;
        previousRow = to;
    });
}

} // namespace

std::uint32_t PixelFor(const Surface& surface, COLORREF color)
{
    if (!surface.monochrome)
        return PixelFromColor(color);
    const int sum = GetRValue(color) + GetGValue(color) + GetBValue(color);
    return sum > 382 ? kWhite : kOpaque;
}

PixelMap MapBetween(const DeviceContext& destination, const DeviceContext& source)
{
    PixelMap map;
    if (!destination.surface || !source.surface)
        return map;
    if (source.surface->monochrome && !destination.surface->monochrome) {
        map.kind = PixelMap::Kind::MonoToColor;
        map.zero = PixelFromColor(destination.textColor);
        map.one = PixelFromColor(destination.bkColor);
    } else if (!source.surface->monochrome && destination.surface->monochrome) {
        map.kind = PixelMap::Kind::ColorToMono;
        map.background = PixelFromColor(source.bkColor);
    }
    return map;
}

void SolidSpan(Surface& surface, int x0, int x1, int y, std::uint32_t pixel)
{
    if (y < 0 || y >= surface.height)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, surface.width);
    if (x0 >= x1)
        return;
    FillPixels(&surface.pixels[static_cast<std::size_t>(y) * surface.width + x0], static_cast<std::size_t>(x1 - x0),
               pixel);
}

void SolidBlock(Surface& surface, int x0, int x1, int y0, int y1, std::uint32_t pixel)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, surface.width);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, surface.height);
    if (x0 >= x1 || y0 >= y1)
        return;
    std::uint32_t* first = &surface.pixels[static_cast<std::size_t>(y0) * surface.width + x0];
    const std::size_t span = static_cast<std::size_t>(x1 - x0);
    // Whole rows lie end to end: one fill covers them all.
    if (span == static_cast<std::size_t>(surface.width)) {
        FillPixels(first, span * static_cast<std::size_t>(y1 - y0), pixel);
        return;
    }
    for (int y = y0; y < y1; ++y, first += surface.width)
        FillPixels(first, span, pixel);
}

void PatternSpan(Surface& surface, int x0, int x1, int y, const Surface& pattern, POINT origin, const PixelMap& map)
{
    if (y < 0 || y >= surface.height || pattern.width <= 0 || pattern.height <= 0)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, surface.width);
    if (x0 >= x1)
        return;
    auto wrap = [](std::int64_t v, int n) { return static_cast<int>(((v % n) + n) % n); };
    const std::uint32_t* from =
        &pattern.pixels[static_cast<std::size_t>(wrap(static_cast<std::int64_t>(y) - origin.y, pattern.height)) *
                        pattern.width];
    std::uint32_t* row = &surface.pixels[static_cast<std::size_t>(y) * surface.width];
    int px = wrap(static_cast<std::int64_t>(x0) - origin.x, pattern.width);
    for (int x = x0; x < x1; ++x) {
        row[x] = map(from[px]);
        if (++px == pattern.width)
            px = 0;
    }
}

void Copy(Surface& destination, int x, int y, int width, int height, const Surface& source, int sx, int sy, Rop rop,
          const PixelMap& map)
{
    const Range cols = Meet(Inside(x, width, destination.width), Inside(sx, width, source.width));
    const Range rows = Meet(Inside(y, height, destination.height), Inside(sy, height, source.height));
    if (cols.begin >= cols.end || rows.begin >= rows.end)
        return;
    // Within one surface, rows and pixels go in the order that reads every source pixel before
    // it is overwritten, as if through a temporary copy.
    const bool same = &destination == &source;
    const bool upwards = same && y > sy;
    const bool leftwards = same && y == sy && x > sx;
    const bool plain = rop == Rop::Copy && map.kind == PixelMap::Kind::Same;
    const std::size_t n = static_cast<std::size_t>(cols.end - cols.begin);
    for (std::int64_t k = rows.begin; k < rows.end; ++k) {
        const std::int64_t j = upwards ? rows.end - 1 - (k - rows.begin) : k;
        const std::uint32_t* from = &source.pixels[static_cast<std::size_t>(sy + j) * source.width + sx] + cols.begin;
        std::uint32_t* to = &destination.pixels[static_cast<std::size_t>(y + j) * destination.width + x] + cols.begin;
        if (plain) {
            std::memmove(to, from, n * sizeof(std::uint32_t));
        } else if (leftwards) {
            for (std::size_t i = n; i-- > 0;)
                to[i] = Combine(rop, map(from[i]), to[i]);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                to[i] = Combine(rop, map(from[i]), to[i]);
        }
    }
}

void Stretch(Surface& destination, int x, int y, int width, int height, const Surface& source, int sx, int sy,
             int sourceWidth, int sourceHeight, Rop rop, const PixelMap& map)
{
    if (&destination == &source) {
        const Surface copy = source;
        Stretch(destination, x, y, width, height, copy, sx, sy, sourceWidth, sourceHeight, rop, map);
        return;
    }
    if (rop == Rop::Copy && map.kind == PixelMap::Kind::Same) {
        CopyStretch(destination, x, y, width, height, source, sx, sy, sourceWidth, sourceHeight);
        return;
    }
    StretchEach(destination, x, y, width, height, source, sx, sy, sourceWidth, sourceHeight,
                [&](std::uint32_t& to, std::uint32_t from) { to = Combine(rop, map(from), to); });
}

void MaskCopy(Surface& destination, int x, int y, int width, int height, const Surface& source, int sx, int sy,
              const Surface& mask, int mx, int my, Rop fore, Rop back, const PixelMap& map)
{
    if (&destination == &source || &destination == &mask) {
        const Surface copy = destination;
        MaskCopy(destination, x, y, width, height, &destination == &source ? copy : source, sx, sy,
                 &destination == &mask ? copy : mask, mx, my, fore, back, map);
        return;
    }
    const Range cols =
        Meet(Meet(Inside(x, width, destination.width), Inside(sx, width, source.width)), Inside(mx, width, mask.width));
    const Range rows = Meet(Meet(Inside(y, height, destination.height), Inside(sy, height, source.height)),
                            Inside(my, height, mask.height));
    // A block wholly beyond an edge (a part dragged off the screen) copies nothing.
    if (cols.end <= cols.begin || rows.end <= rows.begin)
        return;
    // The glass caps' copy: source where the mask is 0, destination kept where it is 1.
    const bool transparentCorners = fore == Rop::Keep && back == Rop::Copy && map.kind == PixelMap::Kind::Same;
    if (transparentCorners) {
        const auto row = [](const Surface& s, std::int64_t top, std::int64_t left) {
            return static_cast<std::size_t>(top) * static_cast<std::size_t>(s.width) + static_cast<std::size_t>(left);
        };
        KeepWhereSetRows(destination.pixels.data() + row(destination, y + rows.begin, x + cols.begin),
                         static_cast<std::size_t>(destination.width),
                         source.pixels.data() + row(source, sy + rows.begin, sx + cols.begin),
                         static_cast<std::size_t>(source.width),
                         mask.pixels.data() + row(mask, my + rows.begin, mx + cols.begin),
                         static_cast<std::size_t>(mask.width), static_cast<std::size_t>(rows.end - rows.begin),
                         static_cast<std::size_t>(cols.end - cols.begin));
        return;
    }
    for (std::int64_t j = rows.begin; j < rows.end; ++j) {
        const std::uint32_t* from = &source.pixels[static_cast<std::size_t>(sy + j) * source.width + sx];
        const std::uint32_t* bits = &mask.pixels[static_cast<std::size_t>(my + j) * mask.width + mx];
        std::uint32_t* to = &destination.pixels[static_cast<std::size_t>(y + j) * destination.width + x];
        for (std::int64_t i = cols.begin; i < cols.end; ++i)
            to[i] = Combine((bits[i] & 0xFFFFFFu) ? fore : back, map(from[i]), to[i]);
    }
}

void KeyedStretch(Surface& destination, int x, int y, int width, int height, const Surface& source, int sx, int sy,
                  int sourceWidth, int sourceHeight, std::uint32_t transparent, const PixelMap& map)
{
    if (&destination == &source) {
        const Surface copy = source;
        KeyedStretch(destination, x, y, width, height, copy, sx, sy, sourceWidth, sourceHeight, transparent, map);
        return;
    }
    StretchEach(destination, x, y, width, height, source, sx, sy, sourceWidth, sourceHeight,
                [&](std::uint32_t& to, std::uint32_t from) {
                    if ((from ^ transparent) & 0xFFFFFFu)
                        to = map(from);
                });
}

void HorizontalGradient(Surface& surface, int x0, int x1, int y0, int y1, const std::uint16_t left[3],
                        const std::uint16_t right[3])
{
    const std::int64_t width = static_cast<std::int64_t>(x1) - x0;
    if (width <= 0 || y1 <= y0)
        return;
    const Range cols = Inside(x0, width, surface.width);
    const int top = std::max(y0, 0);
    const int bottom = std::min(y1, surface.height);
    for (std::int64_t i = cols.begin; i < cols.end; ++i) {
        int channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = static_cast<int>((left[c] * (width - i) + right[c] * i) / width >> 8);
        const std::uint32_t pixel = PixelFor(surface, RGB(channel[0], channel[1], channel[2]));
        for (int y = top; y < bottom; ++y)
            surface.At(static_cast<int>(x0 + i), y) = pixel;
    }
}

} // namespace gdi::raster
