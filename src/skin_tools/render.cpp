/*
 * Draws a skin's items into pictures without a real device: one item, the whole stack, the stack
 * over several sets of figures, or a captioned sheet of typical states. Each renderer saves the
 * process-wide drawing state, applies the simulated figures, creates the items, measures them,
 * checks the size and only then paints on a memory surface. That order matters, since the screen
 * scale and the simulated device are shared by the whole process. Sizes are kept in screen pixels
 * until Enlarge multiplies them by the zoom of the small screen. A picture that would be too large
 * comes back as an error text instead of a surface.
 */
#include "skin_tools/render.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>

#include "backlight/brightness.h"
#include "items/vantel_item.h"
#include "platform/crt/wide.h"
#include "platform/device/desktop_states.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/kernel/power.h"
#include "skin/vantel_skin.h"

namespace tools {

namespace {

// The memory, store and card figures are given in kilobytes, while the simulated device takes them
// multiplied by this.
constexpr std::uint64_t kKilobyte = 1024;

// A picture side that fits: positive and within the limit once enlarged.
bool SideFits(std::int64_t side, int zoom) { return side > 0 && side * zoom <= kMaxPictureSide; }

// Sizes are reported after enlarging, as they are compared with the limit: 3000 x 200 at zoom 2 is
// named as 6000 x 400.
std::string TooLarge(std::int64_t width, std::int64_t height, int zoom)
{
    return "the picture would be " + std::to_string(width * zoom) + " x " + std::to_string(height * zoom) +
           " pixels, beyond the limit of " + std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide) +
           ": some part of the skin lies far from its item (garbwise-check "
           "lists the parts outside their item)";
}

// Paints on a fresh memory surface of the background colour, with the pen and brush the preview
// has selected while it draws an item: the white stock pen (the slider's outline uses it) and the
// light grey stock brush.
gdi::Surface Paint(int width, int height, COLORREF background, const std::function<void(HDC)>& paint)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    HBRUSH fill = CreateSolidBrush(background);
    FillRect(dc, &all, fill);
    // The brush was only passed to FillRect and never selected, so it can go at once.
    DeleteObject(fill);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    paint(dc);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    gdi::Surface picture;
    // The bitmap has to leave the device context before it is deleted, as GDI does not delete a
    // selected bitmap.
    SelectObject(dc, oldBitmap);
    // Taken from the bitmap, which goes right after: a picture can take hundreds of megabytes.
    if (gdi::Surface* drawn = gdi::SurfaceOf(bitmap)) {
        picture = std::move(*drawn);
        *drawn = gdi::Surface();
    }
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

// Bounds of an item at origin (0, 0): its extent from the origin.
RECT OriginBounds(CVantelItem* item)
{
    // With the origin at zero, right and bottom are the item's extent in pixels. The item stays at
    // that origin afterwards, so whoever draws it elsewhere sets the origin again.
    item->SetOrigin(0, 0);
    return item->GetBounds();
}

// The process-wide state that drawing a skin changes, the screen profile and the simulated
// device's figures, put back as it was when the drawing is done: a picture does not depend on
// what was drawn before it, and the caller finds its own state again.
class ScopedDrawingState {
public:
    // Must be the first local of a renderer: locals are destroyed in reverse order, so the items
    // go before the state they were made under is put back.
    ScopedDrawingState() : scale_(gdi::ScreenScale()) {}
    ~ScopedDrawingState() { gdi::SetScreenScale(scale_); }
    ScopedDrawingState(const ScopedDrawingState&) = delete;
    ScopedDrawingState& operator=(const ScopedDrawingState&) = delete;

private:
    // The pictures must not depend on the machine: no device profile of the environment,
    // not even for the first look at the device here.
    struct NoProfile {
        // Members are initialised in the order of their declaration, so this runs before device_
        // takes its snapshot. Moving it below device_ would let the first look at the device see
        // the profile.
        NoProfile() { unsetenv("GARBWISE_DEVICE_PROFILE"); }
    } noProfile_;
    device::DeviceSnapshot device_;
    int scale_;
};

// Weighted brightness in thousandths; the weights add up to 1000, so the limit is mid-grey 128.
// Pure blue gives 255 * 114 = 29070 and is dark, pure green gives 255 * 587 = 149685 and is light,
// and grey 128 is just light.
bool IsDark(COLORREF color)
{
    return GetRValue(color) * 299 + GetGValue(color) * 587 + GetBValue(color) * 114 < 128 * 1000;
}

} // namespace

