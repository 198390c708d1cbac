// garbwise-render run as a user runs it, its pictures compared pixel for pixel with the items'
// own drawing: CreateItem and CVantelItem::Draw on a memory surface, the white stock pen and the
// light grey stock brush selected as the preview selects them, figures set on the simulated
// device directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backlight/brightness.h"
#include "skin_tools/render.h"
#include "items/vantel_item.h"
#include "platform/com/com.h"
#include "platform/crt/wide.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/device.h"
#include "platform/kernel/power.h"
#include "skin/vantel_skin.h"
#include "support/reference_image.h"
#include "support/test_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using testsupport::InputPath;
using testsupport::ScratchDir;

namespace {

const std::string kRender = GARBWISE_RENDER_PROGRAM;

// The device figures behind one picture. Battery, backlight and the free amounts differ from the
// renderer's own defaults in Defaults(), so a renderer that ignored those options would draw
// something else and fail the comparison.
struct Figures {
    int battery = 45;
    bool charging = false;
    bool ac = false;
    DWORD backlight = 7;
    DWORD backlightMax = 20;
    // All amounts are in KB, as the options take them; SetDevice turns them into bytes. 16384 of
    // 65536 is 16 MB free of 64 MB.
    std::uint64_t memoryFree = 16384, memoryTotal = 65536;
    std::uint64_t storeFree = 50000, storeTotal = 131072;
    std::uint64_t cardFree = 1024001, cardTotal = 2097152;
};

// The renderer's documented defaults.
Figures Defaults()
{
    // Totals, the backlight maximum and the power flags keep their values from Figures; only the
    // level figures change. For example 30720 KB is 30 MB free of 64 MB.
    Figures f;
    f.battery = 80;
    f.backlight = 10;
    f.memoryFree = 30720;
    f.storeFree = 98304;
    f.cardFree = 1536000;
    return f;
}

// Spells the figures as options for the renderer, which runs as a process of its own and sees
// nothing of what SetDevice does here. A comparison holds only when both get the same Figures.
// Amounts are written free:total.
std::vector<std::string> FigureArgs(const Figures& f)
{
    std::vector<std::string> args = {
        "--battery",       std::to_string(f.battery),
        "--backlight",     std::to_string(f.backlight),
        "--backlight-max", std::to_string(f.backlightMax),
        "--memory",        std::to_string(f.memoryFree) + ":" + std::to_string(f.memoryTotal),
        "--store",         std::to_string(f.storeFree) + ":" + std::to_string(f.storeTotal),
        "--card",          std::to_string(f.cardFree) + ":" + std::to_string(f.cardTotal)};
    // The two flags take no value, so false is expressed by leaving them out.
    if (f.charging)
        args.push_back("--charging");
    if (f.ac)
        args.push_back("--ac");
    return args;
}

void SetDevice(const Figures& f)
{
    kernel::SimulatedDevice& device = kernel::Device();
    // The device is shared by the whole process, so the reset comes first; otherwise a charging
    // flag from an earlier call would survive a call with f.charging false.
    device.Reset();
    device.SetBatteryPercent(static_cast<BYTE>(f.battery));
    if (f.charging)
        device.SetBatteryFlag(BATTERY_FLAG_CHARGING);
    // Charging implies external power, so the line is online even when f.ac is false.
    device.SetAcLineStatus(f.ac || f.charging ? AC_LINE_ONLINE : AC_LINE_OFFLINE);
    device.SetMemory(kernel::SimulatedAmount{f.memoryTotal * 1024, f.memoryFree * 1024});
    device.SetStore(kernel::SimulatedAmount{f.storeTotal * 1024, f.storeFree * 1024});
    device.SetCard(u"\\Storage Card", kernel::SimulatedCard{true, f.cardTotal * 1024, f.cardFree * 1024});
    // Both levels get the same value, so f.ac does not change which brightness was asked for.
    device.SetBacklightValue(u"BrightNess", f.backlight);
    device.SetBacklightValue(u"ACBrightNess", f.backlight);
    device.SetBacklightValue(u"MAXBrightness", f.backlightMax);
}

struct Placed {
    int kind;
    int x, y;
};

// The items drawn by their own code on a fresh memory surface of the given size.
gdi::Surface DrawItems(CVantelSkin* skin, const std::vector<Placed>& placed, const Figures& f, int width, int height,
                       COLORREF background = 0xFFFFFF)
{
    // The figures must be in place before the items are created, so that what an item reads on
    // creation and what it reads while drawing agree.
    SetDevice(f);
    // The items are given a pointer to this controller. Declared before them, it is destroyed
    // after them.
    CStandartBrightness controller;
    std::vector<std::unique_ptr<CVantelItem>> items;
    for (int kind : {ITEM_BATTERY, ITEM_MEMORY, ITEM_STORE, ITEM_BRIGHTNESS, ITEM_CARD, ITEM_STORAGE}) {
        ItemDescriptor descriptor;
        descriptor.kind = kind;
        // The path must be the one SetDevice registers its card under, or these two items would
        // look for a card that is not there.
        if (kind == ITEM_CARD || kind == ITEM_STORAGE)
            StringCchCopyW(descriptor.cardPath, MAX_PATH, u"\\Storage Card");
        items.emplace_back(CreateItem(skin, descriptor, &controller));
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    HBRUSH fill = CreateSolidBrush(background);
    FillRect(dc, &all, fill);
    DeleteObject(fill);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    // Drawing follows the order of `placed`, so a later entry paints over an earlier one where
    // they overlap. A kind listed twice is moved and drawn again.
    for (const Placed& p : placed) {
        for (auto& item : items) {
            if (item->GetKind() == p.kind) {
                item->SetOrigin(p.x, p.y);
                item->Draw(dc);
            }
        }
    }
    // This copies the pixels out of the bitmap, so it has to come before DeleteObject.
    gdi::Surface picture = *gdi::SurfaceOf(bitmap);
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back first.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

// One item alone at (0, 0), the surface reaching to the bottom-right corner of its bounds.
gdi::Surface DrawItem(CVantelSkin* skin, int kind, const Figures& f)
{
    SetDevice(f);
    CStandartBrightness controller;
    ItemDescriptor descriptor;
    descriptor.kind = kind;
    // This item only supplies the bounds; DrawItems sets the device again and creates the items it
    // draws.
    std::unique_ptr<CVantelItem> item(CreateItem(skin, descriptor, &controller));
    const RECT bounds = item->GetBounds();
    // An item with empty bounds still gets a surface of 1 x 1, as a bitmap needs a size above
    // zero.
    return DrawItems(skin, {{kind, 0, 0}}, f, std::max<int>(1, bounds.right), std::max<int>(1, bounds.bottom));
}

gdi::Surface Enlarge(const gdi::Surface& s, int zoom)
{
    // Each source pixel becomes a block of zoom x zoom by integer division: with zoom 2, columns 4
    // and 5 both read source column 2.
    gdi::Surface out(s.width * zoom, s.height * zoom);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.At(x, y) = s.At(x / zoom, y / zoom);
    return out;
}

std::unique_ptr<CVantelSkin> Load(const fs::path& path)
{
    const std::u16string device = testsupport::ToDevicePath(path);
    // The cast relies on WCHAR being as wide as char16_t. The caller owns the skin and must keep
    // it alive for as long as items made from it are in use.
    return std::unique_ptr<CVantelSkin>(LoadSkin(reinterpret_cast<const WCHAR*>(device.c_str())));
}

// Indexed by the ITEM_ constants and, in the tests, by plain numbers 0 to 5 that also serve as the
// kind, so the order here must follow the values of those constants.
const char* const kKindNames[] = {"battery", "memory", "store", "brightness", "card", "storage"};

std::vector<fs::path> BundledSkins()
{
    std::vector<fs::path> skins;
    for (const auto& entry : fs::recursive_directory_iterator(GARBWISE_DATA_DIR "/skins"))
        if (entry.path().string().ends_with(".skin.ini"))
            skins.push_back(entry.path());
    // Sorted because directory iteration has no fixed order, and a test that takes front() needs
    // the same skin on each run.
    std::sort(skins.begin(), skins.end());
    return skins;
}

// The clean skin of the checker's tests, written out beside its icon.
fs::path CleanSkin(const ScratchDir& scratch, const std::string& replace = "", const std::string& with = "")
{
    // Each call passes the same file name, so do not count on two variants lying side by side in
    // one scratch folder.
    return toolstest::WriteCleanSkin(scratch.path(), "clean.skin.ini", replace, with);
}

class RenderTool : public testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    // Two is the scale the tests draw at by default. It holds for the whole process, so a test
    // that changes it has to put it back before drawing anything else.
    void SetUp() override { gdi::SetScreenScale(2); }
    void TearDown() override { kernel::Device().Reset(); }

    // Runs the renderer and reads its picture; empty when it failed.
    gdi::Surface Render(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        // A number per run gives each picture its own file, so one left by an earlier run cannot
        // be mistaken for this one's.
        const fs::path out = scratch_ / ("out-" + std::to_string(runs_++) + ".png");
        std::vector<std::string> all = args;
        // The output file is the last argument, so `args` must end with the skin's path.
        all.push_back(out.string());
        const toolstest::RunResult result = toolstest::Run(kRender, all, scratch_.path(), env);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. Standard
        // error has to be empty too, so a mere warning also fails the test.
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return result.status == 0 ? testsupport::LoadPng(out) : gdi::Surface();
    }

    ScratchDir scratch_;
    int runs_ = 0;
};

TEST_F(RenderTool, EveryBundledItemIsDrawnAsTheItemDrawsItself)
{
    const Figures f;
    const std::vector<fs::path> skins = BundledSkins();
    // With no skins found the loop would check nothing and the test would pass.
    ASSERT_FALSE(skins.empty());
    for (const fs::path& path : skins) {
        std::unique_ptr<CVantelSkin> skin = Load(path);
        for (int kind = 0; kind < 6; ++kind) {
            SCOPED_TRACE(path.string() + " " + kKindNames[kind]);
            std::vector<std::string> args = FigureArgs(f);
            args.insert(args.end(), {"--item", kKindNames[kind], path.string()});
            const gdi::Surface picture = Render(args);
            // The double stem strips both extensions from the name, aqua.skin.ini to aqua.skin to
            // aqua.
            EXPECT_EQ(
                testsupport::CompareWithReference(picture, DrawItem(skin.get(), kind, f),
                                                  "render-" + path.stem().stem().string() + "-" + kKindNames[kind]),
                "");
        }
    }
}

TEST_F(RenderTool, StacksTheItemsInListOrderWithTheMargin)
{
    // The clean skin: margin 2,3,4,5 and every item 26 pixels from its origin to the bottom of
    // its bounds, so each cell is 3 + 26 + 5 = 34 rows; the Today screen is 480 pixels wide.
    const fs::path path = CleanSkin(scratch_);
    std::unique_ptr<CVantelSkin> skin = Load(path);
    const Figures f;
    std::vector<std::string> args = FigureArgs(f);
    args.push_back(path.string());
    const gdi::Surface picture = Render(args);
    ASSERT_EQ(picture.width, 480);
    ASSERT_EQ(picture.height, 6 * 34);
    std::vector<Placed> placed;
    int row = 0;
    // Origins are the left margin 2 and rows 3, 37, 71, 105, 139 and 173; the last cell ends at
    // 173 + 26 + 5 = 204, the height checked above.
    for (int kind : {ITEM_BATTERY, ITEM_MEMORY, ITEM_STORE, ITEM_BRIGHTNESS, ITEM_CARD, ITEM_STORAGE})
        placed.push_back({kind, 2, 3 + 34 * row++});
    EXPECT_EQ(testsupport::CompareWithReference(picture, DrawItems(skin.get(), placed, f, 480, 204), "render-stack"),
              "");

    // Each bundled skin's stack holds its items in the same order.
    for (const fs::path& bundled : BundledSkins()) {
        SCOPED_TRACE(bundled.string());
        std::unique_ptr<CVantelSkin> other = Load(bundled);
        // No figures are passed here, so the reference has to be drawn with Defaults() instead of
        // `f`.
        const gdi::Surface stack = Render({bundled.string()});
        const Figures defaults = Defaults();
        int top = 0;
        for (int kind : {ITEM_BATTERY, ITEM_MEMORY, ITEM_STORE, ITEM_BRIGHTNESS, ITEM_CARD, ITEM_STORAGE}) {
            const gdi::Surface alone = DrawItem(other.get(), kind, defaults);
            // `top` walks down the stack: the top margin before an item, then its height and the
            // bottom margin after it. With the clean skin's numbers it goes 0, 3, 34, 37. After
            // the last item it must equal the picture's height, so nothing may follow the final
            // margin.
            top += other->margin.top;
            EXPECT_EQ(testsupport::CompareWithReference(
                          toolstest::Crop(stack, other->margin.left, top, alone.width, alone.height), alone,
                          "render-stack-" + std::string(kKindNames[kind])),
                      "");
            top += alone.height + other->margin.bottom;
        }
        EXPECT_EQ(stack.height, top);
    }
}

TEST_F(RenderTool, FiguresAreFixedDefaultsNeverTheHostsOrAProfiles)
{
    const fs::path path = CleanSkin(scratch_);
    std::unique_ptr<CVantelSkin> skin = Load(path);
    const fs::path profile = scratch_ / "profile.txt";
    // The profile asks for a battery at 3 %, far from the default 80 %, so the battery picture
    // would change if the renderer took it over.
    testsupport::WriteBytes(
        profile, {'b', 'a', 't', 't', 'e', 'r', 'y', '.', 'p', 'e', 'r', 'c', 'e', 'n', 't', '=', '3', '\n'});
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kKindNames[kind]);
        const gdi::Surface plain = Render({"--item", kKindNames[kind], path.string()});
        EXPECT_EQ(testsupport::CompareWithReference(plain, DrawItem(skin.get(), kind, Defaults()), "render-defaults"),
                  "");
        const gdi::Surface profiled =
            Render({"--item", kKindNames[kind], path.string()}, {"GARBWISE_DEVICE_PROFILE=" + profile.string()});
        EXPECT_EQ(testsupport::CompareWithReference(profiled, plain, "render-profile"), "");
    }
}

