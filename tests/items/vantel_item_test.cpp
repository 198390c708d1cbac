#include "items/vantel_item.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "backlight/brightness.h"
#include "core/ptr_array.h"
#include "items/brightness_today.h"
#include "items/recording_palette.h"
#include "items/system_indicators.h"
#include "platform/com/com.h"
#include "platform/crt/wide.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/device.h"
#include "platform/kernel/power.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "support/test_support.h"

using itemstest::RangeCall;

namespace {

constexpr std::uint64_t KB = 1024;
constexpr std::uint32_t kBackground = gdi::PixelFromColor(RGB(0x12, 0x34, 0x56));
constexpr COLORREF kTextColor = RGB(250, 250, 0);
constexpr COLORREF kLabelColor = RGB(0, 250, 250);
constexpr COLORREF kIconColor = RGB(200, 30, 220); // every pixel of tests/inputs/items/icon.png

class FixedBrightness : public IBrightness {
public:
    int GetBatteryLevel() override { return 10; }
    int GetAcLevel() override { return 10; }
};

testing::AssertionResult RectIs(const RECT& r, LONG left, LONG top, LONG right, LONG bottom)
{
    if (r.left == left && r.top == top && r.right == right && r.bottom == bottom)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom
                                       << ") is not (" << left << ", " << top << ", " << right << ", " << bottom << ")";
}
#define EXPECT_RECT(actual, ...) EXPECT_TRUE(RectIs(actual, __VA_ARGS__))

class VantelItemTest : public testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        kernel::Device().Reset();
        kernel::Device().SetBatteryPercent(30);
        kernel::Device().SetBatteryFlag(0);
        kernel::Device().SetAcLineStatus(AC_LINE_OFFLINE);
        kernel::Device().SetMemory(kernel::SimulatedAmount{64 * 1024 * KB, 16 * 1024 * KB});
        kernel::Device().SetStore(kernel::SimulatedAmount{64 * 1024 * KB, 32 * 1024 * KB});
    }
    void TearDown() override
    {
        kernel::Device().Reset();
        CoUninitialize();
    }

    // A battery-like style: bar (0, 0, 100, 8), value text (0, 10, 40, 24), label (50, 10, 100, 24),
    // the fixture icon at (2, 30), recording zone palettes.
    ItemStyle* MakeStyle(std::vector<RangeCall>* log, bool paint = false)
    {
        auto* style = new ItemStyle;
        style->indicatorRect = RECT{0, 0, 100, 8};
        style->textRect = RECT{0, 10, 40, 24};
        style->labelRect = RECT{50, 10, 100, 24};
        style->textColor = kTextColor;
        style->labelColor = kLabelColor;
        style->SetLabel(u"Bat");
        style->SetLabelVisible(true);
        style->SetIconFile(u"icon.png");
        style->SetIconPos(2, 30);
        style->LoadIcon((testsupport::ToDevicePath(testsupport::InputPath("items")) + u"\\").c_str());
        PtrArray* zones = NewPtrArray(10);
        for (const char* name : {"Red", "Yellow", "Green", "Gray"})
            zones->Push(new itemstest::RecordingPalette(name, log, paint));
        style->SetZones(zones);
        return style;
    }
};

// The pixels of text drawn as the item draws it, for comparison.
gdi::Surface TextPicture(int w, int h, const char16_t* text, const RECT& box, const RECT& fontBox, bool bold,
                         COLORREF color)
{
    gdi::Surface surface(w, h, false, kBackground);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    HFONT font = CreateItemFont(fontBox, bold);
    HGDIOBJ previous = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    RECT r = box;
    DrawTextW(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return surface;
}

gdi::Surface TextPicture(int w, int h, const char16_t* text, const RECT& box, bool bold, COLORREF color)
{
    return TextPicture(w, h, text, box, box, bold, color);
}

// The pixels of surface inside box, all else background.
gdi::Surface Cut(const gdi::Surface& surface, const RECT& box)
{
    gdi::Surface part(surface.width, surface.height, false, kBackground);
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            part.At(x, y) = surface.At(x, y);
    return part;
}

int CountColor(const gdi::Surface& surface, COLORREF color)
{
    int n = 0;
    for (std::uint32_t p : surface.pixels)
        n += p == gdi::PixelFromColor(color);
    return n;
}

} // namespace

