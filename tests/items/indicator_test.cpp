#include "items/indicator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "items/recording_palette.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "support/reference_image.h"

using itemstest::RangeCall;

namespace {

// An indicator whose position is set directly, as the painting tests need.
class FixedIndicator : public CIndicator {
public:
    using CIndicator::CIndicator;
    void SetPosition(LONG p) { position = p; }
    void DrawValue(HDC, const RECT&) override {}
    bool Update() override
    {
        ++updates;
        return updateResult;
    }
    int updates = 0;
    bool updateResult = false;
};

constexpr std::uint32_t kBackground = gdi::PixelFromColor(RGB(0x12, 0x34, 0x56));

} // namespace

TEST(IndicatorTest, StartsWithZonesAnimationAndDefaultThresholds)
{
    FixedIndicator indicator(3, 4, 40, 18);
    const IndicatorConfig* config = indicator.GetConfig();
    EXPECT_EQ(config->flags, INDICATOR_ZONES | INDICATOR_CHARGE_ANIMATION);
    EXPECT_EQ(config->redZone, 10);
    EXPECT_EQ(config->yellowZone, 30);
    const RECT r = config->GetRect();
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 18);
    EXPECT_EQ(config->Width(), 37);
    EXPECT_EQ(indicator.GetPosition(), 0);
    EXPECT_EQ(indicator.updates, 0);
}

TEST(IndicatorTest, FlagsAreSetAndClearedBitByBit)
{
    FixedIndicator indicator(0, 0, 10, 10);
    IndicatorConfig* config = indicator.GetConfig();
    config->ClearFlags(INDICATOR_ZONES);
    EXPECT_EQ(config->flags, INDICATOR_CHARGE_ANIMATION);
    config->SetFlags(INDICATOR_ZONES);
    config->SetFlags(INDICATOR_ZONES);
    EXPECT_EQ(config->flags, INDICATOR_ZONES | INDICATOR_CHARGE_ANIMATION);
}

TEST(IndicatorTest, SetRectStoresTheRectangleAndAnswersTheUpdate)
{
    FixedIndicator indicator(0, 0, 10, 10);
    indicator.updateResult = true;
    EXPECT_TRUE(indicator.SetRect(5, 6, 105, 18));
    indicator.updateResult = false;
    EXPECT_FALSE(indicator.SetRect(5, 6, 105, 18));
    EXPECT_EQ(indicator.updates, 2);
    EXPECT_EQ(indicator.GetConfig()->Width(), 100);
    EXPECT_EQ(indicator.GetConfig()->bottom, 18);
}

TEST(IndicatorTest, PercentToPixels)
{
    struct Case {
        LONG width, percent, expected;
    };
    // The product is converted and scaled by 0.01 in double precision, then truncated.
    // clang-format off
    const Case cases[] = {
        {37, 80, 29},
        {37, 50, 18},
        {0, 80, 0},
        {100, 100, 100},
        {58, 50, 29},
        {29, 100, 29},
        {37, 0, 0},
        {37, 101, 37},
    };
    // clang-format on
    for (const Case& c : cases) {
        FixedIndicator indicator(10, 0, 10 + c.width, 8);
        EXPECT_EQ(indicator.SetPercent(c.percent), c.expected) << c.width << " px at " << c.percent << " %";
        EXPECT_EQ(indicator.GetPosition(), c.expected);
    }
}