TEST_F(RenderTool, OptionsSetTheSimulatedFigures)
{
    const fs::path path = CleanSkin(scratch_);
    std::unique_ptr<CVantelSkin> skin = Load(path);
    struct Variant {
        const char* name;
        int kind;
        Figures figures;
    };
    std::vector<Variant> variants;
    Figures f;
    f.battery = 5;
    variants.push_back({"battery 5", ITEM_BATTERY, f});
    // 255 is the Windows value for an unknown battery percentage. The option accepts it, although
    // 101 is refused as a usage error.
    f.battery = 255;
    variants.push_back({"battery without figure", ITEM_BATTERY, f});
    f = Figures();
    f.charging = true;
    variants.push_back({"charging", ITEM_BATTERY, f});
    f = Figures();
    f.backlight = 25;
    variants.push_back({"backlight above its maximum", ITEM_BRIGHTNESS, f});
    f = Figures();
    f.ac = true;
    // Level 0 of maximum 0 leaves no range to divide by when the knob's place is worked out.
    f.backlight = 0;
    f.backlightMax = 0;
    variants.push_back({"zero backlight range on external power", ITEM_BRIGHTNESS, f});
    f = Figures();
    f.cardFree = 0;
    variants.push_back({"full card", ITEM_CARD, f});
    // `f` is not reset here, so the card is still full; the variant draws only the store item,
    // with its free amount equal to its total.
    f.storeFree = 131072;
    variants.push_back({"empty store", ITEM_STORE, f});
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        std::vector<std::string> args = FigureArgs(v.figures);
        args.insert(args.end(), {"--item", kKindNames[v.kind], path.string()});
        EXPECT_EQ(
            testsupport::CompareWithReference(Render(args), DrawItem(skin.get(), v.kind, v.figures), "render-option"),
            "");
    }
    // The figures do change the picture.
    Figures low;
    // The comparisons above would also pass if an item ignored its figures in both drawings. Two
    // battery levels that must give different pixels rule that out.
    low.battery = 5;
    Figures high;
    high.battery = 100;
    std::vector<std::string> a = FigureArgs(low);
    std::vector<std::string> b = FigureArgs(high);
    a.insert(a.end(), {"--item", "battery", path.string()});
    b.insert(b.end(), {"--item", "battery", path.string()});
    EXPECT_NE(Render(a).pixels, Render(b).pixels);
}

