// Device contexts and the objects selected into them: bitmaps, pens, brushes, fonts.
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/handle_table.h"
#include "platform/gdi/surface.h"

namespace gdi {

namespace {

// Never destroyed: objects may still be released while the program shuts down.
HandleTable<Object, HandleKind::Object>& LiveObjects()
{
    static auto* live = new HandleTable<Object, HandleKind::Object>;
    return *live;
}
HandleTable<DeviceContext, HandleKind::Context>& LiveContexts()
{
    static auto* live = new HandleTable<DeviceContext, HandleKind::Context>;
    return *live;
}

// Larger bitmaps are refused as the device refuses them when memory runs out.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

Pen* MakeStockPen(PenStyle style, COLORREF color)
{
    auto* pen = new Pen;
    pen->style = style;
    pen->color = color;
    pen->stock = true;
    return pen;
}
Brush* MakeStockBrush(BrushStyle style, COLORREF color)
{
    auto* brush = new Brush;
    brush->style = style;
    brush->color = color;
    brush->stock = true;
    return brush;
}

struct StockObjects {
    Brush* white = MakeStockBrush(BrushStyle::Solid, RGB(255, 255, 255));
    Brush* lightGray = MakeStockBrush(BrushStyle::Solid, RGB(192, 192, 192));
    Brush* gray = MakeStockBrush(BrushStyle::Solid, RGB(128, 128, 128));
    Brush* darkGray = MakeStockBrush(BrushStyle::Solid, RGB(64, 64, 64));
    Brush* black = MakeStockBrush(BrushStyle::Solid, RGB(0, 0, 0));
    Brush* hollow = MakeStockBrush(BrushStyle::Null, 0);
    Pen* whitePen = MakeStockPen(PenStyle::Solid, RGB(255, 255, 255));
    Pen* blackPen = MakeStockPen(PenStyle::Solid, RGB(0, 0, 0));
    Pen* nullPen = MakeStockPen(PenStyle::Null, 0);
    Bitmap* defaultBitmap = [] {
        auto* bitmap = new Bitmap;
        bitmap->surface = Surface(1, 1, true);
        bitmap->stock = true;
        return bitmap;
    }();
};
StockObjects& Stock()
{
    static auto* stock = new StockObjects;
    return *stock;
}

Font* AsFont(Object* object) { return reinterpret_cast<Font*>(object); }
Object* FromFont(Font* font) { return reinterpret_cast<Object*>(font); }

DeviceContext* NewContext()
{
    auto* dc = new DeviceContext;
    dc->pen = Stock().blackPen;
    dc->brush = Stock().white;
    dc->font = AsFont(StockSystemFont());
    dc->handle = LiveContexts().Add(dc);
    return dc;
}

bool SelectedAnywhere(const Object* object)
{
    bool selected = false;
    LiveContexts().ForEach([&](const DeviceContext* dc) {
        selected = selected || dc->pen == object || dc->brush == object || FromFont(dc->font) == object ||
                   dc->bitmap == object;
    });
    return selected;
}

HBITMAP NewBitmap(int width, int height, bool monochrome)
{
    if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxPixels)
        return nullptr;
    return MakeBitmap(Surface(width, height, monochrome));
}

template <typename T>
T* Live(HGDIOBJ handle, ObjectKind kind)
{
    Object* object = ObjectOf(handle);
    return object && object->kind == kind ? static_cast<T*>(object) : nullptr;
}

} // namespace

void Object::RegisterObject(Object* object) { object->handle = LiveObjects().Add(object); }
void Object::UnregisterObject(Object* object) { LiveObjects().Remove(object->handle); }

Object* ObjectOf(HGDIOBJ handle) { return handle ? LiveObjects().Find(handle) : nullptr; }

std::size_t LiveObjectCount() { return LiveObjects().Count(); }
std::size_t LiveContextCount() { return LiveContexts().Count(); }

DeviceContext* ContextOf(HDC dc) { return dc ? LiveContexts().Find(dc) : nullptr; }

HBITMAP MakeBitmap(Surface surface)
{
    auto* bitmap = new Bitmap;
    bitmap->surface = std::move(surface);
    return static_cast<HBITMAP>(HandleOf(bitmap));
}

Surface* SurfaceOf(HBITMAP bitmap)
{
    auto* object = Live<Bitmap>(bitmap, ObjectKind::Bitmap);
    return object ? &object->surface : nullptr;
}