TEST_F(VantelItemTest, FontIsNinetyFivePercentOfTheRectangle)
{
    LOGFONTW system{};
    ASSERT_NE(GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(system), &system), 0);
    struct Case {
        LONG height;
        bool bold;
        LONG lfHeight;
    };
    const Case cases[] = {{10, false, -9}, {14, true, -13}, {20, false, -19}, {13, false, -12}, {0, true, 0}};
    for (const Case& c : cases) {
        HFONT font = CreateItemFont(RECT{5, 100, 60, 100 + c.height}, c.bold);
        ASSERT_NE(font, nullptr);
        LOGFONTW made{};
        ASSERT_NE(GetObjectW(font, sizeof(made), &made), 0);
        EXPECT_EQ(made.lfHeight, c.lfHeight) << "height " << c.height;
        EXPECT_EQ(made.lfWeight, c.bold ? FW_BOLD : system.lfWeight) << "height " << c.height;
        EXPECT_EQ(std::u16string(made.lfFaceName), std::u16string(system.lfFaceName));
        DeleteObject(font);
    }
}

TEST_F(VantelItemTest, FactoryMakesTheIndicatorOfEachKind)
{
    kernel::Device().SetCard(u"\\Storage Card", kernel::SimulatedCard{true, 1048576 * KB, 262144 * KB});
    CVantelSkin skin;
    ItemStyle* styles[6];
    for (int kind = 0; kind < 6; ++kind) {
        styles[kind] = new ItemStyle;
        styles[kind]->indicatorRect = RECT{kind, 1, 100 + kind, 9};
    }
    skin.SetBatteryStyle(styles[ITEM_BATTERY]);
    skin.SetMemoryStyle(styles[ITEM_MEMORY]);
    skin.SetStoreStyle(styles[ITEM_STORE]);
    skin.SetBrightnessStyle(styles[ITEM_BRIGHTNESS]);
    skin.SetCardStyle(styles[ITEM_CARD]);
    skin.SetStorageStyle(styles[ITEM_STORAGE]);
    FixedBrightness controller;

    for (int kind = 0; kind < 6; ++kind) {
        ItemDescriptor descriptor;
        descriptor.kind = kind;
        if (kind == ITEM_CARD)
            StringCchCopyW(descriptor.cardPath, MAX_PATH, u"\\Storage Card");
        CVantelItem* item = CreateItem(&skin, descriptor, &controller);
        ASSERT_NE(item, nullptr) << kind;
        EXPECT_EQ(item->GetKind(), kind);
        EXPECT_EQ(item->GetStyle(), styles[kind]);
        CIndicator* indicator = item->GetIndicator();
        ASSERT_NE(indicator, nullptr);
        EXPECT_RECT(indicator->GetConfig()->GetRect(), kind, 1, 100 + kind, 9);
        switch (kind) {
        case ITEM_BATTERY:
            EXPECT_NE(dynamic_cast<CBattery*>(indicator), nullptr);
            EXPECT_EQ(indicator->GetPosition(), 30) << "the style's SetRect read the battery";
            break;
        case ITEM_MEMORY:
            EXPECT_EQ(typeid(*indicator), typeid(CProgramMemory));
            EXPECT_EQ(indicator->GetPosition(), 25);
            break;
        case ITEM_STORE:
            EXPECT_EQ(typeid(*indicator), typeid(CStoreMemory));
            EXPECT_EQ(indicator->GetPosition(), 50) << "store figures, not program memory";
            break;
        case ITEM_BRIGHTNESS:
            EXPECT_NE(dynamic_cast<CBrighnessToday*>(indicator), nullptr);
            EXPECT_EQ(indicator->GetPosition(), 50);
            break;
        case ITEM_CARD:
            EXPECT_NE(dynamic_cast<CStorageCard*>(indicator), nullptr);
            EXPECT_EQ(indicator->GetPosition(), 25);
            break;
        case ITEM_STORAGE: {
            // The editor passes no card path: an empty bar and 0.0M.
            auto* card = dynamic_cast<CStorageCard*>(indicator);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->GetPosition(), 0);
            WCHAR text[kValueTextSize];
            card->FormatValue(text, kValueTextSize);
            EXPECT_EQ(testsupport::U8(text), "0.0M");
            break;
        }
        }
        delete item;
    }

    for (int kind : {-1, 6}) {
        ItemDescriptor descriptor;
        descriptor.kind = kind;
        EXPECT_EQ(CreateItem(&skin, descriptor, &controller), nullptr) << kind;
    }
    EXPECT_EQ(CreateItem(nullptr, ItemDescriptor{}, &controller), nullptr);
}