TEST_F(RenderTool, QvgaShowsEveryDevicePixelAsABlock)
{
    const fs::path path = CleanSkin(scratch_);
    std::unique_ptr<CVantelSkin> skin = Load(path);
    const Figures f;
    for (int kind : {ITEM_BATTERY, ITEM_BRIGHTNESS}) {
        std::vector<std::string> args = FigureArgs(f);
        args.insert(args.end(), {"--qvga", "--item", kKindNames[kind], path.string()});
        const gdi::Surface picture = Render(args);
        // The renderer has already run in its own process; scale 1 is only for the reference drawn
        // here. It is drawn at device size and then doubled, so the picture must consist of 2 x 2
        // blocks.
        gdi::SetScreenScale(1);
        const gdi::Surface expected = Enlarge(DrawItem(skin.get(), kind, f), 2);
        gdi::SetScreenScale(2);
        EXPECT_EQ(testsupport::CompareWithReference(picture, expected, "render-qvga"), "");
    }
    // A QVGA stack is as wide as its Today screen, 240 device pixels, or as the widest item with
    // its margins: here the slider's label reaches to 280, with margins 2 and 4.
    EXPECT_EQ(Render({"--qvga", path.string()}).width, 2 * 286);
    // With the label ending at 230 the widest item needs 2 + 230 + 4 = 236 device pixels, less
    // than 240, so the screen's width decides.
    const fs::path narrow = CleanSkin(scratch_, "LabelRect=184,2,280,26", "LabelRect=184,2,230,26");
    EXPECT_EQ(Render({"--qvga", narrow.string()}).width, 2 * 240);
}

