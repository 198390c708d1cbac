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

// The device written as a profile reads back as the same device, with one change; the host's
// device writes nothing. Card paths and backlight names keep their spelling, a card that is
// out stays out.
TEST_F(DeviceTest, ProfileTextRestoresTheSameDevice)
{
    EXPECT_EQ(device.ProfileText(), "");
    EXPECT_FALSE(device.Simulated());
    const char* const profiles[] = {
        "battery.percent = 45\nbattery.flag = 9\nac.line = 1\nmemory.total = 64M\nmemory.free = 30M\n"
        "card[\\Storage Card].total = 2G\ncard[\\Storage Card].free = 1500M\ncard[\\SD].present = 0\n"
        "backlight.BrightNess = 10\nbacklight.@ = 3\n",
        "store.total = 1T\nstore.free = 0\nbacklight = absent\n",
        "CARD[\\Ä Karte\\].TOTAL = 0x10\ncard[\\ä karte].free = 1K\n",
    };
    for (const char* profile : profiles) {
        SCOPED_TRACE(profile);
        ASSERT_TRUE(device.RestoreProfileText(profile));
        EXPECT_TRUE(device.Simulated());
        const std::string written = device.ProfileText();
        kernel::SimulatedDevice again;
        int heard = 0;
        again.Subscribe([&] { ++heard; });
        ASSERT_TRUE(again.RestoreProfileText(written));
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(again.ProfileText(), written);
        EXPECT_EQ(again.BatteryFlag(), device.BatteryFlag());
        EXPECT_EQ(again.Cards().size(), device.Cards().size());
        EXPECT_EQ(again.Backlight(), device.Backlight());
    }
    // A card named twice in other spellings is one card, written under its first name.
    EXPECT_EQ(device.ProfileText(), "card[\\Ä Karte\\].total = 16\ncard[\\Ä Karte\\].free = 1024\n");
    // Restoring starts from the host's figures: nothing of the device before stays.
    ASSERT_TRUE(device.RestoreProfileText("ac.line = 0\n"));
    EXPECT_TRUE(device.Cards().empty());
    EXPECT_EQ(device.ProfileText(), "ac.line = 0\n");
}

// Many lines of the same family each find their entry: later lines replace earlier ones of the
// same (folded) card or value, and every other entry stays.
TEST_F(DeviceTest, ManyCardAndBacklightLinesKeepOneEntryEach)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "card[\\Card " + std::to_string(i) + "].total = " + std::to_string(i) + "\ncard[\\card " +
                std::to_string(i) + "\\].free = 1\nbacklight.Level" + std::to_string(i % 7) + " = " +
                std::to_string(i) + "\n";
    ASSERT_TRUE(device.ApplyProfile(text, nullptr));
    EXPECT_EQ(device.Cards().size(), 3000u);
    ASSERT_TRUE(device.CardFor(u"\\CARD 1234\\DCIM"));
    EXPECT_EQ(device.CardFor(u"\\CARD 1234\\DCIM")->total, 1234u);
    EXPECT_EQ(device.CardFor(u"\\CARD 1234\\DCIM")->free, 1u);
    const auto values = device.BacklightValues();
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(values[0], (std::pair<std::u16string, DWORD>{u"Level0", 2996}));
    EXPECT_EQ(values[6], (std::pair<std::u16string, DWORD>{u"Level6", 2995}));
    // A profile over the device replaces its card in place and keeps the others.
    ASSERT_TRUE(device.ApplyProfile("card[\\card 5].present = 0\n", nullptr));
    EXPECT_EQ(device.Cards().size(), 3000u);
    EXPECT_FALSE(device.CardFor(u"\\Card 5")->present);
    EXPECT_EQ(device.Cards()[5].first, u"\\card 5");
}

} // namespace
