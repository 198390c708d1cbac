/*
 * Checks the battery and mains figures that GetSystemPowerStatusEx derives from a Linux power
 * supply folder. The fixture points the reader at a scratch folder, tests fill it with small text
 * files laid out as the kernel does, and the status read back is compared with what those files
 * should mean. Simulated values lie over the host's figures, and a host reading is shared for
 * about a second, so tests that change the files have to drop that reading or wait it out. The
 * last test uses the real folder of the machine instead.
 */
#include "platform/kernel/power.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "platform/kernel/device.h"
#include "platform/kernel/host_figures.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

using Attributes = std::map<std::string, std::string>;
// One supply: the name of its folder, and the text of each file in it by file name.
struct Supply {
    std::string name;
    Attributes files;
};

// Adds to what is there: files of the same name are overwritten, others stay, and an empty list
// does not even create the root. Each text ends in a newline, as the kernel's own files do.
void MakeTree(const fs::path& root, const std::vector<Supply>& supplies)
{
    for (const Supply& supply : supplies) {
        fs::create_directories(root / supply.name);
        for (const auto& [file, text] : supply.files)
            std::ofstream(root / supply.name / file) << text << "\n";
    }
}

class PowerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kernel::Device().Reset();
        // Only the path is set. The folder does not exist until a test makes it, which the missing
        // folder test relies on.
        kernel::SetPowerSupplyRoot((dir.path() / "power_supply").string());
    }
    void TearDown() override
    {
        // Both the root and the simulated values outlive the fixture object, so they are put back
        // for the tests that follow.
        kernel::ClearPowerSupplyRoot();
        kernel::Device().Reset();
    }
    SYSTEM_POWER_STATUS_EX Read()
    {
        SYSTEM_POWER_STATUS_EX status{};
        EXPECT_TRUE(GetSystemPowerStatusEx(&status, TRUE));
        return status;
    }
    ScratchDir dir;
};

struct PowerCase {
    const char* what;
    std::vector<Supply> supplies;
    BYTE ac;
    BYTE flag;
    BYTE percent;
};