// The brightness item paints its knob half a knob beyond the bar at either end: its paint
// bounds hold the knob at the lowest and the highest level, edge to edge, so a repaint of those
// bounds leaves no part of an old knob behind.
TEST_F(VantelItemTest, TheSlidersPaintBoundsHoldTheKnobAtBothEnds)
{
    class Level : public IBrightness {
    public:
        int GetBatteryLevel() override { return level; }
        int GetAcLevel() override { return level; }
        int level = 0;
    } controller;
    std::vector<RangeCall> log;
    CVantelSkin skin;
    ItemStyle* style = MakeStyle(&log);
    style->indicatorRect = RECT{10, 2, 110, 15}; // 13 high: the knob is 12 wide
    style->textRect = RECT{30, 16, 70, 26};
    style->SetIconFile(u"");
    style->SetLabelVisible(false);
    skin.SetBrightnessStyle(style);
    ItemDescriptor descriptor;
    descriptor.kind = ITEM_BRIGHTNESS;
    for (const int level : {0, 20}) {
        SCOPED_TRACE(level);
        controller.level = level;
        CVantelItem* item = CreateItem(&skin, descriptor, &controller);
        ASSERT_NE(item, nullptr);
        gdi::Surface surface(200, 60, false, kBackground);
        HDC dc = gdi::MakeSurfaceDC(&surface);
        log.clear();
        item->Draw(dc);
        DeleteDC(dc);
        const RECT bounds = item->GetPaintBounds();
        const POINT o = item->GetOrigin();
        ASSERT_FALSE(log.empty());
        const RECT knob = log.back().rect;
        EXPECT_RECT(knob, o.x + (level ? 104 : 4), o.y + 2, o.x + (level ? 116 : 16), o.y + 15);
        EXPECT_EQ(level ? bounds.right : bounds.left, level ? knob.right : knob.left) << "not edge to edge";
        RECT both{};
        UnionRect(&both, &bounds, &knob);
        EXPECT_TRUE(EqualRect(&both, &bounds)) << "the knob lies outside the paint bounds";
        delete item;
    }
}

TEST_F(VantelItemTest, ItemWithoutStyleDrawsNothing)
{
    CVantelSkin skin; // no styles at all
    CVantelItem* item = CreateItem(&skin, ItemDescriptor{}, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetStyle(), nullptr);
    EXPECT_EQ(std::u16string(item->GetLabel()), u"?");
    item->SetOrigin(10, 20);
    EXPECT_RECT(item->GetIconRect(), 0, 0, 0, 0);
    EXPECT_RECT(item->GetIndicatorRect(), 0, 0, 0, 0);
    EXPECT_RECT(item->GetTextRect(), 0, 0, 0, 0);
    EXPECT_RECT(item->GetLabelRect(), 0, 0, 0, 0);
    EXPECT_RECT(item->GetBounds(), 0, 0, 0, 0);

    gdi::Surface surface(50, 50, false, kBackground);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    item->SetStyle(nullptr); // ignored
    item->Draw(dc);
    EXPECT_EQ(GetBkMode(dc), OPAQUE) << "nothing at all is done";
    DeleteDC(dc);
    EXPECT_EQ(CountColor(surface, gdi::ColorFromPixel(kBackground)), 50 * 50);
    delete item;

    // An item made without an indicator keeps its geometry and draws nothing either.
    std::vector<RangeCall> log;
    ItemStyle* style = MakeStyle(&log);
    CVantelItem bare(nullptr, style, ITEM_BATTERY);
    bare.SetOrigin(1, 1);
    EXPECT_RECT(bare.GetIndicatorRect(), 1, 1, 101, 9);
    dc = gdi::MakeSurfaceDC(&surface);
    bare.Draw(dc);
    DeleteDC(dc);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(CountColor(surface, gdi::ColorFromPixel(kBackground)), 50 * 50);
    delete style;
}