Surface* SurfaceOf(HDC dc)
{
    DeviceContext* context = ContextOf(dc);
    return context ? context->surface : nullptr;
}

HDC MakeSurfaceDC(Surface* surface)
{
    if (!surface)
        return nullptr;
    DeviceContext* dc = NewContext();
    dc->surface = surface;
    return static_cast<HDC>(dc->handle);
}

} // namespace gdi

using namespace gdi;

HDC CreateCompatibleDC(HDC dc)
{
    if (dc && !ContextOf(dc))
        return nullptr;
    DeviceContext* memory = NewContext();
    memory->defaultBitmap = Stock().defaultBitmap;
    memory->bitmap = memory->defaultBitmap;
    memory->surface = &memory->bitmap->surface;
    return static_cast<HDC>(memory->handle);
}

BOOL DeleteDC(HDC dc)
{
    DeviceContext* context = ContextOf(dc);
    if (!context)
        return FALSE;
    if (context->bitmap && !context->bitmap->stock)
        context->bitmap->selectedInto = nullptr;
    if (context->ownsSurface && !context->bitmap)
        delete context->surface;
    LiveContexts().Remove(context->handle);
    delete context;
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle)
{
    DeviceContext* context = ContextOf(dc);
    Object* object = ObjectOf(handle);
    if (!context || !object)
        return nullptr;
    switch (object->kind) {
    case ObjectKind::Pen: {
        Pen* previous = context->pen;
        context->pen = static_cast<Pen*>(object);
        return HandleOf(previous);
    }
    case ObjectKind::Brush: {
        Brush* previous = context->brush;
        context->brush = static_cast<Brush*>(object);
        return HandleOf(previous);
    }
    case ObjectKind::Font: {
        Font* previous = context->font;
        context->font = AsFont(object);
        return previous ? HandleOf(FromFont(previous)) : nullptr;
    }
    case ObjectKind::Bitmap: {
        // Only a memory DC takes a bitmap, and a bitmap sits in one DC at a time.
        auto* bitmap = static_cast<Bitmap*>(object);
        if (!context->defaultBitmap || (!bitmap->stock && bitmap->selectedInto && bitmap->selectedInto != context))
            return nullptr;
        Bitmap* previous = context->bitmap;
        if (previous && !previous->stock)
            previous->selectedInto = nullptr;
        context->bitmap = bitmap;
        if (!bitmap->stock)
            bitmap->selectedInto = context;
        context->surface = &bitmap->surface;
        return HandleOf(previous);
    }
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ handle)
{
    Object* object = ObjectOf(handle);
    if (!object)
        return FALSE;
    if (object->stock)
        return TRUE; // harmless, as on the device
    // The device refuses to delete an object that a DC still holds.
    if (SelectedAnywhere(object))
        return FALSE;
    delete object;
    return TRUE;
}

int GetObjectW(HGDIOBJ handle, int size, LPVOID out)
{
    Object* object = ObjectOf(handle);
    if (!object)
        return 0;
    if (object->kind == ObjectKind::Font)
        return GetFontObject(object, size, out);
    if (object->kind != ObjectKind::Bitmap)
        return 0; // pens and brushes: not needed by the editor
    if (!out)
        return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    const Surface& surface = static_cast<Bitmap*>(object)->surface;
    BITMAP info{};
    info.bmType = 0;
    info.bmWidth = surface.width;
    info.bmHeight = surface.height;
    info.bmPlanes = 1;
    info.bmBitsPixel = surface.monochrome ? 1 : 32;
    // Rows are padded to 16 bits.
    info.bmWidthBytes = surface.monochrome ? (surface.width + 15) / 16 * 2 : surface.width * 4;
    info.bmBits = nullptr;
    std::memcpy(out, &info, sizeof info);
    return sizeof(BITMAP);
}

HGDIOBJ GetStockObject(int index)
{
    StockObjects& stock = Stock();
    switch (index) {
    case WHITE_BRUSH:
        return HandleOf(stock.white);
    case LTGRAY_BRUSH:
        return HandleOf(stock.lightGray);
    case GRAY_BRUSH:
        return HandleOf(stock.gray);
    case DKGRAY_BRUSH:
        return HandleOf(stock.darkGray);
    case BLACK_BRUSH:
        return HandleOf(stock.black);
    case NULL_BRUSH:
        return HandleOf(stock.hollow);
    case WHITE_PEN:
        return HandleOf(stock.whitePen);
    case BLACK_PEN:
        return HandleOf(stock.blackPen);
    case NULL_PEN:
        return HandleOf(stock.nullPen);
    case SYSTEM_FONT:
        return HandleOf(StockSystemFont());
    default:
        return nullptr;
    }
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    DeviceContext* context = ContextOf(dc);
    if (!context)
        return nullptr;
    return NewBitmap(width, height, context->surface && context->surface->monochrome);
}

// Bits, when given, are rows top first: one bit per pixel, most significant bit leftmost, rows
// padded to 16 bits; or 32 bits per pixel as 0x00RRGGBB. Other depths are not needed.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32))
        return nullptr;
    HBITMAP handle = NewBitmap(width, height, bitsPerPixel == 1);
    if (!handle || !bits)
        return handle;
    Surface& surface = *SurfaceOf(handle);
    const auto* bytes = static_cast<const std::uint8_t*>(bits);
    if (bitsPerPixel == 1) {
        const int stride = (width + 15) / 16 * 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool one = (bytes[static_cast<std::size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1;
                surface.At(x, y) = one ? 0xFFFFFFFFu : kOpaque;
            }
    } else {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint32_t value;
                std::memcpy(&value, bytes + (static_cast<std::size_t>(y) * width + x) * 4, 4);
                surface.At(x, y) = kOpaque | (value & 0xFFFFFFu);
            }
    }
    return handle;
}

