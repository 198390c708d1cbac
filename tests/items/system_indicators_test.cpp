#include "items/system_indicators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crt/wide.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/device.h"
#include "platform/kernel/power.h"
#include "support/test_support.h"

using testsupport::U8;

namespace {

constexpr std::uint64_t KB = 1024;
const char16_t* const kCard = u"\\Storage Card";

// Every figure comes from the simulated device; none from the host.
class SystemIndicatorsTest : public testing::Test {
protected:
    void SetUp() override
    {
        kernel::Device().Reset();
        kernel::Device().SetBatteryPercent(50);
        kernel::Device().SetBatteryFlag(0);
        kernel::Device().SetAcLineStatus(0);
        kernel::Device().SetMemory(kernel::SimulatedAmount{64 * 1024 * KB, 32 * 1024 * KB});
        kernel::Device().SetStore(kernel::SimulatedAmount{128 * 1024 * KB, 100 * 1024 * KB});
    }
    void TearDown() override { kernel::Device().Reset(); }

    static void SetCard(std::uint64_t totalKb, std::uint64_t freeKb, bool present = true)
    {
        kernel::Device().SetCard(kCard, kernel::SimulatedCard{present, totalKb * KB, freeKb * KB});
    }
};

template <class Indicator>
std::string ValueText(const Indicator& indicator)
{
    WCHAR text[kValueTextSize];
    indicator.FormatValue(text, kValueTextSize);
    return U8(text);
}

} // namespace

TEST_F(SystemIndicatorsTest, BatteryAnimatesWhileChargingAndFallsBackToZero)
{
    struct Case {
        BYTE charge;
        std::vector<int> steps; // percent of the width, one per update
    };
    const Case cases[] = {{45, {10, 20, 30, 40, 0, 10}}, {50, {10, 20, 30, 40, 50, 0}}, {5, {0, 0, 0}}};
    for (const Case& c : cases) {
        kernel::Device().SetBatteryPercent(c.charge);
        kernel::Device().SetBatteryFlag(BATTERY_FLAG_CHARGING);
        CBattery battery(0, 0, 200, 10); // 200 px: each step is two pixels
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_TRUE(battery.SetRect(0, 0, 200, 10)) << "every charging update is a change";
            EXPECT_EQ(battery.GetPosition(), c.steps[i] * 2) << "charge " << int(c.charge) << ", update " << i;
        }
        EXPECT_EQ(ValueText(battery), std::to_string(c.charge) + "%");
    }
}

TEST_F(SystemIndicatorsTest, BatteryStepSurvivesUnplugging)
{
    kernel::Device().SetBatteryPercent(45);
    kernel::Device().SetBatteryFlag(BATTERY_FLAG_CHARGING);
    CBattery battery(0, 0, 100, 10);
    battery.SetRect(0, 0, 100, 10);
    battery.SetRect(0, 0, 100, 10);
    EXPECT_EQ(battery.GetPosition(), 20);

    kernel::Device().SetBatteryFlag(BATTERY_FLAG_HIGH);
    EXPECT_TRUE(battery.SetRect(0, 0, 100, 10));
    EXPECT_EQ(battery.GetPosition(), 45);

    kernel::Device().SetBatteryFlag(BATTERY_FLAG_CHARGING);
    battery.SetRect(0, 0, 100, 10);
    EXPECT_EQ(battery.GetPosition(), 30);
}

TEST_F(SystemIndicatorsTest, BatteryShowsTheChargeWithoutPlainChargingFlagOrAnimation)
{
    kernel::Device().SetBatteryPercent(45);
    kernel::Device().SetBatteryFlag(BATTERY_FLAG_CHARGING | BATTERY_FLAG_HIGH); // 9 does not animate
    CBattery battery(0, 0, 100, 10);
    EXPECT_TRUE(battery.SetRect(0, 0, 100, 10));
    EXPECT_EQ(battery.GetPosition(), 45);
    EXPECT_FALSE(battery.SetRect(0, 0, 100, 10)) << "same fill, same flag";
    EXPECT_EQ(battery.GetPosition(), 45);

    kernel::Device().SetBatteryFlag(BATTERY_FLAG_CHARGING);
    battery.GetConfig()->ClearFlags(INDICATOR_CHARGE_ANIMATION);
    EXPECT_TRUE(battery.SetRect(0, 0, 100, 10)) << "the flag byte changed";
    EXPECT_EQ(battery.GetPosition(), 45);
    EXPECT_EQ(battery.GetAnimationStep(), 0);
}