// Width and zoom belong together: 240 * 2 and 480 * 1 both give a picture 480 pixels wide.
int TodayWidth(Screen screen) { return screen == Screen::Qvga ? 240 : 480; }
int PixelZoom(Screen screen) { return screen == Screen::Qvga ? 2 : 1; }

const std::vector<ItemKindName>& ItemKinds()
{
    // The order here is also the order in which SkinItems creates its items, and so the order from
    // top to bottom in a stack.
    static const std::vector<ItemKindName> kinds = {
        {ITEM_BATTERY, "battery", "battery"},  {ITEM_MEMORY, "memory", "program memory"},
        {ITEM_STORE, "store", "store memory"}, {ITEM_BRIGHTNESS, "brightness", "brightness"},
        {ITEM_CARD, "card", "storage card"},   {ITEM_STORAGE, "storage", "storage"},
    };
    return kinds;
}

// Only the short name is compared, exactly and with case; the longer one is not accepted. An
// unknown name gives -1.
int ItemKindFromName(const std::string& name)
{
    for (const ItemKindName& kind : ItemKinds())
        if (name == kind.name)
            return kind.kind;
    return -1;
}

void ApplyFigures(const DeviceFigures& figures)
{
    // The pictures must not depend on the machine: no device profile of the environment.
    unsetenv("GARBWISE_DEVICE_PROFILE");
    // The reset comes first because the code below sets the charging flag but never clears it;
    // without the reset, a charging state would carry over into the next set of figures.
    kernel::SimulatedDevice& device = kernel::Device();
    device.Reset();
    // Clamped to what a BYTE holds, since the cast alone would wrap 300 to 44. Values from 101 to
    // 255 pass through unchanged.
    device.SetBatteryPercent(static_cast<BYTE>(std::clamp(figures.batteryPercent, 0, 255)));
    if (figures.charging)
        device.SetBatteryFlag(BATTERY_FLAG_CHARGING);
    // Charging implies external power, so figures that set only charging still put the device on
    // the line.
    device.SetAcLineStatus(figures.externalPower || figures.charging ? AC_LINE_ONLINE : AC_LINE_OFFLINE);
    device.SetMemory(kernel::SimulatedAmount{figures.memoryTotal * kKilobyte, figures.memoryFree * kKilobyte});
    device.SetStore(kernel::SimulatedAmount{figures.storeTotal * kKilobyte, figures.storeFree * kKilobyte});
    device.SetCard(kCardPath, kernel::SimulatedCard{true, figures.cardTotal * kKilobyte, figures.cardFree * kKilobyte});
    // The registry controller probes "BrightNess" and "ACBrightNess" first.
    device.SetBacklightValue(u"BrightNess", figures.backlight);
    // Both values get the same level, so the figure holds whichever of the two the controller
    // reads.
    device.SetBacklightValue(u"ACBrightNess", figures.backlight);
    device.SetBacklightValue(u"MAXBrightness", figures.backlightMax);
}

struct SkinItems::State {
    // The registry controller, not CreateBacklightController: a vendor library beside the
    // program would answer its own levels instead of the simulated ones.
    std::unique_ptr<IBrightness> controller;
    // Owned here and deleted by ~SkinItems. An entry may be null, so each user of the list checks
    // for it.
    std::vector<CVantelItem*> items;
};