TEST_F(RenderTool, BackgroundColour)
{
    const fs::path path = CleanSkin(scratch_);
    std::unique_ptr<CVantelSkin> skin = Load(path);
    const Figures f;
    std::vector<std::string> args = FigureArgs(f);
    args.insert(args.end(), {"--background", "102030", "--item", "memory", path.string()});
    // DrawItem takes no background, so the memory item's size in the clean skin, 230 x 26, is
    // given by hand and must change along with that skin.
    const gdi::Surface expected = DrawItems(skin.get(), {{ITEM_MEMORY, 0, 0}}, f, 230, 26, RGB(0x10, 0x20, 0x30));
    const gdi::Surface picture = Render(args);
    EXPECT_EQ(testsupport::CompareWithReference(picture, expected, "render-background"), "");
    // A failed render returns an empty surface, which has no pixel at (0, 0) to read.
    ASSERT_GT(picture.width, 0);
    // The surface keeps opaque pixels as 0xFFRRGGBB, while RGB() above packs the same colour the
    // other way round, as 0x00302010.
    EXPECT_EQ(picture.At(0, 0), 0xFF102030u);
}

TEST_F(RenderTool, SheetCellsShowTheStates)
{
    const fs::path path = BundledSkins().front();
    std::unique_ptr<CVantelSkin> skin = Load(path);
    const gdi::Surface sheet = Render({"--sheet", path.string()});
    // The first column: the battery at 5, 15, 30, 60, 100 % and charging, each below a caption
    // line of 16 rows, 4 pixels in from its cell; cells are stacked with a one-pixel rule.
    int top = 0;
    // -1 stands for the charging cell, which keeps the default level of 80 %.
    for (int percent : {5, 15, 30, 60, 100, -1}) {
        SCOPED_TRACE(percent);
        Figures f = Defaults();
        if (percent < 0)
            f.charging = true;
        else
            f.battery = percent;
        const gdi::Surface alone = DrawItem(skin.get(), ITEM_BATTERY, f);
        // The item starts 20 rows into its cell, 16 of caption and 4 of padding. A cell is 16 +
        // height + 8 + 1 rows, so an item 26 rows high puts the next cell 51 rows further down.
        EXPECT_EQ(testsupport::CompareWithReference(toolstest::Crop(sheet, 4, top + 20, alone.width, alone.height),
                                                    alone, "render-sheet-battery"),
                  "");
        top += 16 + alone.height + 8 + 1;
    }
    // Only a lower limit, since another column may be taller than the battery's.
    EXPECT_GE(sheet.height, top);
}

