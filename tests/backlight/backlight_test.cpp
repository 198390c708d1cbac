#include "backlight/brightness.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/kernel/library.h"
#include "platform/kernel/power.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

const fs::path kVendor = VENDOR_LIBRARY_DIR;

class BacklightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kernel::Device().Reset();
        setenv("GARBWISE_REGISTRY", (dir / "registry.reg").c_str(), 1);
        UseProgramFolder(dir.path()); // no vendor library there
    }
    void TearDown() override
    {
        kernel::ClearModuleFileNameOverride();
        unsetenv("GARBWISE_REGISTRY");
        kernel::Device().Reset();
    }
    static void UseProgramFolder(const fs::path& folder)
    {
        kernel::SetModuleFileNameOverride(testsupport::ToDevicePath(folder / "garbwise"));
    }
    void WriteRegistry(const std::string& values)
    {
        std::ofstream(dir / "registry.reg", std::ios::binary | std::ios::trunc)
            << "Windows Registry Editor Version 5.00\r\n\r\n"
            << "[HKEY_CURRENT_USER\\ControlPanel\\Backlight]\r\n"
            << values;
    }
    ScratchDir dir;
};

TEST_F(BacklightTest, CompleteVendorLibraryIsChosen)
{
    UseProgramFolder(kVendor / "complete");
    WriteRegistry("\"BrightNess\"=dword:3\r\n\"MAXBrightness\"=dword:a\r\n"); // not consulted
    std::unique_ptr<IBrightness> controller(CreateBacklightController());
    ASSERT_TRUE(controller);
    ASSERT_TRUE(dynamic_cast<CIPaqBrightness*>(controller.get()));
    EXPECT_EQ(controller->minimum, 0);
    EXPECT_EQ(controller->maximum, 20);
    EXPECT_EQ(controller->GetBatteryLevel(), 7);
    EXPECT_EQ(controller->GetAcLevel(), 13);

    // Levels are asked afresh at every read: change them through the library's own setters.
    HMODULE library = LoadLibraryW(u"iPAQUtil.dll");
    ASSERT_TRUE(library);
    auto setOnBattery =
        reinterpret_cast<BrightnessSetter>(GetProcAddressW(library, u"iPAQSetOnBatteryBrightnessLevel"));
    auto setOnPower = reinterpret_cast<BrightnessSetter>(GetProcAddressW(library, u"iPAQSetOnPowerBrightnessLevel"));
    setOnBattery(2);
    setOnPower(19);
    EXPECT_EQ(controller->GetBatteryLevel(), 2);
    EXPECT_EQ(controller->GetAcLevel(), 19);
    setOnBattery(7);
    setOnPower(13);
    FreeLibrary(library);

    // The controller keeps the library loaded for the life of the program.
    std::string path = (kVendor / "complete/iPAQUtil.so").string();
    controller.reset();
    void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_TRUE(still);
    if (still)
        dlclose(still);
}

TEST_F(BacklightTest, VendorGetterThatWritesNothingReadsZero)
{
    UseProgramFolder(kVendor / "silent");
    std::unique_ptr<IBrightness> controller(CreateBacklightController());
    ASSERT_TRUE(dynamic_cast<CIPaqBrightness*>(controller.get()));
    EXPECT_EQ(controller->GetBatteryLevel(), 0);
    EXPECT_EQ(controller->GetAcLevel(), 0);
}

TEST_F(BacklightTest, IncompleteVendorLibraryIsUnloaded)
{
    UseProgramFolder(kVendor / "partial");
    WriteRegistry("\"BrightNess\"=dword:4\r\n\"ACBrightNess\"=dword:0000000b\r\n");
    std::unique_ptr<IBrightness> controller(CreateBacklightController());
    ASSERT_TRUE(dynamic_cast<CStandartBrightness*>(controller.get()));
    EXPECT_EQ(controller->GetBatteryLevel(), 4);
    EXPECT_EQ(controller->GetAcLevel(), 11);
    std::string path = (kVendor / "partial/iPAQUtil.so").string();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_FALSE(handle) << "the incomplete library is still loaded";
    if (handle)
        dlclose(handle);
}

struct ProbeCase {
    const char* what;
    const char* values; // registry lines of the backlight key
    const char16_t* batteryName;
    const char16_t* acName;
    int maximum;
    int battery;
    int ac;
};