// Call ApplyFigures first, so that the items are created under the figures they should show. The
// screen scale is set here before the first item is made, and it is not put back: that is left to
// the caller's ScopedDrawingState.
SkinItems::SkinItems(CVantelSkin* skin, Screen screen) : state_(std::make_unique<State>())
{
    gdi::SetScreenScale(screen == Screen::Qvga ? 1 : 2);
    state_->controller = std::make_unique<CStandartBrightness>();
    for (const ItemKindName& kind : ItemKinds()) {
        ItemDescriptor descriptor;
        descriptor.kind = kind.kind;
        if (kind.kind == ITEM_CARD || kind.kind == ITEM_STORAGE)
            StringCchCopyW(descriptor.cardPath, MAX_PATH, kCardPath);
        // One entry is added per kind, null or not, so the indexes match those of ItemKinds(). The
        // item gets a bare pointer to the controller, which therefore has to outlive it.
        state_->items.push_back(CreateItem(skin, descriptor, state_->controller.get()));
    }
}

SkinItems::~SkinItems()
{
    // The items are deleted in the body, before state_ and the controller inside it are destroyed.
    for (CVantelItem* item : state_->items)
        delete item;
}

int SkinItems::Count() const { return static_cast<int>(state_->items.size()); }
// at() throws for an index out of range; a negative one becomes a huge number through the cast and
// throws as well.
CVantelItem* SkinItems::At(int index) const { return state_->items.at(static_cast<std::size_t>(index)); }

CVantelItem* SkinItems::OfKind(int kind) const
{
    // Goes by the kind the item itself reports, not by its place in the list.
    for (CVantelItem* item : state_->items)
        if (item && item->GetKind() == kind)
            return item;
    return nullptr;
}

Picture RenderItem(CVantelSkin* skin, int kind, const RenderRequest& request)
{
    const ScopedDrawingState restore;
    ApplyFigures(request.figures);
    SkinItems items(skin, request.screen);
    CVantelItem* item = items.OfKind(kind);
    if (!item)
        return {{}, "the skin has no item of that kind"};
    const RECT bounds = OriginBounds(item);
    // Only the reach to the right of and below the origin counts; an item without any still gets a
    // picture of one pixel a side. The sums are in 64 bits, so a part placed very far away fails
    // the size check instead of overflowing.
    const std::int64_t width = std::max<std::int64_t>(1, bounds.right);
    const std::int64_t height = std::max<std::int64_t>(1, bounds.bottom);
    const int zoom = PixelZoom(request.screen);
    if (!SideFits(width, zoom) || !SideFits(height, zoom))
        return {{}, TooLarge(width, height, zoom)};
    // Drawn where OriginBounds left the item, at (0, 0).
    gdi::Surface surface =
        Paint(static_cast<int>(width), static_cast<int>(height), request.background, [&](HDC dc) { item->Draw(dc); });
    return {Enlarge(std::move(surface), zoom), ""};
}

// Stacks the items downwards, each in a cell of its height plus the top and bottom margins. With
// margins 2 and 3 and items 20 and 30 high, the cells start at 0 and 25 and the height is 60. The
// layout points to the items without owning them, so it is of use only while the SkinItems lives.
StackLayout LayOutStack(const SkinItems& items, const RECT& margin, Screen screen)
{
    StackLayout layout;
    layout.width = TodayWidth(screen);
    for (int i = 0; i < items.Count(); ++i) {
        CVantelItem* item = items.At(i);
        if (!item)
            continue;
        const RECT bounds = OriginBounds(item);
        // Stores the top of the cell, not of the item; the drawing code adds margin.top itself.
        layout.cells.push_back({item, layout.height});
        const std::int64_t itemHeight = std::max<std::int64_t>(0, bounds.bottom);
        // Negative margins may shrink a cell to nothing but not below, so no cell starts above the
        // one before it.
        layout.height += std::max<std::int64_t>(0, std::int64_t{margin.top} + itemHeight + margin.bottom);
        // The width starts at that of the screen and only grows, when an item with its side
        // margins is wider.
        layout.width = std::max<std::int64_t>(layout.width, std::int64_t{margin.left} +
                                                                std::max<LONG>(0, bounds.right) + margin.right);
    }
    layout.height = std::max<std::int64_t>(1, layout.height);
    const int zoom = PixelZoom(screen);
    layout.fits = SideFits(layout.width, zoom) && SideFits(layout.height, zoom);
    return layout;
}

