#include "items/brightness_today.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backlight/brightness.h"
#include "items/recording_palette.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/device.h"
#include "platform/kernel/power.h"
#include "support/reference_image.h"
#include "support/test_support.h"

using itemstest::RangeCall;

namespace {

class FakeBrightness : public IBrightness {
public:
    FakeBrightness(int battery, int ac, int min = 0, int max = 20) : battery(battery), ac(ac)
    {
        minimum = min;
        maximum = max;
    }
    int GetBatteryLevel() override
    {
        ++batteryReads;
        return battery;
    }
    int GetAcLevel() override
    {
        ++acReads;
        return ac;
    }
    int battery;
    int ac;
    int batteryReads = 0;
    int acReads = 0;
};

class BrightnessTodayTest : public testing::Test {
protected:
    void SetUp() override
    {
        kernel::Device().Reset();
        kernel::Device().SetAcLineStatus(AC_LINE_OFFLINE);
    }
    void TearDown() override { kernel::Device().Reset(); }
};

std::string ValueText(const CBrighnessToday& slider)
{
    WCHAR text[100];
    slider.FormatValue(text, 100);
    return testsupport::U8(text);
}

constexpr std::uint32_t kBackground = gdi::PixelFromColor(RGB(0x12, 0x34, 0x56));

} // namespace

TEST_F(BrightnessTodayTest, LevelGivesTheKnobPosition)
{
    struct Case {
        int level, min, max, width;
        LONG level_after, position;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {10, 0, 20, 100, 10, 50, "10"},
        {25, 0, 20, 100, 20, 100, "20"},
        // above the maximum: shown at the maximum
        {0, 0, 20, 100, 0, 0, "0"},
        {7, 0, 20, 37, 7, 12, "7"},
        // 7 / 20 * 37 = 12.95
        {0, 5, 25, 100, 0, -25, "0"},
        // below the minimum: left of the track
        {-2, 0, 20, 100, -2, -10, "-2"},
        // only -1 means no level; there is no lower bound
        {10, 10, 10, 100, 10, 0, "10"},
        // an empty range leaves the knob at the left end
        {3, 0, 0, 100, 0, 0, "0"},
        // a registry maximum of 0
    };
    // clang-format on
    for (const Case& c : cases) {
        FakeBrightness controller(c.level, -1, c.min, c.max);
        CBrighnessToday slider(0, 0, c.width, 13, &controller);
        EXPECT_EQ(slider.GetLevel(), c.level_after) << "level " << c.level << " of " << c.min << ".." << c.max;
        EXPECT_EQ(slider.GetPosition(), c.position) << "level " << c.level << " of " << c.min << ".." << c.max;
        EXPECT_EQ(ValueText(slider), c.text);
    }
}

TEST_F(BrightnessTodayTest, MissingLevelKeepsTheLastOne)
{
    FakeBrightness controller(-1, -1);
    CBrighnessToday slider(0, 0, 100, 13, &controller);
    EXPECT_EQ(slider.GetLevel(), 1);
    EXPECT_EQ(slider.GetPosition(), 0);
    EXPECT_EQ(ValueText(slider), "1");

    controller.battery = 15;
    EXPECT_TRUE(slider.SetRect(0, 0, 100, 13));
    EXPECT_EQ(slider.GetPosition(), 75);

    controller.battery = -1;
    EXPECT_FALSE(slider.SetRect(0, 0, 100, 13));
    EXPECT_EQ(slider.GetLevel(), 15);
    EXPECT_EQ(slider.GetPosition(), 75);
    EXPECT_EQ(ValueText(slider), "15");
}

TEST_F(BrightnessTodayTest, PowerSourceChoosesTheLevelRead)
{
    kernel::Device().SetAcLineStatus(AC_LINE_ONLINE);
    FakeBrightness controller(4, 16);
    CBrighnessToday slider(0, 0, 100, 13, &controller);
    EXPECT_FALSE(slider.GetOnBattery());
    EXPECT_EQ(slider.GetLevel(), 16);
    EXPECT_EQ(controller.batteryReads, 0);

    kernel::Device().SetAcLineStatus(AC_LINE_OFFLINE);
    EXPECT_TRUE(slider.SetRect(0, 0, 100, 13));
    EXPECT_TRUE(slider.GetOnBattery());
    EXPECT_EQ(slider.GetLevel(), 4);
    EXPECT_EQ(slider.GetPosition(), 20);

    // "No information" counts as battery power.
    kernel::Device().SetAcLineStatus(AC_LINE_UNKNOWN);
    slider.SetRect(0, 0, 100, 13);
    EXPECT_EQ(controller.acReads, 1);
    EXPECT_EQ(controller.batteryReads, 2);
}

TEST_F(BrightnessTodayTest, PowerChangeAloneIsReportedOnlyWithoutALevel)
{
    FakeBrightness controller(10, 10);
    CBrighnessToday slider(0, 0, 100, 13, &controller);
    kernel::Device().SetAcLineStatus(AC_LINE_ONLINE);
    EXPECT_FALSE(slider.SetRect(0, 0, 100, 13)) << "same position on the other source";

    controller.battery = -1;
    kernel::Device().SetAcLineStatus(AC_LINE_OFFLINE);
    EXPECT_TRUE(slider.SetRect(0, 0, 100, 13));
    EXPECT_FALSE(slider.SetRect(0, 0, 100, 13));
}