TEST(IndicatorTest, ZoneBoundsScaleTheWidthFirst)
{
    struct Case {
        LONG width, red, yellow, redPx, yellowPx;
    };
    // 58 px at 50 % is 28 (58 * 0.01 = 0.58 falls short), not the 29 of integer arithmetic.
    // clang-format off
    const Case cases[] = {
        {37, 10, 25, 3, 9},
        {58, 50, 50, 28, 28},
        {29, 100, 100, 28, 28},
        {0, 10, 25, 0, 0},
        {100, 10, 25, 10, 25},
        {100, 40, 20, 40, 20},
    };
    // clang-format on
    for (const Case& c : cases) {
        FixedIndicator indicator(0, 0, c.width, 8);
        indicator.GetConfig()->SetRedZone(c.red);
        indicator.GetConfig()->SetYellowZone(c.yellow);
        LONG redPx = -1;
        LONG yellowPx = -1;
        indicator.GetConfig()->GetZoneBounds(&redPx, &yellowPx);
        EXPECT_EQ(redPx, c.redPx) << c.width << " px, red " << c.red;
        EXPECT_EQ(yellowPx, c.yellowPx) << c.width << " px, yellow " << c.yellow;
    }
}

TEST(IndicatorTest, OutlandishThresholdsStayDefined)
{
    FixedIndicator indicator(0, 0, 2000, 8);
    indicator.GetConfig()->SetRedZone(2147483647);
    indicator.GetConfig()->SetYellowZone(-2147483647 - 1);
    LONG redPx = 0;
    LONG yellowPx = 0;
    indicator.GetConfig()->GetZoneBounds(&redPx, &yellowPx);
    EXPECT_EQ(redPx, 2147483647);
    EXPECT_EQ(yellowPx, -2147483647 - 1);
}

TEST(IndicatorTest, PaintsEachZoneWithItsPalette)
{
    struct Case {
        const char* what;
        LONG width;
        LONG position;
        bool zones;
        std::vector<RangeCall> expected; // rectangles filled in below
    };
    const RECT bar{2, 3, 102, 15};
    auto call = [&](const char* palette, int from, int to) { return RangeCall{palette, bar, from, to}; };
    // Width 100 with thresholds 10 and 30: redPx 10, yellowPx 30.
    // clang-format off
    const Case cases[] = {
        {"on, yellow zone", 100, 20, true, {call("Gray", 20, 100), call("Yellow", 10, 20), call("Red", 0, 10)}},
        {"on, green zone", 100, 40, true, {call("Gray", 40, 100), call("Green", 30, 40), call("Yellow", 10, 30), call("Red", 0, 10)}},
        {"on, on the yellow bound", 100, 30, true, {call("Gray", 30, 100), call("Yellow", 10, 30), call("Red", 0, 10)}},
        {"on, on the red bound", 100, 10, true, {call("Gray", 10, 100), call("Red", 0, 10)}},
        {"on, inside red", 100, 4, true, {call("Gray", 4, 100), call("Red", 0, 4)}},
        {"on, empty", 100, 0, true, {call("Gray", 0, 100), call("Red", 0, 0)}},
        {"on, full", 100, 100, true, {call("Green", 30, 100), call("Yellow", 10, 30), call("Red", 0, 10)}},
        {"off, green zone", 100, 40, false, {call("Gray", 40, 100), call("Green", 0, 40)}},
        {"off, on the yellow bound", 100, 30, false, {call("Gray", 30, 100), call("Yellow", 0, 30)}},
        {"off, yellow zone", 100, 11, false, {call("Gray", 11, 100), call("Yellow", 0, 11)}},
        {"off, on the red bound", 100, 10, false, {call("Gray", 10, 100), call("Red", 0, 10)}},
        // The red fill stops at the position, where the background starts.
        {"off, inside red", 100, 5, false, {call("Gray", 5, 100), call("Red", 0, 5)}},
        {"off, full", 100, 100, false, {call("Green", 0, 100)}},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<RangeCall> log;
        PtrArray* zones = itemstest::RecordingZones(&log);
        FixedIndicator indicator(bar.left, bar.top, bar.left + c.width, bar.bottom);
        if (!c.zones)
            indicator.GetConfig()->ClearFlags(INDICATOR_ZONES);
        indicator.SetPosition(c.position);
        indicator.Draw(nullptr, zones);
        EXPECT_EQ(log, c.expected) << c.what;
        itemstest::ReleasePalettes(zones);
    }
}