// Measures by the same steps as RenderStack, so both agree on size and on whether it fits. Width
// and height are those before enlarging.
StackLayout MeasureStack(CVantelSkin* skin, const RenderRequest& request)
{
    const ScopedDrawingState restore;
    ApplyFigures(request.figures);
    SkinItems items(skin, request.screen);
    StackLayout layout = LayOutStack(items, skin->margin, request.screen);
    layout.cells.clear(); // the items go with this call
    return layout;
}

Picture RenderStack(CVantelSkin* skin, const RenderRequest& request)
{
    const ScopedDrawingState restore;
    ApplyFigures(request.figures);
    SkinItems items(skin, request.screen);
    const RECT margin = skin->margin;
    const StackLayout layout = LayOutStack(items, margin, request.screen);
    const std::int64_t width = layout.width;
    const std::int64_t height = layout.height;
    const int zoom = PixelZoom(request.screen);
    if (!layout.fits)
        return {{}, TooLarge(width, height, zoom)};
    // The items were measured at the origin, so each is moved to its cell just before it is drawn.
    // The margins shift the item within its cell, for which LayOutStack has left the room.
    gdi::Surface surface = Paint(static_cast<int>(width), static_cast<int>(height), request.background, [&](HDC dc) {
        for (const StackLayout::Cell& cell : layout.cells) {
            cell.item->SetOrigin(margin.left, static_cast<int>(cell.top + margin.top));
            cell.item->Draw(dc);
        }
    });
    return {Enlarge(std::move(surface), zoom), ""};
}

// Draws one picture per set of figures with the same items throughout. The figures inside request
// are not used. An empty list gives no pictures, and a stack that is too large gives a single
// entry holding the error, whatever the number of figures.
std::vector<Picture> RenderStackSequence(CVantelSkin* skin, const RenderRequest& request,
                                         const std::vector<DeviceFigures>& figures)
{
    std::vector<Picture> pictures;
    if (figures.empty())
        return pictures;
    const ScopedDrawingState restore;
    ApplyFigures(figures.front());
    SkinItems items(skin, request.screen);
    const RECT margin = skin->margin;
    // Measured once, under the first set of figures, so all pictures of the sequence have the same
    // size.
    const StackLayout layout = LayOutStack(items, margin, request.screen);
    const int zoom = PixelZoom(request.screen);
    if (!layout.fits) {
        pictures.push_back({{}, TooLarge(layout.width, layout.height, zoom)});
        return pictures;
    }
    for (const DeviceFigures& f : figures) {
        ApplyFigures(f);
        gdi::Surface surface =
            Paint(static_cast<int>(layout.width), static_cast<int>(layout.height), request.background, [&](HDC dc) {
                for (const StackLayout::Cell& cell : layout.cells) {
                    cell.item->SetOrigin(margin.left, static_cast<int>(cell.top + margin.top));
                    cell.item->Draw(dc);
                }
            });
        pictures.push_back({Enlarge(std::move(surface), zoom), ""});
    }
    return pictures;
}