TEST_F(RenderTool, ErrorsAndUsage)
{
    const fs::path path = CleanSkin(scratch_);
    const fs::path out = scratch_ / "out.png";
    toolstest::RunResult r =
        toolstest::Run(kRender, {(scratch_ / "none.skin.ini").string(), out.string()}, scratch_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "garbwise-render: cannot open skin " + (scratch_ / "none.skin.ini").string() +
                         ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(out));

    r = toolstest::Run(kRender, {scratch_.path().string(), out.string()}, scratch_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("it is a folder"), std::string::npos) << r.err;

    // The skin is a plain file, so a path below it cannot be created and the write has to fail.
    const fs::path blocked = path / "out.png";
    r = toolstest::Run(kRender, {path.string(), blocked.string()}, scratch_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("garbwise-render: cannot write " + blocked.string() + ": ", 0), 0u) << r.err;

    // A failed write leaves what was there.
    fs::create_directory(scratch_ / "folder.png");
    r = toolstest::Run(kRender, {path.string(), (scratch_ / "folder.png").string()}, scratch_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_directory(scratch_ / "folder.png"));
    // Nor may a temporary file stay behind after the failed write.
    std::vector<std::string> leftovers;
    for (const auto& entry : fs::directory_iterator(scratch_.path()))
        if (entry.path().filename().string().ends_with(".tmp"))
            leftovers.push_back(entry.path().string());
    EXPECT_TRUE(leftovers.empty());

    // A file that holds no skin section is drawn with the defaults, with a warning; a UTF-8 skin
    // is read as the skin it holds, and bytes of neither encoding are refused with their offset.
    const fs::path notes = scratch_ / "notes.skin.ini";
    testsupport::WriteBytes(notes, {'n', 'o', 't', 'e', 's', '\n'});
    r = toolstest::Run(kRender, {notes.string(), out.string()}, scratch_.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "garbwise-render: warning: " + notes.string() +
                         " holds no section of a skin; its items are drawn with the editor's defaults\n");
    EXPECT_TRUE(fs::exists(out));
    const fs::path eightBit = scratch_ / "eight-bit.skin.ini";
    testsupport::WriteBytes(eightBit, {'[', 'b', 'a', 't', 't', 'e', 'r', 'y', ']', '\n'});
    r = toolstest::Run(kRender, {eightBit.string(), out.string()}, scratch_.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const fs::path latin1 = scratch_ / "latin1.skin.ini";
    // "[general]" and its newline fill bytes 0 to 9 and "Name=" bytes 10 to 14, so 0xE9 is byte
    // 15. In UTF-8 it opens a three-byte sequence, which the newline after it breaks.
    testsupport::WriteBytes(latin1,
                            {'[', 'g', 'e', 'n', 'e', 'r', 'a', 'l', ']', '\n', 'N', 'a', 'm', 'e', '=', 0xE9, '\n'});
    r = toolstest::Run(kRender, {latin1.string(), out.string()}, scratch_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "garbwise-render: cannot open skin " + latin1.string() +
                         ": neither UTF-16 nor UTF-8 text (the first bad byte sequence starts at byte 15)\n");

    // A skin whose parts lie far out is refused rather than drawn on a giant picture.
    const fs::path far = CleanSkin(scratch_, "IndicatorRect=30,2,130,14", "IndicatorRect=30,2,2000000000,14");
    // 2000000000 still fits a signed 32-bit integer, so the number itself is readable and it is
    // the size of the picture that gets refused.
    r = toolstest::Run(kRender, {far.string(), out.string()}, scratch_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("beyond the limit of 8192 x 8192"), std::string::npos) << r.err;

    // Wrong usage exits with 2 and points to the help, while a skin or output that fails exits
    // with 1. The lists cover a wrong count of files, an unknown item, options that exclude each
    // other, figures out of range or not numeric, more free than total, a missing total, a bad
    // colour, a value given to a flag and an unknown option.
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {},
             {path.string()},
             {path.string(), out.string(), "third"},
             {"--item", "lamp", path.string(), out.string()},
             {"--item", "battery", "--sheet", path.string(), out.string()},
             {"--battery", "101", path.string(), out.string()},
             {"--battery", "x", path.string(), out.string()},
             {"--memory", "5:4", path.string(), out.string()},
             {"--card", "5", path.string(), out.string()},
             {"--background", "GG0000", path.string(), out.string()},
             {"--charging=1", path.string(), out.string()},
             {"--frobnicate", path.string(), out.string()},
         }) {
        r = toolstest::Run(kRender, wrong, scratch_.path());
        // The first list is empty, so wrong[0] may be read only after the check.
        EXPECT_EQ(r.status, 2) << (wrong.empty() ? "" : wrong[0]);
        EXPECT_NE(r.err.find("Try 'garbwise-render --help'"), std::string::npos);
    }
    r = toolstest::Run(kRender, {"--help"}, scratch_.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: garbwise-render", 0), 0u);

    // Options may follow the files, and take their value after "=".
    EXPECT_EQ(
        toolstest::Run(kRender, {path.string(), out.string(), "--item=card", "--battery=50"}, scratch_.path()).status,
        0);
}

} // namespace

