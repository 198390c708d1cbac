// Inside the drawing layer: the objects behind HDC, HBITMAP, HPEN, HBRUSH and HFONT.
// Editor code never includes this; other parts of the platform layer (image loading, windows)
// do, to hand pixels in and out.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wintypes.h"

struct LOGFONTW;

namespace gdi {

// One pixel is 0xFFRRGGBB (the layout of a 32-bit RGB image, alpha byte always FF).
// A monochrome surface holds only 0xFF000000 (bit 0) and 0xFFFFFFFF (bit 1).
inline constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t PixelFromColor(COLORREF c)
{
    return kOpaque | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr COLORREF ColorFromPixel(std::uint32_t p)
{
    return RGB(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
}

struct Surface {
    int width = 0;
    int height = 0;
    bool monochrome = false;
    std::vector<std::uint32_t> pixels; // row-major, width * height, top row first

    Surface() = default;
    Surface(int w, int h, bool mono = false, std::uint32_t fill = kOpaque)
        : width(w), height(h), monochrome(mono), pixels(static_cast<std::size_t>(w > 0 && h > 0 ? w * h : 0), fill)
    {
    }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

enum class ObjectKind { Bitmap, Pen, Brush, Font };

// Every HGDIOBJ, HBITMAP, HPEN, HBRUSH and HFONT is an entry of the table of objects (see
// handle_table.h), taken when the object is made and given up when it is destroyed: a stale or
// foreign handle is refused with the device's failure value instead of being followed, and
// never names a later object. HandleOf and ObjectOf turn one into the other.
struct Object {
    explicit Object(ObjectKind k) : kind(k) { RegisterObject(this); }
    virtual ~Object() { UnregisterObject(this); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ObjectKind kind;
    bool stock = false;     // stock objects are never deleted
    void* handle = nullptr; // its entry in the table of objects

    static void RegisterObject(Object* object);
    static void UnregisterObject(Object* object);
};
// The live object behind a handle, or null.
Object* ObjectOf(HGDIOBJ handle);
inline HGDIOBJ HandleOf(Object* object) { return object ? object->handle : nullptr; }
// How many objects and device contexts are alive (stock objects included), for leak checks.
std::size_t LiveObjectCount();
std::size_t LiveContextCount();

struct Bitmap : Object {
    Bitmap() : Object(ObjectKind::Bitmap) {}
    Surface surface;
    struct DeviceContext* selectedInto = nullptr; // a bitmap is selected into one DC at a time
};

enum class PenStyle { Solid, Dash, Null };

struct Pen : Object {
    Pen() : Object(ObjectKind::Pen) {}
    PenStyle style = PenStyle::Solid;
    int width = 1; // every pen draws one pixel wide
    COLORREF color = 0;
};

enum class BrushStyle { Solid, Null, Pattern };

struct Brush : Object {
    Brush() : Object(ObjectKind::Brush) {}
    BrushStyle style = BrushStyle::Solid;
    COLORREF color = 0;
    Surface pattern; // a copy of the pattern bitmap, repeated from the DC's brush origin
};

// Defined with the text code, deriving from Object alone (so a Font* and its Object* are one
// address); its kind is ObjectKind::Font.
struct Font;

// Supplied by the text code: the stock system font, and GetObjectW of a font (a LOGFONTW).
Object* StockSystemFont();
int GetFontObject(Object* font, int size, void* out);

// The state of one device context. Text code reads surface, font, textColor, bkMode, bkColor.
struct DeviceContext {
    void* handle = nullptr;          // its entry in the table of device contexts
    Surface* surface = nullptr;      // what the DC draws on: its selected bitmap's, or a window's
    Bitmap* bitmap = nullptr;        // the selected bitmap of a memory DC, null for a surface DC
    Bitmap* defaultBitmap = nullptr; // the 1x1 monochrome bitmap a new memory DC starts with
    bool ownsSurface = false;
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    COLORREF textColor = 0;      // black
    int bkMode = 2;              // OPAQUE
    COLORREF bkColor = 0xFFFFFF; // white
    POINT brushOrigin{0, 0};
    POINT position{0, 0}; // current position of MoveToEx / LineTo
};
// The live device context behind a handle, or null.
DeviceContext* ContextOf(HDC dc);

// Makes a bitmap object that owns the pixels; the caller owns the handle (DeleteObject frees it).
HBITMAP MakeBitmap(Surface surface);
// The surface a bitmap handle or a device context draws on; null for a bad handle.
Surface* SurfaceOf(HBITMAP bitmap);
Surface* SurfaceOf(HDC dc);

// A device context that draws on a surface owned by someone else (a window's backing store).
// DeleteDC of it leaves the surface alone.
HDC MakeSurfaceDC(Surface* surface);

// Writes a surface as a PNG file (host path); answers false when it cannot be written.
bool SavePng(const Surface& surface, const char* hostPath);
// The same PNG as bytes in memory; empty when it cannot be encoded.
std::vector<std::uint8_t> EncodePng(const Surface& surface);

} // namespace gdi
