// Block copies (plain, stretched, masked, colour-keyed) and the horizontal gradient.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/surface.h"

using namespace gdi;

namespace {

// The three-operand codes the editor's copies use, by their ternary code (bits 16-23).
bool RopOfCode(DWORD code, raster::Rop& rop)
{
    switch (code & 0xFF) {
    case 0xCC:
        rop = raster::Rop::Copy;
        return true;
    case 0xAA:
        rop = raster::Rop::Keep;
        return true;
    case 0x88:
        rop = raster::Rop::And;
        return true;
    case 0xEE:
        rop = raster::Rop::Or;
        return true;
    case 0x66:
        rop = raster::Rop::Xor;
        return true;
    case 0x00:
        rop = raster::Rop::Black;
        return true;
    case 0xFF:
        rop = raster::Rop::White;
        return true;
    default:
        return false;
    }
}

bool UsesSource(raster::Rop rop)
{
    return rop != raster::Rop::Black && rop != raster::Rop::White && rop != raster::Rop::Keep;
}

// Source pixel to destination pixel; a source-free operation needs no map.
raster::PixelMap MapFor(const DeviceContext& dest, const DeviceContext* source)
{
    return source ? raster::MapBetween(dest, *source) : raster::PixelMap{};
}

} // namespace

// Supports the copy, AND, OR and XOR operations with a source, and BLACKNESS and WHITENESS.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    DeviceContext* to = ContextOf(dest);
    raster::Rop op;
    if (!to || !to->surface || !RopOfCode(rop >> 16, op))
        return FALSE;
    DeviceContext* from = ContextOf(source);
    if (UsesSource(op) && (!from || !from->surface))
        return FALSE;
    if (width <= 0 || height <= 0)
        return TRUE;
    // A source-free operation reads the destination as its own source.
    const Surface& pixels = UsesSource(op) ? *from->surface : *to->surface;
    raster::Copy(*to->surface, x, y, width, height, pixels, UsesSource(op) ? sx : x, UsesSource(op) ? sy : y, op,
                 MapFor(*to, UsesSource(op) ? from : nullptr));
    return TRUE;
}

// Nearest-pixel stretching in every direction: shrinking drops pixels rather than merging them.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sourceWidth,
                int sourceHeight, DWORD rop)
{
    DeviceContext* to = ContextOf(dest);
    DeviceContext* from = ContextOf(source);
    raster::Rop op;
    if (!to || !to->surface || !from || !from->surface || !RopOfCode(rop >> 16, op) || !UsesSource(op))
        return FALSE;
    raster::Stretch(*to->surface, x, y, width, height, *from->surface, sx, sy, sourceWidth, sourceHeight, op,
                    MapFor(*to, from));
    return TRUE;
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, HBITMAP mask, int mx, int my,
             DWORD rop)
{
    if (!mask)
        return BitBlt(dest, x, y, width, height, source, sx, sy, rop & 0x00FFFFFFu);
    DeviceContext* to = ContextOf(dest);
    DeviceContext* from = ContextOf(source);
    Surface* bits = SurfaceOf(mask);
    raster::Rop fore;
    raster::Rop back;
    if (!to || !to->surface || !from || !from->surface || !bits || !bits->monochrome || !RopOfCode(rop >> 16, fore) ||
        !RopOfCode(rop >> 24, back))
        return FALSE;
    if (width <= 0 || height <= 0)
        return TRUE;
    raster::MaskCopy(*to->surface, x, y, width, height, *from->surface, sx, sy, *bits, mx, my, fore, back,
                     MapFor(*to, from));
    return TRUE;
}

BOOL TransparentImage(HDC dest, int x, int y, int width, int height, HANDLE source, int sx, int sy, int sourceWidth,
                      int sourceHeight, COLORREF transparent)
{
    DeviceContext* to = ContextOf(dest);
    if (!to || !to->surface)
        return FALSE;
    DeviceContext* from = ContextOf(static_cast<HDC>(source));
    const Surface* pixels = from ? from->surface : SurfaceOf(static_cast<HBITMAP>(source));
    if (!pixels)
        return FALSE;
    raster::PixelMap map;
    if (pixels->monochrome && !to->surface->monochrome) {
        map.kind = raster::PixelMap::Kind::MonoToColor;
        map.zero = PixelFromColor(to->textColor);
        map.one = PixelFromColor(to->bkColor);
    } else if (!pixels->monochrome && to->surface->monochrome) {
        map.kind = raster::PixelMap::Kind::Nearest;
    }
    raster::KeyedStretch(*to->surface, x, y, width, height, *pixels, sx, sy, sourceWidth, sourceHeight,
                         raster::PixelFor(*pixels, transparent), map);
    return TRUE;
}

// Only GRADIENT_FILL_RECT_H, the mode the editor draws.
BOOL GradientFill(HDC dc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode)
{
    DeviceContext* context = ContextOf(dc);
    if (!context || !context->surface || !vertices || (meshCount && !mesh) || mode != GRADIENT_FILL_RECT_H)
        return FALSE;
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (ULONG i = 0; i < meshCount; ++i)
        if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
            return FALSE;
    for (ULONG i = 0; i < meshCount; ++i) {
        const TRIVERTEX* a = &vertices[rects[i].UpperLeft];
        const TRIVERTEX* b = &vertices[rects[i].LowerRight];
        if (b->x < a->x)
            std::swap(a, b); // the colours go with their vertices
        const std::uint16_t left[3] = {a->Red, a->Green, a->Blue};
        const std::uint16_t right[3] = {b->Red, b->Green, b->Blue};
        raster::HorizontalGradient(*context->surface, a->x, b->x, std::min(a->y, b->y), std::max(a->y, b->y), left,
                                   right);
    }
    return TRUE;
}