TEST_F(VantelItemTest, SetStyleHandsTheZoneSettingsToTheIndicator)
{
    std::vector<RangeCall> log;
    ItemStyle* style = MakeStyle(&log);
    style->SetAllZones(false);
    style->SetRedLimit(20);
    style->SetYellowLimit(60);
    style->indicatorRect = RECT{4, 2, 54, 10};
    CVantelItem item(new CBattery(0, 0, 0, 0), style, ITEM_BATTERY);
    item.SetOrigin(10, 20);
    const IndicatorConfig* config = item.GetIndicator()->GetConfig();
    EXPECT_EQ(config->flags & INDICATOR_ZONES, 0u);
    EXPECT_EQ(config->flags & INDICATOR_CHARGE_ANIMATION, INDICATOR_CHARGE_ANIMATION);
    EXPECT_EQ(config->redZone, 20);
    EXPECT_EQ(config->yellowZone, 60);
    EXPECT_RECT(config->GetRect(), 4, 2, 54, 10); // the style's own, not offset
    EXPECT_EQ(item.GetIndicator()->GetPosition(), 15);

    style->SetAllZones(true);
    kernel::Device().SetBatteryPercent(80);
    item.SetStyle(style);
    EXPECT_EQ(config->flags & INDICATOR_ZONES, INDICATOR_ZONES);
    EXPECT_EQ(item.GetIndicator()->GetPosition(), 40) << "re-applying re-reads the value";
    delete style;
}

TEST_F(VantelItemTest, PartsAreOffsetByTheOrigin)
{
    std::vector<RangeCall> log;
    ItemStyle* style = MakeStyle(&log);
    CVantelItem item(new CBattery(0, 0, 0, 0), style, ITEM_BATTERY);
    EXPECT_EQ(item.GetOrigin().x, 0);
    item.SetOrigin(10, 20);
    EXPECT_EQ(item.GetOrigin().x, 10);
    EXPECT_EQ(item.GetOrigin().y, 20);
    EXPECT_RECT(item.GetIndicatorRect(), 10, 20, 110, 28);
    EXPECT_RECT(item.GetTextRect(), 10, 30, 50, 44);
    EXPECT_RECT(item.GetLabelRect(), 60, 30, 110, 44);
    EXPECT_RECT(item.GetIconRect(), 12, 50, 18, 54);
    EXPECT_RECT(item.GetBounds(), 10, 20, 110, 54);
    EXPECT_EQ(std::u16string(item.GetLabel()), u"Bat");

    style->iconVisible = false;
    style->SetIndicatorVisible(false);
    EXPECT_RECT(item.GetBounds(), 10, 30, 110, 44);

    style->SetIndicatorVisible(true);
    gdi::Surface surface(120, 60, false, kBackground);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    item.Draw(dc);
    DeleteDC(dc);
    ASSERT_FALSE(log.empty());
    for (const RangeCall& call : log)
        EXPECT_RECT(call.rect, 10, 20, 110, 28) << call;
    EXPECT_RECT(item.GetIndicator()->GetConfig()->GetRect(), 10, 20, 110, 28);
    delete style;
}

