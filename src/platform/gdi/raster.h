// The raster primitives under the drawing calls. The public calls validate their handles and
// turn their arguments into surface coordinates; these do the pixel work and clip every pixel
// to the surfaces they touch, so callers need not clip.
#pragma once

#include <cstdint>

#include "platform/gdi/surface.h"

namespace gdi::raster {

// The pixel that a colour becomes on a surface. On a monochrome surface a colour is white
// (bit 1) when it lies nearer to white than to black, that is when r + g + b > 382.
std::uint32_t PixelFor(const Surface& surface, COLORREF color);

// How a source pixel becomes a destination pixel between surfaces of different depth:
// monochrome to colour takes bit 0 to `zero` and bit 1 to `one` (the destination's text and
// background colours); colour to monochrome gives 1 where the source equals `background`
// (the source's background colour) and 0 elsewhere. A colour pattern on a monochrome surface
// takes the nearer of black and white (Nearest).
struct PixelMap {
    enum class Kind { Same, MonoToColor, ColorToMono, Nearest };
    Kind kind = Kind::Same;
    std::uint32_t zero = kOpaque;
    std::uint32_t one = kOpaque;
    std::uint32_t background = kOpaque;

    std::uint32_t operator()(std::uint32_t source) const
    {
        switch (kind) {
        case Kind::Same:
            return source;
        case Kind::MonoToColor:
            return (source & 0xFFFFFFu) ? one : zero;
        case Kind::ColorToMono:
            return ((source ^ background) & 0xFFFFFFu) ? kOpaque : 0xFFFFFFFFu;
        case Kind::Nearest:
            return ((source >> 16) & 0xFF) + ((source >> 8) & 0xFF) + (source & 0xFF) > 382 ? 0xFFFFFFFFu : kOpaque;
        }
        return source;
    }
};
PixelMap MapBetween(const DeviceContext& destination, const DeviceContext& source);

// How a copied pixel meets the destination pixel.
enum class Rop { Copy, And, Or, Xor, Keep, Black, White };
inline std::uint32_t Combine(Rop rop, std::uint32_t source, std::uint32_t destination)
{
    switch (rop) {
    case Rop::Copy:
        return source;
    case Rop::And:
        return source & destination;
    case Rop::Or:
        return source | destination;
    case Rop::Xor:
        return kOpaque | (source ^ destination);
    case Rop::Keep:
        return destination;
    case Rop::Black:
        return kOpaque;
    case Rop::White:
        return 0xFFFFFFFFu;
    }
    return destination;
}

// One row [x0, x1) of a solid colour.
void SolidSpan(Surface& surface, int x0, int x1, int y, std::uint32_t pixel);
// Rows [y0, y1) of [x0, x1) in a solid colour.
void SolidBlock(Surface& surface, int x0, int x1, int y0, int y1, std::uint32_t pixel);
// One row [x0, x1) of a pattern repeated from origin: pixel (x, y) takes pattern pixel
// ((x - origin.x) mod width, (y - origin.y) mod height), mapped through map.
void PatternSpan(Surface& surface, int x0, int x1, int y, const Surface& pattern, POINT origin, const PixelMap& map);

// A width x height block from (sx, sy) of source to (x, y). Source and destination may be the
// same surface; overlapping blocks copy as if through a temporary.
void Copy(Surface& destination, int x, int y, int width, int height, const Surface& source, int sx, int sy, Rop rop,
          const PixelMap& map);

// Nearest-pixel stretch. A negative width (or height) runs from x (or y) to the left (or up):
// destination column x - i for i = 0 .. |width| - 1, and likewise for the source, so opposite
// signs mirror. Destination pixel i takes source pixel i * |sourceWidth| / |width|.
void Stretch(Surface& destination, int x, int y, int width, int height, const Surface& source, int sx, int sy,
             int sourceWidth, int sourceHeight, Rop rop, const PixelMap& map);

// Like Copy, but each pixel takes `fore` where the mask bit at the same offset from (mx, my) is
// 1 (white) and `back` where it is 0. Pixels beyond the mask are left alone.
void MaskCopy(Surface& destination, int x, int y, int width, int height, const Surface& source, int sx, int sy,
              const Surface& mask, int mx, int my, Rop fore, Rop back, const PixelMap& map);

// Copies the pixels of the block that differ from `transparent` (a source pixel).
void KeyedStretch(Surface& destination, int x, int y, int width, int height, const Surface& source, int sx, int sy,
                  int sourceWidth, int sourceHeight, std::uint32_t transparent, const PixelMap& map);

// Columns x0 .. x1 - 1 of rows y0 .. y1 - 1 run from colour `left` to colour `right`, given as
// 16-bit channels (red, green, blue): column i takes (left * (w - i) + right * i) / w >> 8.
void HorizontalGradient(Surface& surface, int x0, int x1, int y0, int y1, const std::uint16_t left[3],
                        const std::uint16_t right[3]);

} // namespace gdi::raster