TEST(IndicatorTest, WidthZeroDrawsNoBackground)
{
    std::vector<RangeCall> log;
    PtrArray* zones = itemstest::RecordingZones(&log);
    FixedIndicator indicator(5, 5, 5, 12);
    indicator.SetPercent(80);
    indicator.Draw(nullptr, zones);
    const std::vector<RangeCall> expected{{"Red", RECT{5, 5, 5, 12}, 0, 0}};
    EXPECT_EQ(log, expected);
    itemstest::ReleasePalettes(zones);
}

TEST(IndicatorTest, MissingPalettesDrawNothingOrLeaveTheirSegmentOut)
{
    std::vector<RangeCall> log;
    FixedIndicator indicator(0, 0, 100, 10);
    indicator.SetPosition(40);

    indicator.Draw(nullptr, nullptr);
    PtrArray* three = itemstest::RecordingZones(&log, 3);
    indicator.Draw(nullptr, three);
    EXPECT_TRUE(log.empty()) << "three palettes draw nothing, not even the background";
    itemstest::ReleasePalettes(three);

    PtrArray* zones = itemstest::RecordingZones(&log);
    delete static_cast<CColorMap*>(zones->items[1]);
    zones->items[1] = nullptr; // no yellow
    delete static_cast<CColorMap*>(zones->items[3]);
    zones->items[3] = nullptr; // no gray
    indicator.Draw(nullptr, zones);
    const std::vector<RangeCall> expected{{"Green", RECT{0, 0, 100, 10}, 30, 40}, {"Red", RECT{0, 0, 100, 10}, 0, 10}};
    EXPECT_EQ(log, expected);
    itemstest::ReleasePalettes(zones);
}

namespace {

COLORREF Hex(const char* rrggbb)
{
    const unsigned long v = std::strtoul(rrggbb, nullptr, 16);
    return RGB(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
}

PtrArray* ReferenceZones()
{
    PtrArray* list = NewPtrArray(10);
    list->Push(new CGlassRoundRect(Hex("FF6060"), Hex("E00000"), Hex("A00000"), Hex("FF4040"), Hex("600000")));
    list->Push(new CGlassRoundRect(Hex("FFFF80"), Hex("E0E000"), Hex("A0A000"), Hex("FFFF40"), Hex("606000")));
    list->Push(new CGlassRoundRect(Hex("80FF80"), Hex("00E000"), Hex("00A000"), Hex("40FF40"), Hex("006000")));
    list->Push(new CGlassRoundRect(Hex("E0E0E0"), Hex("C0C0C0"), Hex("808080"), Hex("A0A0A0"), Hex("404040")));
    return list;
}

} // namespace

TEST(IndicatorTest, BarsMatchTheDevicePictures)
{
    const auto cases = testsupport::ReferenceCases("ind");
    ASSERT_FALSE(cases.empty());
    PtrArray* zones = ReferenceZones(); // shared, so the fill caches are reused as on the device
    for (const auto& c : cases) {
        ASSERT_EQ(c.args.size(), 6u) << c.name;
        const int w = std::stoi(c.args[0]);
        const int h = std::stoi(c.args[1]);
        gdi::Surface surface(w + 4, h + 4, false, kBackground);
        HDC dc = gdi::MakeSurfaceDC(&surface);
        FixedIndicator indicator(2, 2, 2 + w, 2 + h);
        indicator.GetConfig()->SetRedZone(std::stoi(c.args[3]));
        indicator.GetConfig()->SetYellowZone(std::stoi(c.args[4]));
        if (c.args[5] == "0")
            indicator.GetConfig()->ClearFlags(INDICATOR_ZONES);
        indicator.SetPosition(std::stoi(c.args[2]));
        indicator.Draw(dc, zones);
        DeleteDC(dc);
        const gdi::Surface expected = testsupport::LoadPng(testsupport::ReferencePicture(c.name));
        EXPECT_EQ(testsupport::CompareWithReference(surface, expected, c.name), "") << c.name;
    }
    itemstest::ReleasePalettes(zones);
}