TEST_F(VantelItemTest, DrawsIconBarValueAndLabel)
{
    std::vector<RangeCall> log;
    ItemStyle* style = MakeStyle(&log, true);
    style->textBold = true;
    CVantelItem item(new CBattery(0, 0, 0, 0), style, ITEM_BATTERY);
    item.SetOrigin(6, 4);

    gdi::Surface surface(120, 60, false, kBackground);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    HGDIOBJ pen = SelectObject(dc, GetStockObject(WHITE_PEN));
    item.Draw(dc);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetTextColor(dc), kLabelColor) << "the label's colour is left set";
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(WHITE_PEN)) << "the caller's pen stays";
    DeleteDC(dc);

    // Icon: 6 x 4 at origin + (2, 30).
    EXPECT_EQ(CountColor(surface, kIconColor), 24);
    EXPECT_EQ(surface.At(8, 34), gdi::PixelFromColor(kIconColor));
    EXPECT_EQ(surface.At(13, 37), gdi::PixelFromColor(kIconColor));
    // Bar at 30 % with the style's thresholds 10 and 25.
    const std::vector<RangeCall> expected{{"Gray", RECT{6, 4, 106, 12}, 30, 100},
                                          {"Green", RECT{6, 4, 106, 12}, 25, 30},
                                          {"Yellow", RECT{6, 4, 106, 12}, 10, 25},
                                          {"Red", RECT{6, 4, 106, 12}, 0, 10}};
    EXPECT_EQ(log, expected);
    // Value and label, each in its own font and colour.
    const RECT textBox{6, 14, 46, 28};
    const RECT labelBox{56, 14, 106, 28};
    const gdi::Surface text = TextPicture(120, 60, u"30%", textBox, true, kTextColor);
    const gdi::Surface label = TextPicture(120, 60, u"Bat", labelBox, false, kLabelColor);
    EXPECT_GT(CountColor(text, kTextColor), 0);
    EXPECT_EQ(Cut(surface, textBox).pixels, text.pixels);
    EXPECT_EQ(Cut(surface, labelBox).pixels, label.pixels);
    delete style;
}

TEST_F(VantelItemTest, HiddenBarKeepsTheLastValue)
{
    std::vector<RangeCall> log;
    ItemStyle* style = MakeStyle(&log);
    style->SetLabelVisible(false);
    CVantelItem item(new CBattery(0, 0, 0, 0), style, ITEM_BATTERY);
    auto* battery = static_cast<CBattery*>(item.GetIndicator());
    EXPECT_EQ(battery->GetCharge(), 30);

    kernel::Device().SetBatteryPercent(60);
    style->SetIndicatorVisible(false);
    gdi::Surface surface(120, 60, false, kBackground);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    item.Draw(dc);
    DeleteDC(dc);
    EXPECT_TRUE(log.empty()) << "no bar";
    EXPECT_EQ(battery->GetCharge(), 30) << "the paint did not update the indicator";
    const RECT textBox{0, 10, 40, 24};
    EXPECT_EQ(Cut(surface, textBox).pixels, TextPicture(120, 60, u"30%", textBox, false, kTextColor).pixels);

    style->SetIndicatorVisible(true);
    dc = gdi::MakeSurfaceDC(&surface);
    item.Draw(dc);
    DeleteDC(dc);
    EXPECT_EQ(battery->GetCharge(), 60);
    delete style;
}

TEST_F(VantelItemTest, LabelNeedsItsText)
{
    std::vector<RangeCall> log;
    ItemStyle* style = MakeStyle(&log);
    style->SetLabel(u""); // no label text, although labelVisible stays set
    CVantelItem item(new CBattery(0, 0, 0, 0), style, ITEM_BATTERY);
    EXPECT_EQ(item.GetLabel(), nullptr);
    gdi::Surface surface(120, 60, false, kBackground);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    item.Draw(dc);
    EXPECT_EQ(GetTextColor(dc), kTextColor);
    DeleteDC(dc);
    EXPECT_EQ(CountColor(surface, kLabelColor), 0);
    delete style;
}