// Every pen draws one pixel wide; PS_SOLID, PS_DASH and PS_NULL are the styles the editor uses.
HPEN CreatePen(int style, int width, COLORREF color)
{
    if (width < 0)
        return nullptr;
    auto* pen = new Pen;
    switch (style) {
    case PS_SOLID:
        pen->style = PenStyle::Solid;
        break;
    case PS_DASH:
        pen->style = PenStyle::Dash;
        break;
    case PS_NULL:
        pen->style = PenStyle::Null;
        break;
    default:
        delete pen;
        return nullptr;
    }
    pen->width = 1;
    pen->color = color & 0xFFFFFFu;
    return static_cast<HPEN>(HandleOf(pen));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* brush = new Brush;
    brush->style = BrushStyle::Solid;
    brush->color = color & 0xFFFFFFu;
    return static_cast<HBRUSH>(HandleOf(brush));
}

// The brush keeps its own copy of the pattern, so the bitmap may be deleted afterwards.
HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    Surface* pattern = SurfaceOf(bitmap);
    if (!pattern)
        return nullptr;
    auto* brush = new Brush;
    brush->style = BrushStyle::Pattern;
    brush->pattern = *pattern;
    return static_cast<HBRUSH>(HandleOf(brush));
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous)
{
    DeviceContext* context = ContextOf(dc);
    if (!context)
        return FALSE;
    if (previous)
        *previous = context->brushOrigin;
    context->brushOrigin = POINT{x, y};
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    DeviceContext* context = ContextOf(dc);
    if (!context)
        return CLR_INVALID;
    const COLORREF previous = context->textColor;
    context->textColor = color & 0xFFFFFFu;
    return previous;
}

COLORREF GetTextColor(HDC dc)
{
    DeviceContext* context = ContextOf(dc);
    return context ? context->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    DeviceContext* context = ContextOf(dc);
    if (!context)
        return CLR_INVALID;
    const COLORREF previous = context->bkColor;
    context->bkColor = color & 0xFFFFFFu;
    return previous;
}

COLORREF GetBkColor(HDC dc)
{
    DeviceContext* context = ContextOf(dc);
    return context ? context->bkColor : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode)
{
    DeviceContext* context = ContextOf(dc);
    if (!context || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int previous = context->bkMode;
    context->bkMode = mode;
    return previous;
}

int GetBkMode(HDC dc)
{
    DeviceContext* context = ContextOf(dc);
    return context ? context->bkMode : 0;
}

// A DC has no clip region of its own: what it can show is its surface.
int GetClipBox(HDC dc, LPRECT rect)
{
    DeviceContext* context = ContextOf(dc);
    if (!context || !context->surface || !rect)
        return ERROR;
    *rect = RECT{0, 0, context->surface->width, context->surface->height};
    return IsRectEmpty(rect) ? NULLREGION : SIMPLEREGION;
}