// Works in two passes. The first creates the items of each state just to measure its cell; the
// second creates them anew under the same figures and paints. All cells have to be measured before
// the surface can be made.
Picture RenderSheet(CVantelSkin* skin, const RenderRequest& request)
{
    const ScopedDrawingState restore;
    struct State {
        std::string caption;
        int kind;
        DeviceFigures figures;
    };
    const DeviceFigures base = request.figures;
    // Battery, brightness, memory with store, and card with storage, from left to right.
    std::vector<std::vector<State>> columns(4);
    for (int percent : device::kStateBatteryPercents) {
        DeviceFigures figures = base;
        figures.batteryPercent = percent;
        // Switched off even if the request has it on, so that these rows differ from the charging
        // row added after them.
        figures.charging = false;
        columns[0].push_back({"battery " + std::to_string(percent) + "%", ITEM_BATTERY, figures});
    }
    DeviceFigures charging = base;
    charging.charging = true;
    columns[0].push_back({"battery " + std::to_string(base.batteryPercent) + "%, charging", ITEM_BATTERY, charging});
    const char* const levelNames[] = {"", " (half)", " (maximum)"};
    for (int i = 0; i < 3; ++i) {
        DeviceFigures figures = base;
        // The index i picks both the level and the words after it in the caption, so levelNames
        // has to follow the order of BrightnessOfState.
        figures.backlight = device::BrightnessOfState(i, base.backlightMax);
        columns[1].push_back(
            {"brightness " + std::to_string(figures.backlight) + levelNames[i], ITEM_BRIGHTNESS, figures});
    }
    // Memory and storage at low, middle and high use of the request's totals.
    const struct {
        int kind;
        const char* name;
        std::size_t column;
    } amounts[] = {
        {ITEM_MEMORY, "memory", 2}, {ITEM_STORE, "store", 2}, {ITEM_CARD, "card", 3}, {ITEM_STORAGE, "storage", 3}};
    for (const auto& amount : amounts) {
        for (int use : device::kStateUsePercents) {
            // Free memory, store and card are all set to the same use; the kind stored with the
            // state decides which of them the cell shows.
            DeviceFigures figures = base;
            figures.memoryFree = device::FreeAtUse(base.memoryTotal, use);
            figures.storeFree = device::FreeAtUse(base.storeTotal, use);
            figures.cardFree = device::FreeAtUse(base.cardTotal, use);
            columns[amount.column].push_back(
                {std::string(amount.name) + " " + std::to_string(use) + "% used", amount.kind, figures});
        }
    }

    // Each cell: a caption line, the item below it at its origin, padding around both.
    constexpr int kPad = 4;
    constexpr int kCaption = 16;
    struct Placed {
        const State* state;
        std::int64_t x, y, width, height;
        std::int64_t shift; // the item's origin lies this far right of the padding: room for a knob
    };
    // Each cell points into columns, which must not change from here on: a vector that grows would
    // move its states and leave these pointers dangling.
    std::vector<Placed> placed;
    std::int64_t x = 0;
    std::int64_t pictureHeight = 1;
    // Set here already, because the caption font is made before the first SkinItems would set the
    // scale.
    gdi::SetScreenScale(request.screen == Screen::Qvga ? 1 : 2);
    HFONT captionFont = CreateItemFont(RECT{0, 0, 0, kCaption - 2}, false);
    for (const std::vector<State>& column : columns) {
        std::int64_t columnWidth = 0;
        std::int64_t y = 0;
        std::vector<Placed> cells;
        for (const State& state : column) {
            ApplyFigures(state.figures);
            SkinItems items(skin, request.screen);
            CVantelItem* item = items.OfKind(state.kind);
            // The cell holds what the item paints: the slider's knob reaches beyond its bar.
            RECT reach{0, 0, 0, 0};
            if (item) {
                item->SetOrigin(0, 0);
                reach = item->GetPaintBounds();
            }
            // What the item paints left of its origin, as a positive distance. For a reach from -6
            // to 100 the shift is 6 and the cell is 6 + 100 + 8 = 114 wide.
            const std::int64_t shift = std::max<std::int64_t>(0, -static_cast<std::int64_t>(reach.left));
            std::int64_t width = std::max<std::int64_t>(96, shift + reach.right) + 2 * kPad;
            // Caption, item, padding above and below, and one pixel row for the rule at the
            // bottom: an item 20 high gives 16 + 20 + 8 + 1 = 45.
            std::int64_t height = kCaption + std::max<std::int64_t>(0, reach.bottom) + 2 * kPad + 1;
            columnWidth = std::max(columnWidth, width);
            // The width stays 0 until the whole column is measured; the loop below gives all its
            // cells that of the widest.
            cells.push_back({&state, x, y, 0, height, shift});
            y += height;
        }
        for (Placed& cell : cells) {
            cell.width = columnWidth;
            placed.push_back(cell);
        }
        // The extra pixel holds the upright rule right of the column: a column of the least width,
        // 104, puts the next one at 105.
        x += columnWidth + 1;
        pictureHeight = std::max(pictureHeight, y);
    }
    const int zoom = PixelZoom(request.screen);
    // Tested before any surface is made. This way out has to delete the caption font too.
    if (!SideFits(x, zoom) || !SideFits(pictureHeight, zoom)) {
        DeleteObject(captionFont);
        return {{}, TooLarge(x, pictureHeight, zoom)};
    }
    const COLORREF ink = IsDark(request.background) ? RGB(255, 255, 255) : RGB(0, 0, 0);
    const COLORREF rule = IsDark(request.background) ? RGB(96, 96, 96) : RGB(208, 208, 208);
    gdi::Surface surface = Paint(static_cast<int>(x), static_cast<int>(pictureHeight), request.background, [&](HDC dc) {
        HBRUSH ruleBrush = CreateSolidBrush(rule);
        for (const Placed& cell : placed) {
            // Figures are those of this cell: a fresh set of items, as a fresh preview has.
            ApplyFigures(cell.state->figures);
            SkinItems items(skin, request.screen);
            CVantelItem* item = items.OfKind(cell.state->kind);
            // A kind the skin has no item for leaves its cell blank, without caption or rules,
            // though its place stays reserved.
            if (!item)
                continue;
            const int left = static_cast<int>(cell.x);
            const int top = static_cast<int>(cell.y);
            HGDIOBJ oldFont = SelectObject(dc, captionFont);
            SetTextColor(dc, ink);
            SetBkMode(dc, TRANSPARENT);
            const std::u16string caption = wide::FromUtf8(cell.state->caption);
            RECT captionRect{left + kPad, top + kPad, left + static_cast<int>(cell.width) - kPad,
                             top + kPad + kCaption};
            DrawTextW(dc, reinterpret_cast<const WCHAR*>(caption.c_str()), -1, &captionRect,
                      DT_SINGLELINE | DT_VCENTER);
            // The caption font is taken out before the item draws, so the item does not start with
            // it, and it is no longer selected when it is deleted at the end.
            SelectObject(dc, oldFont);
            // The same shift as in measuring puts the leftmost painted pixel at the padding
            // instead of in the column before.
            item->SetOrigin(static_cast<int>(left + kPad + cell.shift), top + kPad + kCaption);
            item->Draw(dc);
            // Covers the last pixel row of the cell, the one added to its height: for a cell at 0
            // and 45 high that is row 44.
            RECT below{left, top + static_cast<int>(cell.height) - 1, left + static_cast<int>(cell.width),
                       top + static_cast<int>(cell.height)};
            FillRect(dc, &below, ruleBrush);
            RECT right{left + static_cast<int>(cell.width), top, left + static_cast<int>(cell.width) + 1,
                       top + static_cast<int>(cell.height)};
            FillRect(dc, &right, ruleBrush);
        }
        DeleteObject(ruleBrush);
    });
    DeleteObject(captionFont);
    return {Enlarge(std::move(surface), zoom), ""};
}

// Gives callers outside this file the bare painting step. It sets neither figures nor screen
// scale, checks no size limit and does not enlarge.
gdi::Surface PaintPicture(int width, int height, COLORREF background, const std::function<void(HDC)>& paint)
{
    return Paint(width, height, background, paint);
}

gdi::Surface Enlarge(gdi::Surface surface, int zoom)
{
    // A zoom of 1 or less hands the same surface back, so nothing is copied pixel by pixel for the
    // large screen.
    if (zoom <= 1)
        return surface;
    gdi::Surface out(surface.width * zoom, surface.height * zoom);
    // Each source pixel becomes a block of zoom x zoom equal ones, which keeps edges sharp: at
    // zoom 2 the pixel (5, 3) is taken from (2, 1).
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.At(x, y) = surface.At(x / zoom, y / zoom);
    return out;
}

std::string WritePicture(const gdi::Surface& surface, const std::string& hostPath)
{
    // The file layer's atomic replace: a full disk, a read-only or special target, a dangling
    // link each fail with their reason and leave the old file.
    if (!gdi::SavePng(surface, hostPath.c_str()))
        return "cannot write " + hostPath + ": " + kernel::DescribeError(GetLastError());
    return "";
}

} // namespace tools