TEST_F(SystemIndicatorsTest, BatteryReportsAFlagChangeWithAnUnchangedFill)
{
    kernel::Device().SetBatteryPercent(60);
    kernel::Device().SetBatteryFlag(0);
    CBattery battery(0, 0, 37, 10);
    EXPECT_TRUE(battery.SetRect(0, 0, 37, 10));
    EXPECT_EQ(battery.GetPosition(), 22); // 60 * 37 = 2220, * 0.01
    kernel::Device().SetBatteryFlag(BATTERY_FLAG_HIGH);
    EXPECT_TRUE(battery.SetRect(0, 0, 37, 10));
    EXPECT_FALSE(battery.SetRect(0, 0, 37, 10));
}

TEST_F(SystemIndicatorsTest, BatteryWithoutFigureShowsFull)
{
    kernel::Device().SetBatteryPercent(BATTERY_PERCENTAGE_UNKNOWN);
    kernel::Device().SetBatteryFlag(BATTERY_FLAG_NO_BATTERY);
    CBattery battery(0, 0, 80, 10);
    EXPECT_EQ(battery.GetPosition(), 0) << "no query before the first SetRect";
    battery.SetRect(0, 0, 80, 10);
    EXPECT_EQ(battery.GetCharge(), 100);
    EXPECT_EQ(battery.GetPosition(), 80);
    EXPECT_EQ(ValueText(battery), "100%");
}

TEST_F(SystemIndicatorsTest, ProgramMemoryReadsAtConstruction)
{
    kernel::Device().SetMemory(kernel::SimulatedAmount{65536 * KB, 16384 * KB});
    CProgramMemory memory(0, 0, 40, 10);
    EXPECT_EQ(memory.GetTotal(), 65536u);
    EXPECT_EQ(memory.GetFree(), 16384u);
    EXPECT_EQ(memory.GetPosition(), 10);
    EXPECT_EQ(ValueText(memory), "16.0M");
    EXPECT_FALSE(memory.SetRect(0, 0, 40, 10));
    EXPECT_TRUE(memory.SetRect(0, 0, 80, 10));
    EXPECT_EQ(memory.GetPosition(), 20);
}

TEST_F(SystemIndicatorsTest, StoreMemoryTakesTheStoreFiguresAtItsFirstSetRect)
{
    kernel::Device().SetMemory(kernel::SimulatedAmount{65536 * KB, 16384 * KB});
    kernel::Device().SetStore(kernel::SimulatedAmount{61440 * KB, 30720 * KB});
    CStoreMemory store(0, 0, 40, 10);
    EXPECT_EQ(store.GetFree(), 16384u) << "the program-memory query of its construction";
    EXPECT_TRUE(store.SetRect(0, 0, 40, 10));
    EXPECT_EQ(store.GetTotal(), 61440u);
    EXPECT_EQ(store.GetFree(), 30720u);
    EXPECT_EQ(store.GetPosition(), 20);
    EXPECT_EQ(ValueText(store), "30.0M");
}

TEST_F(SystemIndicatorsTest, NoTotalGivesAnEmptyBar)
{
    kernel::Device().SetMemory(kernel::SimulatedAmount{0, 0});
    kernel::Device().SetStore(kernel::SimulatedAmount{0, 0});
    CProgramMemory memory(0, 0, 40, 10);
    EXPECT_EQ(memory.GetPosition(), 0);
    CStoreMemory store(0, 0, 40, 10);
    store.SetRect(0, 0, 40, 10);
    EXPECT_EQ(store.GetPosition(), 0);
    EXPECT_EQ(ValueText(store), "0.0M");

    SetCard(0, 0);
    CStorageCard card(0, 0, 40, 10, kCard);
    EXPECT_EQ(card.GetPosition(), 0);
}

