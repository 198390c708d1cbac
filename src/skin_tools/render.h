// Headless drawing of a skin's items, exactly as the editor's preview draws them: the same items
// (CreateItem), the same raster, CVantelItem::Draw with the white stock pen and the light grey
// stock brush selected, on a memory surface. The device figures come from the simulated device,
// set from fixed defaults and the caller's options, never from the host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/wintypes.h"

class CVantelItem;
class CVantelSkin;

namespace tools {

// What the simulated device reports while drawing. Sizes in KB (1024 bytes).
struct DeviceFigures {
    int batteryPercent = 80; // 0..255; 255 is the device's "no figure" (drawn as 100 %)
    bool charging = false;   // battery flag 8 (charging); implies external power
    bool externalPower = false;
    std::uint32_t backlight = 10;    // level for battery and external power alike
    std::uint32_t backlightMax = 20; // "MAXBrightness"
    std::uint64_t memoryFree = 30720;
    std::uint64_t memoryTotal = 65536;
    std::uint64_t storeFree = 98304;
    std::uint64_t storeTotal = 131072;
    std::uint64_t cardFree = 1536000;
    std::uint64_t cardTotal = 2097152;
};

// The card folder that the renderer gives the storage card and storage items (the editor itself
// passes an empty path, so its storage items show an empty bar).
inline constexpr char16_t kCardPath[] = u"\\Storage Card";

// Screen profiles. VGA draws one picture pixel per device pixel. QVGA draws with the QVGA
// profile (its system font) and shows each device pixel as a 2 x 2 block, as the editor shows a
// QVGA screen, so both pictures have the size the skin has on its device's screen.
enum class Screen { Vga, Qvga };
int TodayWidth(Screen screen); // device pixels: 480 for VGA, 240 for QVGA
int PixelZoom(Screen screen);  // picture pixels per device pixel: 1 or 2

// Item kinds in the editor's item list order, with their names on the command line.
struct ItemKindName {
    int kind;
    const char* name;
    const char* caption;
};
const std::vector<ItemKindName>& ItemKinds();
// -1 for an unknown name.
int ItemKindFromName(const std::string& name);

// Largest picture side, in picture pixels; a skin whose parts lie further out is refused.
inline constexpr int kMaxPictureSide = 8192;

// Sets the simulated device to exactly these figures (everything else: the defaults above).
void ApplyFigures(const DeviceFigures& figures);

// A skin's six items made as the editor makes them, with a backlight controller of the
// simulated registry key. Made after ApplyFigures, since items read their figures when made.
class SkinItems {
public:
    SkinItems(CVantelSkin* skin, Screen screen);
    ~SkinItems();
    SkinItems(const SkinItems&) = delete;
    SkinItems& operator=(const SkinItems&) = delete;

    // In list order: battery, program memory, store memory, brightness, storage card, storage.
    int Count() const;
    CVantelItem* At(int index) const;
    CVantelItem* OfKind(int kind) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Results of the drawing calls: a picture, or an error message for the user.
struct Picture {
    gdi::Surface surface;
    std::string error; // empty when the picture was drawn
};

struct RenderRequest {
    Screen screen = Screen::Vga;
    COLORREF background = 0xFFFFFF; // the Today screen's white
    DeviceFigures figures;
};

// One item alone, its origin at (0, 0), the picture reaching to the bottom-right corner of its
// bounds (at least 1 x 1).
Picture RenderItem(CVantelSkin* skin, int kind, const RenderRequest& request);
// The six items stacked in list order. Each item takes a cell: margin.top rows, the item from its
// origin down to the bottom of its bounds, margin.bottom rows; its origin lies margin.left to the
// right of the cell's left edge. The picture is as wide as the Today screen, or as the widest
// item with both side margins when that is wider. Parts above or left of an item's origin reach
// into the cell above or are cut at the picture's edge, as on the device.
Picture RenderStack(CVantelSkin* skin, const RenderRequest& request);
// Where RenderStack puts each item, and the picture's size in device pixels; fits is false when
// the picture would be beyond kMaxPictureSide on a side (RenderStack then refuses the skin).
struct StackLayout {
    struct Cell {
        CVantelItem* item;
        std::int64_t top;
    };
    std::vector<Cell> cells;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool fits = false;
};
StackLayout LayOutStack(const SkinItems& items, const RECT& margin, Screen screen);
// The stack drawn once per entry of figures, with the same items throughout, the figures set
// before each picture: a charging battery's animation advances once per picture, as it does once
// per paint on the device. Every picture has the size of the first; empty with an error when the
// stack does not fit.
std::vector<Picture> RenderStackSequence(CVantelSkin* skin, const RenderRequest& request,
                                         const std::vector<DeviceFigures>& figures);
// The layout RenderStack would draw, under the request's figures and screen, without drawing.
StackLayout MeasureStack(CVantelSkin* skin, const RenderRequest& request);
// A table of device states in one picture, each cell captioned: the battery at 5, 15, 30, 60 and
// 100 % and charging; the brightness slider at 0, half and the maximum; the program memory,
// store memory, storage card and storage items at 10, 50 and 90 % of their totals in use.
Picture RenderSheet(CVantelSkin* skin, const RenderRequest& request);

// Writes the picture as PNG through a temporary file beside the target, so a failed write leaves
// an existing file as it was. Answers an error message, or "" when written.
std::string WritePicture(const gdi::Surface& surface, const std::string& hostPath);

// Paints on a fresh memory surface of the background colour, with the pen and brush the preview
// has selected while it draws an item.
gdi::Surface PaintPicture(int width, int height, COLORREF background, const std::function<void(HDC)>& paint);

// Doubles (or more) every pixel: nearest-neighbour enlargement.
gdi::Surface Enlarge(gdi::Surface surface, int zoom);

} // namespace tools