TEST_F(PowerTest, FiguresFromTheSupplyTree)
{
    // Two versions of the same supply, so that a row can switch the mains without changing
    // anything else. The rows cover what wins: charging gives its flag alone even at 90 percent, a
    // capacity of 104 is held to 100, and without any external supply the battery's status decides
    // the line. Two batteries are weighed by full energy: (100 * 20 + 40 * 60) / 80 = 55, where a
    // plain average would give 70.
    const Supply mainsOn{"AC", {{"type", "Mains"}, {"online", "1"}}};
    const Supply mainsOff{"AC", {{"type", "Mains"}, {"online", "0"}}};
    // Gives neither a scope nor a full energy, so these rows also cover a battery that leaves both
    // files out.
    auto battery = [](const char* capacity, const char* status) {
        return Supply{"BAT0", {{"type", "Battery"}, {"capacity", capacity}, {"status", status}, {"present", "1"}}};
    };
    // clang-format off
    const std::vector<PowerCase> cases = {
        {"charging on mains", {mainsOn, battery("45", "Charging")}, AC_LINE_ONLINE, BATTERY_FLAG_CHARGING, 45},
        {"charging at 90 is still exactly 8", {mainsOn, battery("90", "Charging")}, AC_LINE_ONLINE, 8, 90},
        {"full on mains", {mainsOn, battery("100", "Full")}, AC_LINE_ONLINE, BATTERY_FLAG_HIGH, 100},
        {"discharging high", {mainsOff, battery("80", "Discharging")}, AC_LINE_OFFLINE, BATTERY_FLAG_HIGH, 80},
        {"discharging middle", {mainsOff, battery("50", "Discharging")}, AC_LINE_OFFLINE, 0, 50},
        {"discharging low", {mainsOff, battery("20", "Discharging")}, AC_LINE_OFFLINE, BATTERY_FLAG_LOW, 20},
        {"discharging critical", {mainsOff, battery("3", "Discharging")}, AC_LINE_OFFLINE, BATTERY_FLAG_CRITICAL, 3},
        {"capacity beyond 100", {mainsOn, battery("104", "Full")}, AC_LINE_ONLINE, BATTERY_FLAG_HIGH, 100},
        {"USB supply online counts as AC", {mainsOff, {"ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "1"}}}, battery("60", "Charging")}, AC_LINE_ONLINE, BATTERY_FLAG_CHARGING, 60},
        {"no external supply listed, battery discharging", {battery("70", "Discharging")}, AC_LINE_OFFLINE, 1, 70},
        {"no external supply listed, battery full", {battery("100", "Full")}, AC_LINE_ONLINE, 1, 100},
        {"no external supply listed, status unknown", {battery("50", "Unknown")}, AC_LINE_UNKNOWN, 0, 50},
        {"no battery at all", {}, AC_LINE_ONLINE, BATTERY_FLAG_NO_BATTERY, BATTERY_PERCENTAGE_UNKNOWN},
        {"desktop with idle USB ports", {{"ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "0"}}}}, AC_LINE_ONLINE, BATTERY_FLAG_NO_BATTERY, BATTERY_PERCENTAGE_UNKNOWN},
        {"a mouse battery is no battery of the machine", {mainsOn, {"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "30"}}}}, AC_LINE_ONLINE, BATTERY_FLAG_NO_BATTERY, BATTERY_PERCENTAGE_UNKNOWN},
        {"an empty battery bay", {mainsOn, {"BAT1", {{"type", "Battery"}, {"present", "0"}, {"capacity", "0"}}}}, AC_LINE_ONLINE, BATTERY_FLAG_NO_BATTERY, BATTERY_PERCENTAGE_UNKNOWN},
        {"two batteries weigh by their full energy", {mainsOff, {"BAT0", {{"type", "Battery"}, {"capacity", "100"}, {"status", "Discharging"}, {"energy_full", "20000000"}}}, {"BAT1", {{"type", "Battery"}, {"capacity", "40"}, {"status", "Discharging"}, {"energy_full", "60000000"}}}}, AC_LINE_OFFLINE, 0, 55},
    };
    // clang-format on
    for (const PowerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The tree of the row before has to go, since MakeTree only adds. A BAT0 left behind would
        // turn a row without a battery into one with it.
        fs::remove_all(dir.path() / "power_supply");
        fs::create_directories(dir.path() / "power_supply");
        MakeTree(dir.path() / "power_supply", c.supplies);
        // The rows run well within a second, so without this a row could be answered from the
        // reading of the row before.
        kernel::ForgetHostFigures();
        SYSTEM_POWER_STATUS_EX status = Read();
        EXPECT_EQ(status.ACLineStatus, c.ac);
        EXPECT_EQ(status.BatteryFlag, c.flag);
        EXPECT_EQ(status.BatteryLifePercent, c.percent);
        EXPECT_EQ(status.BatteryLifeTime, BATTERY_LIFE_UNKNOWN);
        EXPECT_EQ(status.BackupBatteryFlag, BATTERY_FLAG_NO_BATTERY);
    }
}

TEST_F(PowerTest, MissingSupplyFolderIsADesktop)
{
    SYSTEM_POWER_STATUS_EX status = Read();
    EXPECT_EQ(status.ACLineStatus, AC_LINE_ONLINE);
    EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_NO_BATTERY);
    // The same value that BATTERY_PERCENTAGE_UNKNOWN stands for, here as the plain number a caller
    // sees.
    EXPECT_EQ(status.BatteryLifePercent, 255);
    EXPECT_FALSE(GetSystemPowerStatusEx(nullptr, TRUE));
}

TEST_F(PowerTest, SimulatedFiguresOverrideTheHost)
{
    // The host is given a full battery on mains, so each simulated figure below differs from the
    // one it covers.
    MakeTree(dir.path() / "power_supply", {{"AC", {{"type", "Mains"}, {"online", "1"}}},
                                           {"BAT0", {{"type", "Battery"}, {"capacity", "90"}, {"status", "Full"}}}});
    kernel::SimulatedDevice& device = kernel::Device();

    // A simulated percent alone brings the flag of that percent, not the host battery's.
    device.SetBatteryPercent(20);
    SYSTEM_POWER_STATUS_EX status = Read();
    EXPECT_EQ(status.BatteryLifePercent, 20);
    EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_LOW);
    // Only the percent is simulated so far, so the line status still comes from the host.
    EXPECT_EQ(status.ACLineStatus, AC_LINE_ONLINE);

    // A flag set outright wins over the one the percent would bring: 20 percent alone was low.
    device.SetBatteryFlag(BATTERY_FLAG_CHARGING);
    device.SetAcLineStatus(AC_LINE_UNKNOWN);
    status = Read();
    EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_CHARGING);
    EXPECT_EQ(status.ACLineStatus, AC_LINE_UNKNOWN);

    device.SetBatteryPercent(BATTERY_PERCENTAGE_UNKNOWN);
    // Takes the simulated flag away again, so it follows from the percent once more. An unknown
    // percent gives an unknown flag, neither the host's "high" nor "no battery".
    device.SetBatteryFlag(std::nullopt);
    EXPECT_EQ(Read().BatteryFlag, BATTERY_FLAG_UNKNOWN);

    // With the simulation gone, the host's 90 percent and its flag show again.
    device.Reset();
    status = Read();
    EXPECT_EQ(status.BatteryLifePercent, 90);
    EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_HIGH);
    EXPECT_EQ(status.ACLineStatus, AC_LINE_ONLINE);
}

// Every paint asks for the figures: the host is read once a second at most, and the answer is
// shared until then; after that second the host's new figures show.
TEST_F(PowerTest, TheHostIsReadAtMostOnceASecond)
{
    const fs::path root = dir.path() / "power_supply";
    const auto battery = [](const char* capacity) {
        return std::vector<Supply>{{"BAT0", {{"type", "Battery"}, {"capacity", capacity}, {"status", "Discharging"}}}};
    };
    MakeTree(root, battery("40"));
    kernel::ForgetHostFigures();
    // Taken before the reading, so the time measured from here is never shorter than the age of
    // the shared figure. Both time checks below depend on that order.
    const auto read = std::chrono::steady_clock::now();
    EXPECT_EQ(Read().BatteryLifePercent, 40);
    MakeTree(root, battery("70"));
    const BYTE shared = Read().BatteryLifePercent;
    // On a slow machine the second may already have passed, and then 70 would be right too. The
    // check therefore counts only while clearly less than a second has gone by.
    if (std::chrono::steady_clock::now() - read < std::chrono::milliseconds(900)) {
        EXPECT_EQ(shared, 40) << "read again within the second";
    }
    BYTE later = shared;
    // Waits in short steps instead of one fixed sleep, and gives up after ten seconds so that a
    // figure that never changes fails the test without hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (later != 70 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        later = Read().BatteryLifePercent;
    }
    EXPECT_EQ(later, 70) << "the host's new figure never showed";
    // The new figure must not show early either.
    EXPECT_GE(std::chrono::steady_clock::now() - read, std::chrono::seconds(1));
}

// What this machine says, read directly: batteries of the system and their capacity.
TEST(HostPower, AgreesWithTheHost)
{
    kernel::Device().Reset();
    kernel::ClearPowerSupplyRoot();
    std::vector<int> capacities;
    const fs::path root = "/sys/class/power_supply";
    std::error_code ec;
    // With the error code a missing folder gives an empty loop instead of an exception, and the
    // machine then counts as one without a battery.
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        std::string type, scope;
        // Stays -1 if there is no capacity file to open, which leaves that supply out below.
        int capacity = -1;
        std::ifstream(entry.path() / "type") >> type;
        std::ifstream(entry.path() / "scope") >> scope;
        std::ifstream(entry.path() / "capacity") >> capacity;
        // A missing scope file leaves the text empty, and such a battery counts as the machine's
        // own. Only the scope "Device", as a mouse has, is left out.
        if (type == "Battery" && scope != "Device" && capacity >= 0)
            capacities.push_back(capacity);
    }
    SYSTEM_POWER_STATUS_EX status{};
    ASSERT_TRUE(GetSystemPowerStatusEx(&status, TRUE));
    if (capacities.empty()) {
        EXPECT_EQ(status.BatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
        EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_NO_BATTERY);
        EXPECT_EQ(status.ACLineStatus, AC_LINE_ONLINE);
    } else {
        // The charge may move by a point between the two readings.
        int low = *std::min_element(capacities.begin(), capacities.end()) - 1;
        // Several batteries are combined by weight, and a weighted average lies between the lowest
        // and the highest of them, so the bounds hold without working out the weights here.
        int high = *std::max_element(capacities.begin(), capacities.end()) + 1;
        EXPECT_GE(status.BatteryLifePercent, low);
        EXPECT_LE(status.BatteryLifePercent, high);
    }
}

} // namespace