TEST_F(BacklightTest, RegistryProbing)
{
    // clang-format off
    const ProbeCase cases[] = {
        {"first name of each list wins", "\"BatteryBrigthness\"=dword:2\r\n\"BacklightLuminanceLevel\"=dword:3\r\n\"BrightNess\"=dword:4\r\n" "\"ACBrigthness\"=dword:5\r\n\"ACBacklightLuminanceLevel\"=dword:6\r\n", u"BrightNess", u"ACBacklightLuminanceLevel", 20, 4, 6},
        {"second name before the third", "\"BatteryBrigthness\"=dword:2\r\n\"BacklightLuminanceLevel\"=dword:3\r\n" "\"ACBrigthness\"=dword:5\r\n\"ACBacklightLuminanceLevel\"=dword:6\r\n", u"BacklightLuminanceLevel", u"ACBacklightLuminanceLevel", 20, 3, 6},
        {"names compare without regard to case", "\"brightness\"=dword:1\r\n\"ACBRIGHTNESS\"=dword:2\r\n", u"BrightNess", u"ACBrightNess", 20, 1, 2},
        {"luminance names", "\"BacklightLuminanceLevel\"=dword:3\r\n\"ACBacklightLuminanceLevel\"=dword:9\r\n", u"BacklightLuminanceLevel", u"ACBacklightLuminanceLevel", 20, 3, 9},
        {"battery name only", "\"BatteryBrigthness\"=dword:8\r\n", u"BatteryBrigthness", nullptr, 20, 8, -1},
        {"no AC name reads the default value", "\"BatteryBrigthness\"=dword:8\r\n@=dword:6\r\n", u"BatteryBrigthness", nullptr, 20, 8, 6},
        {"AC misspelt name", "\"ACBrigthness\"=dword:0000000c\r\n", nullptr, u"ACBrigthness", 20, -1, 12},
        {"MAXBrightness without a scale", "\"MAXBrightness\"=dword:a\r\n", nullptr, nullptr, 10, -1, -1},
        {"scale before MAXBrightness", "\"MAXBrightness\"=dword:a\r\n\"MAXBrightnessScale\"=dword:5\r\n", nullptr, nullptr, 5, -1, -1},
        {"a zero maximum is taken", "\"MAXBrightness\"=dword:0\r\n", nullptr, nullptr, 0, -1, -1},
        {"longer than 4 bytes counts as absent", "\"BrightNess\"=\"bright\"\r\n\"BacklightLuminanceLevel\"=hex:01,02,03,04,05\r\n" "\"BatteryBrigthness\"=dword:2\r\n\"MAXBrightnessScale\"=\"twelve\"\r\n\"MAXBrightness\"=dword:c\r\n", u"BatteryBrigthness", nullptr, 12, 2, -1},
        {"the stored type is not examined", "\"BrightNess\"=hex:10,01\r\n\"ACBrightNess\"=\"a\"\r\n", u"BrightNess", u"ACBrightNess", 20, 0x0110, 0x61},
        {"an empty key", "", nullptr, nullptr, 20, -1, -1},
    };
    // clang-format on
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRegistry(c.values);
        CStandartBrightness controller;
        auto name = [](const WCHAR* text) { return text ? std::u16string(text) : std::u16string(u"(none)"); };
        EXPECT_EQ(name(controller.BatteryValueName()), name(c.batteryName));
        EXPECT_EQ(name(controller.AcValueName()), name(c.acName));
        EXPECT_EQ(controller.minimum, 0);
        EXPECT_EQ(controller.maximum, c.maximum);
        EXPECT_EQ(controller.GetBatteryLevel(), c.battery);
        EXPECT_EQ(controller.GetAcLevel(), c.ac);
    }
}

TEST_F(BacklightTest, NoKeyAtAll)
{
    // No registry file, then a file without the key.
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<IBrightness> controller(CreateBacklightController());
        ASSERT_TRUE(dynamic_cast<CStandartBrightness*>(controller.get()));
        EXPECT_EQ(controller->maximum, 20);
        EXPECT_EQ(controller->GetBatteryLevel(), -1);
        EXPECT_EQ(controller->GetAcLevel(), -1);
        std::ofstream(dir / "registry.reg")
            << "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\ControlPanel]\n";
    }
}

TEST_F(BacklightTest, LevelsAreReadAfreshNamesAreNot)
{
    WriteRegistry("\"BrightNess\"=dword:4\r\n");
    CStandartBrightness controller;
    WriteRegistry("\"BrightNess\"=dword:00000010\r\n\"ACBrightNess\"=dword:5\r\n");
    EXPECT_EQ(controller.GetBatteryLevel(), 16);
    EXPECT_EQ(controller.GetAcLevel(), -1); // no AC name was found at construction: the default value
}

TEST_F(BacklightTest, SimulatedDeviceBacklight)
{
    WriteRegistry("\"BrightNess\"=dword:4\r\n");
    kernel::Device().SetBacklightValue(u"BrightNess", 9);
    kernel::Device().SetBacklightValue(u"ACBrightNess", 15);
    kernel::Device().SetBacklightValue(u"MAXBrightness", 16);
    std::unique_ptr<IBrightness> controller(CreateBacklightController());
    EXPECT_EQ(controller->maximum, 16);
    EXPECT_EQ(controller->GetBatteryLevel(), 9);
    EXPECT_EQ(controller->GetAcLevel(), 15);
    kernel::Device().SetBacklightValue(u"BrightNess", 2);
    EXPECT_EQ(controller->GetBatteryLevel(), 2);
}

TEST_F(BacklightTest, PowerSource)
{
    struct Case {
        BYTE line;
        bool onBattery;
        // clang-format off
    } cases[] = {
        {AC_LINE_OFFLINE, true},
        {AC_LINE_ONLINE, false},
        {AC_LINE_BACKUP_POWER, true},
        {AC_LINE_UNKNOWN, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        kernel::Device().SetAcLineStatus(c.line);
        EXPECT_EQ(IsOnBatteryPower(), c.onBattery) << int(c.line);
    }
}

} // namespace