// Every draw leaves the background transparent, whether or not a value text is shown: the
// label after it, and whatever the caller draws next, go out without a filled box.
TEST_F(VantelItemTest, BackgroundIsTransparentWithoutTheValueText)
{
    struct Case {
        const char* what;
        bool bar, label;
    };
    const Case cases[] = {{"label only", true, true}, {"bar only", true, false}, {"nothing shown", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RangeCall> log;
        ItemStyle* style = MakeStyle(&log);
        style->SetTextVisible(false);
        style->SetIndicatorVisible(c.bar);
        style->SetLabelVisible(c.label);
        CVantelItem item(new CBattery(0, 0, 0, 0), style, ITEM_BATTERY);
        gdi::Surface surface(120, 60, false, kBackground);
        HDC dc = gdi::MakeSurfaceDC(&surface);
        ASSERT_EQ(GetBkMode(dc), OPAQUE);
        item.Draw(dc);
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        DeleteDC(dc);
        const RECT labelBox{50, 10, 100, 24};
        const gdi::Surface label = c.label ? TextPicture(120, 60, u"Bat", labelBox, false, kLabelColor)
                                           : gdi::Surface(120, 60, false, kBackground);
        EXPECT_TRUE(Cut(surface, labelBox).pixels == label.pixels) << "the label box differs from a transparent label";
        delete style;
    }
}

TEST_F(VantelItemTest, FontsFollowTheRectangleOnlyWhenTheStyleIsReapplied)
{
    std::vector<RangeCall> log;
    ItemStyle* style = MakeStyle(&log);
    style->SetIndicatorVisible(false);
    style->SetLabelVisible(false);
    style->iconVisible = false;
    style->textRect = RECT{0, 0, 60, 14};
    CVantelItem item(new CBattery(0, 0, 0, 0), style, ITEM_BATTERY);
    auto draw = [&item]() {
        gdi::Surface surface(70, 40, false, kBackground);
        HDC dc = gdi::MakeSurfaceDC(&surface);
        item.Draw(dc);
        DeleteDC(dc);
        return surface;
    };
    draw();

    // A drag makes the rectangle taller: the text keeps its old height until SetStyle.
    style->textRect = RECT{0, 0, 60, 30};
    const gdi::Surface dragged = draw();
    const RECT oldBox{0, 0, 60, 14};
    EXPECT_EQ(dragged.pixels, TextPicture(70, 40, u"30%", RECT{0, 0, 60, 30}, oldBox, false, kTextColor).pixels);
    EXPECT_NE(dragged.pixels, TextPicture(70, 40, u"30%", RECT{0, 0, 60, 30}, false, kTextColor).pixels);

    item.SetStyle(style);
    EXPECT_EQ(draw().pixels, TextPicture(70, 40, u"30%", RECT{0, 0, 60, 30}, false, kTextColor).pixels);
    delete style;
}

TEST_F(VantelItemTest, ItemOutlivesItsSkin)
{
    auto* skin = new CVantelSkin;
    auto* style = new ItemStyle;
    style->indicatorRect = RECT{0, 0, 50, 8};
    skin->SetBatteryStyle(style);
    CVantelItem* item = CreateItem(skin, ItemDescriptor{}, nullptr);
    ASSERT_NE(item, nullptr);
    gdi::Surface surface(60, 30, false, kBackground);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    item->Draw(dc); // makes the text font
    DeleteDC(dc);
    delete skin; // the window releases the old skin before the old items
    delete item;
}

namespace {

TEST(IsPartClipped, APartReachingBeyondTheScreenOnAnySideIsClipped)
{
    struct Row {
        RECT part;
        bool clipped;
    } const rows[] = {
        {{0, 0, 480, 640}, false},
        {{10, 20, 130, 34}, false},
        {{-1, 20, 130, 34}, true},
        {{10, -1, 130, 34}, true},
        {{10, 20, 481, 34}, true},
        {{10, 20, 130, 641}, true},
        {{-100000, -100000, 100000000, 100000000}, true},
        {{130, 20, 10, 34}, false}, // holds no pixel
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsPartClipped(row.part, 480, 640), row.clipped)
            << row.part.left << "," << row.part.top << "," << row.part.right << "," << row.part.bottom;
}

} // namespace