TEST_F(SystemIndicatorsTest, CardTextSwitchesToGigabytesAbove1000Megabytes)
{
    struct Case {
        std::uint64_t freeKb;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {16384, "16.0M"},
        {1024000, "1000.0M"},
        {1024001, "0.98G"},
        {1048576, "1.00G"},
        {0, "0.0M"},
        {3 * 1048576 + 524288, "3.50G"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SetCard(4 * 1048576, c.freeKb);
        CStorageCard card(0, 0, 100, 10, kCard);
        EXPECT_EQ(card.GetFree(), c.freeKb);
        EXPECT_EQ(ValueText(card), c.text) << c.freeKb << " KB";
    }
}

TEST_F(SystemIndicatorsTest, CardFillIsTheFreeShareOfTheWidth)
{
    SetCard(2 * 1048576, 1536000);
    CStorageCard card(0, 0, 100, 10, kCard);
    EXPECT_EQ(card.GetTotal(), 2u * 1048576);
    EXPECT_EQ(card.GetPosition(), 73); // 1536000 / 2097152 * 100 = 73.2
    EXPECT_FALSE(card.SetRect(0, 0, 100, 10));
    EXPECT_TRUE(card.SetRect(0, 0, 200, 10));
    EXPECT_EQ(card.GetPosition(), 146);
}

TEST_F(SystemIndicatorsTest, FailingCardClearsItsFillOnceAndKeepsTheTotal)
{
    SetCard(1048576, 524288);
    CStorageCard card(0, 0, 100, 10, kCard);
    EXPECT_EQ(card.GetPosition(), 50);

    SetCard(0, 0, false); // the card is taken out
    EXPECT_TRUE(card.SetRect(0, 0, 100, 10));
    EXPECT_EQ(card.GetPosition(), 0);
    EXPECT_EQ(card.GetFree(), 0u);
    EXPECT_EQ(card.GetTotal(), 1048576u);
    EXPECT_FALSE(card.SetRect(0, 0, 100, 10)) << "silent afterwards";
    EXPECT_EQ(ValueText(card), "0.0M");
}

TEST_F(SystemIndicatorsTest, CardThatCannotBeQueriedFromTheStartStaysEmpty)
{
    SetCard(0, 0, false);
    CStorageCard card(0, 0, 100, 10, kCard);
    EXPECT_FALSE(card.SetRect(0, 0, 100, 10));
    EXPECT_EQ(card.GetPosition(), 0);
    EXPECT_EQ(ValueText(card), "0.0M");
}

TEST_F(SystemIndicatorsTest, EmptyCardPathMeasuresNothing)
{
    // An empty path would mean the object store to the disk query: it must not be asked.
    for (const WCHAR* path : {static_cast<const WCHAR*>(u""), static_cast<const WCHAR*>(nullptr)}) {
        CStorageCard card(0, 0, 100, 10, path);
        EXPECT_FALSE(card.SetRect(0, 0, 100, 10));
        EXPECT_EQ(card.GetPosition(), 0);
        EXPECT_EQ(card.GetTotal(), 0u);
        EXPECT_EQ(ValueText(card), "0.0M");
    }
}

TEST_F(SystemIndicatorsTest, CardPathBeyondItsBufferIsRefusedNotCut)
{
    // A card sits at the path's first 199 characters: a cut path would measure that card.
    std::u16string path = u"\\Storage Card\\";
    path.append(300, u'a');
    const std::u16string cut = path.substr(0, kCardPathSize - 1);
    kernel::Device().SetCard(cut, kernel::SimulatedCard{true, 4096 * KB, 1024 * KB});
    CStorageCard card(0, 0, 100, 10, path.c_str());
    EXPECT_EQ(std::u16string(card.GetPath()), u"");
    EXPECT_EQ(card.GetTotal(), 0u);
    EXPECT_EQ(ValueText(card), "0.0M");

    // The longest path that fits is kept whole.
    CStorageCard fits(0, 0, 100, 10, cut.c_str());
    EXPECT_EQ(std::u16string(fits.GetPath()), cut);
    EXPECT_EQ(fits.GetTotal(), 4096u);
}

TEST_F(SystemIndicatorsTest, ValueTextsAreDrawnCentredInTheGivenRectangle)
{
    kernel::Device().SetBatteryPercent(45);
    SetCard(4 * 1048576, 1024001);
    CBattery battery(0, 0, 100, 10);
    battery.SetRect(0, 0, 100, 10);
    CProgramMemory memory(0, 0, 100, 10);
    CStorageCard card(0, 0, 100, 10, kCard);

    struct Case {
        CIndicator* indicator;
        const char16_t* text;
    };
    const Case cases[] = {{&battery, u"45%"}, {&memory, u"32.0M"}, {&card, u"0.98G"}};
    const RECT box{6, 3, 86, 21};
    for (const Case& c : cases) {
        gdi::Surface drawn(92, 24, false, gdi::kOpaque);
        gdi::Surface expected(92, 24, false, gdi::kOpaque);
        HDC dc = gdi::MakeSurfaceDC(&drawn);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        c.indicator->DrawValue(dc, box);
        DeleteDC(dc);

        dc = gdi::MakeSurfaceDC(&expected);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        RECT r = box;
        DrawTextW(dc, c.text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        DeleteDC(dc);

        EXPECT_EQ(drawn.pixels, expected.pixels) << U8(c.text);
        bool inked = false;
        for (std::uint32_t p : drawn.pixels)
            inked = inked || p != gdi::kOpaque;
        EXPECT_TRUE(inked) << U8(c.text);
    }
}