namespace {

// The slider's knob reaches half its width beyond the bar at the ends of the range; a sheet
// cell leaves room for it, so the knob at the maximum is whole even where the bar ends at the
// item's right edge (the Carbon skin), while --item stays exactly the item's bounds.
TEST_F(RenderTool, SheetCellsLeaveRoomForTheSlidersKnob)
{
    const fs::path path = GARBWISE_DATA_DIR "/skins/dark/carbon.skin.ini";
    std::unique_ptr<CVantelSkin> skin = Load(path);
    ASSERT_TRUE(skin);
    tools::RenderRequest request;
    const tools::Picture sheet = tools::RenderSheet(skin.get(), request);
    ASSERT_EQ(sheet.error, "");

    Figures f = Defaults();
    // The knob reaches furthest to the right when the level equals the maximum.
    f.backlight = f.backlightMax;
    SetDevice(f);
    CStandartBrightness controller;
    ItemDescriptor descriptor;
    descriptor.kind = ITEM_BRIGHTNESS;
    std::unique_ptr<CVantelItem> slider(CreateItem(skin.get(), descriptor, &controller));
    const RECT bounds = slider->GetBounds();
    const RECT paint = slider->GetPaintBounds();
    // Without an overhang the test would prove nothing, so a change to the skin that removes it
    // has to stop the test here.
    ASSERT_GT(paint.right, bounds.right) << "the knob at the maximum should reach beyond the item's bounds";
    // The reference extends to the paint bounds, so it holds the whole knob where the item's own
    // bounds would cut it.
    const gdi::Surface alone = DrawItems(skin.get(), {{ITEM_BRIGHTNESS, 0, 0}}, f, paint.right, paint.bottom);

    // The second column starts after the battery cells; the maximum is its third cell.
    std::unique_ptr<CVantelItem> battery(CreateItem(skin.get(), ItemDescriptor{}, &controller));
    // A column is at least 96 pixels wide inside, plus 8 of padding and a one-pixel rule. A
    // battery item 60 wide gives 96 + 9 = 105, one 120 wide gives 129.
    const int column = std::max<int>(96, battery->GetBounds().right) + 8 + 1;
    // Cells are stacked by the item's bounds, so the third cell starts at 2 * cell, and its
    // picture lies another 20 rows down and 4 columns in.
    const int cell = 16 + bounds.bottom + 8 + 1;
    EXPECT_EQ(testsupport::CompareWithReference(
                  toolstest::Crop(sheet.surface, column + 4, 2 * cell + 20, alone.width, alone.height), alone,
                  "render-sheet-knob"),
              "");

    const tools::Picture item = tools::RenderItem(skin.get(), ITEM_BRIGHTNESS, request);
    EXPECT_EQ(item.surface.width, bounds.right);
}

// Where a picture lies in a larger one, or (-1, -1).
std::pair<int, int> Find(const gdi::Surface& sheet, const gdi::Surface& part)
{
    // Tries positions row by row from the top and returns the first exact match. A part larger
    // than the sheet is never tried and gives (-1, -1), while an empty part matches at (0, 0).
    for (int y = 0; y + part.height <= sheet.height; ++y)
        for (int x = 0; x + part.width <= sheet.width; ++x) {
            bool same = true;
            for (int py = 0; py < part.height && same; ++py)
                for (int px = 0; px < part.width && same; ++px)
                    same = sheet.At(x + px, y + py) == part.At(px, py);
            if (same)
                return {x, y};
        }
    return {-1, -1};
}

// The memory and storage items stand in the sheet at low, middle and high use of their totals,
// each cell the item as it draws itself with those figures, one column for two kinds.
TEST_F(RenderTool, SheetShowsMemoryAndStorageAtLowMiddleAndHighUse)
{
    std::unique_ptr<CVantelSkin> skin = Load(GARBWISE_DATA_DIR "/skins/aqua.skin.ini");
    ASSERT_TRUE(skin);
    const tools::Picture sheet = tools::RenderSheet(skin.get(), tools::RenderRequest{});
    ASSERT_EQ(sheet.error, "");
    for (int kind : {ITEM_MEMORY, ITEM_STORE, ITEM_CARD, ITEM_STORAGE}) {
        std::vector<std::pair<int, int>> places;
        for (std::uint64_t use : {10, 50, 90}) {
            SCOPED_TRACE(std::string(kKindNames[kind]) + " " + std::to_string(use));
            Figures f = Defaults();
            // Multiplying before the integer division matters, as use / 100 alone would be 0. At
            // 10 % of 65536 KB, 6553 KB are used and 58983 free.
            f.memoryFree = f.memoryTotal - f.memoryTotal * use / 100;
            f.storeFree = f.storeTotal - f.storeTotal * use / 100;
            f.cardFree = f.cardTotal - f.cardTotal * use / 100;
            places.push_back(Find(sheet.surface, DrawItem(skin.get(), kind, f)));
            EXPECT_GE(places.back().first, 0);
        }
        // One above the other, in one column.
        EXPECT_EQ(places[0].first, places[2].first);
        // Strictly increasing rows also show that the three pictures differ: identical ones would
        // all be found at the same first place.
        EXPECT_LT(places[0].second, places[1].second);
        EXPECT_LT(places[1].second, places[2].second);
    }
}

// Drawing leaves the caller's screen profile and device figures as they were, so a picture
// does not depend on what was drawn before it.
TEST_F(RenderTool, DrawingRestoresTheProfileAndTheDevice)
{
    std::unique_ptr<CVantelSkin> skin = Load(BundledSkins().front());
    tools::RenderRequest vga;
    const tools::Picture first = tools::RenderItem(skin.get(), ITEM_BRIGHTNESS, vga);

    gdi::SetScreenScale(2);
    kernel::Device().Reset();
    // These figures differ from the ones a request draws with, so a caller's device that was
    // overwritten and not put back shows up below.
    kernel::Device().SetBatteryPercent(33);
    kernel::Device().SetBacklightValue(u"BrightNess", 3);
    tools::RenderRequest qvga;
    qvga.screen = tools::Screen::Qvga;
    // A sheet in the other screen profile draws many states, so it has to change both the scale
    // and the device figures on its way.
    ASSERT_EQ(tools::RenderSheet(skin.get(), qvga).error, "");
    EXPECT_EQ(gdi::ScreenScale(), 2);
    EXPECT_EQ(kernel::Device().BatteryPercent(), std::optional<BYTE>(33));
    // The whole list is compared, so a backlight value that drawing added and left behind fails as
    // well as a changed one.
    EXPECT_EQ(kernel::Device().BacklightValues(), (std::vector<std::pair<std::u16string, DWORD>>{{u"BrightNess", 3}}));

    // The caller's device now holds other figures than at the first drawing, so equal pictures
    // also show that the figures come from the request.
    const tools::Picture again = tools::RenderItem(skin.get(), ITEM_BRIGHTNESS, vga);
    EXPECT_EQ(testsupport::CompareWithReference(again.surface, first.surface, "render-order"), "");
}

} // namespace
