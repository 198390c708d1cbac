#include "platform/gdi/raster.h"

#include <algorithm>
#include <vector>

namespace gdi::raster {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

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

// For a stretch along one axis: the destination offsets that land on the surface, with the
// source index each one reads (-1 when it falls outside the source).
struct Axis {
    std::vector<int> destination; // surface coordinate per entry
    std::vector<int> source;      // source coordinate per entry, or -1
};
Axis MapAxis(int at, int length, int destinationLimit, int sourceAt, int sourceLength, int sourceLimit)
{
    Axis axis;
    if (length == 0 || sourceLength == 0)
        return axis;
    const std::int64_t count = length < 0 ? -static_cast<std::int64_t>(length) : length;
    const std::int64_t sourceCount = sourceLength < 0 ? -static_cast<std::int64_t>(sourceLength) : sourceLength;
    Range visible;
    if (length > 0)
        visible = Inside(at, count, destinationLimit);
    else // columns at, at - 1, ..., at - count + 1
        visible = {std::max<std::int64_t>(0, static_cast<std::int64_t>(at) - destinationLimit + 1),
                   std::min<std::int64_t>(count, static_cast<std::int64_t>(at) + 1)};
    if (visible.begin >= visible.end)
        return axis;
    for (std::int64_t i = visible.begin; i < visible.end; ++i) {
        axis.destination.push_back(static_cast<int>(length > 0 ? at + i : at - i));
        const std::int64_t k = i * sourceCount / count;
        const std::int64_t s = sourceLength > 0 ? sourceAt + k : sourceAt - k;
        axis.source.push_back(s >= 0 && s < sourceLimit ? static_cast<int>(s) : -1);
    }
    return axis;
}

template <typename PixelFn>
void StretchEach(Surface& destination, int x, int y, int width, int height, const Surface& source, int sx, int sy,
                 int sourceWidth, int sourceHeight, PixelFn fn)
{
    const Axis columns = MapAxis(x, width, destination.width, sx, sourceWidth, source.width);
    const Axis rows = MapAxis(y, height, destination.height, sy, sourceHeight, source.height);
    for (std::size_t j = 0; j < rows.destination.size(); ++j) {
        if (rows.source[j] < 0)
            continue;
        const std::uint32_t* from = &source.pixels[static_cast<std::size_t>(rows.source[j]) * source.width];
        std::uint32_t* to = &destination.pixels[static_cast<std::size_t>(rows.destination[j]) * destination.width];
        for (std::size_t i = 0; i < columns.destination.size(); ++i)
            if (columns.source[i] >= 0)
                fn(to[columns.destination[i]], from[columns.source[i]]);
    }
}

// The plain copy, the stretch the glass fills make for every bar: a row whose source is one
// column is a solid span.
void CopyStretch(Surface& destination, int x, int y, int width, int height, const Surface& source, int sx, int sy,
                 int sourceWidth, int sourceHeight)
{
    const Axis columns = MapAxis(x, width, destination.width, sx, sourceWidth, source.width);
    const Axis rows = MapAxis(y, height, destination.height, sy, sourceHeight, source.height);
    if (columns.destination.empty())
        return;
    const bool oneColumn =
        columns.source.front() >= 0 &&
        std::all_of(columns.source.begin(), columns.source.end(), [&](int c) { return c == columns.source.front(); });
    const auto [low, high] = std::minmax(columns.destination.front(), columns.destination.back());
    for (std::size_t j = 0; j < rows.destination.size(); ++j) {
        if (rows.source[j] < 0)
            continue;
        const std::uint32_t* from = &source.pixels[static_cast<std::size_t>(rows.source[j]) * source.width];
        std::uint32_t* to = &destination.pixels[static_cast<std::size_t>(rows.destination[j]) * destination.width];
        if (oneColumn) {
            std::fill(to + low, to + high + 1, from[columns.source.front()]);
            continue;
        }
        for (std::size_t i = 0; i < columns.destination.size(); ++i)
            if (columns.source[i] >= 0)
                to[columns.destination[i]] = from[columns.source[i]];
    }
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
    std::uint32_t* row = &surface.pixels[static_cast<std::size_t>(y) * surface.width];
    std::fill(row + x0, row + x1, pixel);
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
    if (&destination == &source) {
        const Surface copy = source;
        Copy(destination, x, y, width, height, copy, sx, sy, rop, map);
        return;
    }
    const Range cols = Meet(Inside(x, width, destination.width), Inside(sx, width, source.width));
    const Range rows = Meet(Inside(y, height, destination.height), Inside(sy, height, source.height));
    for (std::int64_t j = rows.begin; j < rows.end; ++j) {
        const std::uint32_t* from = &source.pixels[static_cast<std::size_t>(sy + j) * source.width + sx];
        std::uint32_t* to = &destination.pixels[static_cast<std::size_t>(y + j) * destination.width + x];
        for (std::int64_t i = cols.begin; i < cols.end; ++i)
            to[i] = Combine(rop, map(from[i]), to[i]);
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
    // The glass caps' copy: source where the mask is 0, destination kept where it is 1.
    const bool transparentCorners = fore == Rop::Keep && back == Rop::Copy && map.kind == PixelMap::Kind::Same;
    for (std::int64_t j = rows.begin; j < rows.end; ++j) {
        const std::uint32_t* from = &source.pixels[static_cast<std::size_t>(sy + j) * source.width + sx];
        const std::uint32_t* bits = &mask.pixels[static_cast<std::size_t>(my + j) * mask.width + mx];
        std::uint32_t* to = &destination.pixels[static_cast<std::size_t>(y + j) * destination.width + x];
        if (transparentCorners) {
            for (std::int64_t i = cols.begin; i < cols.end; ++i)
                if (!(bits[i] & 0xFFFFFFu))
                    to[i] = from[i];
            continue;
        }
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