TEST_F(BrightnessTodayTest, NoControllerKeepsTheInitialLevel)
{
    CBrighnessToday slider(0, 0, 100, 13, nullptr);
    EXPECT_FALSE(slider.SetRect(0, 0, 100, 13));
    EXPECT_EQ(slider.GetLevel(), 1);
    EXPECT_EQ(slider.GetPosition(), 0);
}

TEST_F(BrightnessTodayTest, ThirteenPixelSliderGeometry)
{
    FakeBrightness controller(10, 10); // position 50 of 100
    const LONG l = 8;
    const LONG t = 4;
    CBrighnessToday slider(l, t, l + 100, t + 13, &controller);
    ASSERT_EQ(slider.GetPosition(), 50);

    std::vector<RangeCall> log;
    PtrArray* palettes = NewPtrArray(10);
    palettes->Push(new itemstest::RecordingPalette("Knob", &log));

    gdi::Surface surface(l + 110, t + 20, false, kBackground);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    slider.Draw(dc, palettes);
    DeleteDC(dc);

    // half = 6: the knob is 12 pixels wide, centred on the position, drawn from 0 to 13.
    const std::vector<RangeCall> expected{{"Knob", RECT{l + 50 - 6, t, l + 50 + 6, t + 13}, 0, 13}};
    EXPECT_EQ(log, expected);

    // m = t + 7: the track covers rows m - 2 .. m + 1, the outline rows m - 3 and m + 2 and the
    // columns l and r, without the four corner pixels.
    const LONG m = t + 7;
    const LONG r = l + 100;
    const std::uint32_t black = gdi::PixelFromColor(0);
    for (LONG y = t; y < t + 13; ++y) {
        const bool track = y >= m - 2 && y <= m + 1;
        EXPECT_EQ(surface.At(l + 20, y) != kBackground, track || y == m - 3 || y == m + 2) << "row " << y;
        EXPECT_EQ(surface.At(l, y), track ? black : kBackground) << "left outline, row " << y;
        EXPECT_EQ(surface.At(r, y), track ? black : kBackground) << "right outline, row " << y;
    }
    EXPECT_EQ(surface.At(l + 1, m - 3), black);
    EXPECT_EQ(surface.At(r - 1, m - 3), black);
    EXPECT_EQ(surface.At(l + 1, m + 2), black);
    EXPECT_EQ(surface.At(r - 1, m + 2), black);
    itemstest::ReleasePalettes(palettes);
}

TEST_F(BrightnessTodayTest, NoKnobFillDrawsNothing)
{
    FakeBrightness controller(10, 10);
    CBrighnessToday slider(2, 2, 50, 15, &controller);
    gdi::Surface surface(60, 20, false, kBackground);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    PtrArray* empty = NewPtrArray(10);
    PtrArray* nullEntry = NewPtrArray(10);
    nullEntry->Push(nullptr);
    slider.Draw(dc, nullptr);
    slider.Draw(dc, empty);
    slider.Draw(dc, nullEntry);
    DeleteDC(dc);
    for (std::uint32_t p : surface.pixels)
        ASSERT_EQ(p, kBackground);
    delete empty;
    delete nullEntry;
}

TEST_F(BrightnessTodayTest, SlidersMatchTheDevicePictures)
{
    const auto cases = testsupport::ReferenceCases("slider");
    ASSERT_FALSE(cases.empty());
    PtrArray* palettes = NewPtrArray(10);
    palettes->Push(new CGlassRoundRect(RGB(0xB0, 0xD0, 0xFF), RGB(0x60, 0x90, 0xE0), RGB(0x20, 0x50, 0xC0),
                                       RGB(0x40, 0x70, 0xF0), RGB(0x10, 0x20, 0x60)));
    for (const auto& c : cases) {
        ASSERT_EQ(c.args.size(), 4u) << c.name;
        const int w = std::stoi(c.args[0]);
        const int h = std::stoi(c.args[1]);
        const int pos = std::stoi(c.args[2]);
        const int l = 2 + h / 2;
        // With a range of 0..w on a bar w pixels wide, the level is the position.
        FakeBrightness controller(pos, pos, 0, w);
        CBrighnessToday slider(l, 2, l + w, 2 + h, &controller);
        ASSERT_EQ(slider.GetPosition(), pos) << c.name;

        gdi::Surface surface(w + 4 + h, h + 4, false, kBackground);
        HDC dc = gdi::MakeSurfaceDC(&surface);
        SelectObject(dc, GetStockObject(c.args[3] == "0" ? WHITE_PEN : BLACK_PEN));
        slider.Draw(dc, palettes);
        DeleteDC(dc);
        const gdi::Surface expected = testsupport::LoadPng(testsupport::ReferencePicture(c.name));
        EXPECT_EQ(testsupport::CompareWithReference(surface, expected, c.name), "") << c.name;
    }
    itemstest::ReleasePalettes(palettes);
}
