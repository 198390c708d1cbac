#include "platform/kernel/device.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

constexpr std::uint64_t kMB = 1024 * 1024;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { device.Reset(); }
    void TearDown() override { device.Reset(); }
    kernel::SimulatedDevice device; // a device of its own: the process's stays untouched
};

TEST_F(DeviceTest, ProfileFileSetsEveryFigure)
{
    std::vector<std::string> errors;
    ASSERT_TRUE(device.LoadProfile(testsupport::InputPath("kernel/device.profile").string(), &errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(device.BatteryPercent(), 45);
    EXPECT_EQ(device.BatteryFlag(), 0);
    EXPECT_EQ(device.AcLineStatus(), 0);
    ASSERT_TRUE(device.Memory());
    EXPECT_EQ(device.Memory()->total, 64 * kMB);
    EXPECT_EQ(device.Memory()->free, 30 * kMB);
    EXPECT_EQ(device.Store()->total, 128 * kMB);
    EXPECT_EQ(device.Store()->free, 100 * kMB);
    ASSERT_TRUE(device.CardFor(u"\\storage card\\Music"));
    EXPECT_EQ(device.CardFor(u"\\Storage Card")->total, 2048 * kMB);
    EXPECT_EQ(device.CardFor(u"\\Storage Card")->free, 1500 * kMB);
    ASSERT_TRUE(device.CardFor(u"\\SD Card"));
    EXPECT_FALSE(device.CardFor(u"\\SD Card")->present);
    EXPECT_FALSE(device.CardFor(u"\\Windows"));
    EXPECT_EQ(device.Backlight(), kernel::BacklightMode::Values);
    auto values = device.BacklightValues();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].first, u"BrightNess");
    EXPECT_EQ(values[0].second, 10u);
    EXPECT_EQ(values[1].second, 18u);
}

TEST_F(DeviceTest, DamagedLinesAreReportedAndSkipped)
{
    std::vector<std::string> errors;
    EXPECT_FALSE(device.ApplyProfile("battery.percent = 45\n"
                                     "battery.flag = 256\n"
                                     "ac.line = online\n"
                                     "no equals sign\n"
                                     "Memory.Total = 64M\n"
                                     "store.free = 12Q\n"
                                     "card[\\Storage Card].total = 1G\n"
                                     "card[].free = 1\n"
                                     "backlight.BrightNess = 0x100000000\n"
                                     "backlight.@ = 7\n"
                                     "speaker.volume = 3\n",
                                     &errors));
    std::vector<std::string> want = {
        "line 2: expected a number from 0 to 255 for battery.flag",
        "line 3: expected a number from 0 to 255 for ac.line",
        "line 4: expected key = value",
        "line 6: expected a size in bytes (suffix K, M, G or T) for store.free",
        "line 8: expected card[PATH].total, .free or .present",
        "line 9: expected a 32-bit number for backlight.BrightNess",
        "line 11: unknown key speaker.volume",
        "line 5: memory needs both .total and .free",
        "line 7: card[\\Storage Card] needs both .total and .free",
    };
    EXPECT_EQ(errors, want);
    // The sound lines still apply.
    EXPECT_EQ(device.BatteryPercent(), 45);
    EXPECT_FALSE(device.BatteryFlag());
    EXPECT_FALSE(device.Memory());
    EXPECT_FALSE(device.CardFor(u"\\Storage Card"));
    auto values = device.BacklightValues();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, u"");
    EXPECT_EQ(values[0].second, 7u);

    std::vector<std::string> fileErrors;
    EXPECT_FALSE(device.LoadProfile("/nonexistent/device.profile", &fileErrors));
    ASSERT_EQ(fileErrors.size(), 1u);
    EXPECT_EQ(fileErrors[0], "/nonexistent/device.profile: no such file");
}

TEST_F(DeviceTest, BacklightModes)
{
    device.SetBacklightValue(u"BrightNess", 4);
    device.SetBacklightValue(u"brightness", 6); // the same value, in another case
    ASSERT_EQ(device.BacklightValues().size(), 1u);
    EXPECT_EQ(device.BacklightValues()[0].second, 6u);
    device.RemoveBacklightValue(u"BRIGHTNESS");
    EXPECT_TRUE(device.BacklightValues().empty());
    EXPECT_EQ(device.Backlight(), kernel::BacklightMode::Values); // a key without values

    EXPECT_TRUE(device.ApplyProfile("backlight = absent\n", nullptr));
    EXPECT_EQ(device.Backlight(), kernel::BacklightMode::Absent);
    EXPECT_TRUE(device.ApplyProfile("backlight.MAXBrightness = 10\n", nullptr));
    EXPECT_EQ(device.Backlight(), kernel::BacklightMode::Values);
    device.SetBacklightMode(kernel::BacklightMode::Host);
    EXPECT_TRUE(device.BacklightValues().empty());
}

TEST_F(DeviceTest, ListenersHearEachChangeOnce)
{
    int heard = 0;
    int id = device.Subscribe([&] { ++heard; });
    device.SetBatteryPercent(10);
    device.SetCard(u"\\Storage Card", kernel::SimulatedCard{true, 10, 5});
    EXPECT_EQ(heard, 2);
    device.ApplyProfile("battery.percent = 1\nac.line = 1\nbacklight.BrightNess = 2\n", nullptr);
    EXPECT_EQ(heard, 3); // a whole profile is one change
    device.Reset();
    EXPECT_EQ(heard, 4);
    EXPECT_FALSE(device.BatteryPercent());
    EXPECT_TRUE(device.Cards().empty());

    // A listener may read the device (no lock is held while it runs).
    std::optional<BYTE> seen;
    int reader = device.Subscribe([&] { seen = device.BatteryPercent(); });
    device.SetBatteryPercent(77);
    EXPECT_EQ(seen, 77);

    device.Unsubscribe(id);
    device.Unsubscribe(reader);
    device.SetBatteryPercent(5);
    EXPECT_EQ(heard, 5);
}

} // namespace
