// Power figures from the host's power supply class: each supply is a folder holding small text
// files (type, online, capacity, status, ...).
#include "platform/kernel/power.h"

#include <dirent.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/kernel/host_figures.h"

namespace {

std::mutex rootLock;
std::string supplyRoot = "/sys/class/power_supply";

std::string Root()
{
    std::lock_guard<std::mutex> guard(rootLock);
    return supplyRoot;
}

// First line of a sysfs attribute, or nothing when the file cannot be read.
std::optional<std::string> ReadAttribute(const std::string& folder, const char* name)
{
    // The file layer's reader: a FIFO or device planted in the folder cannot hang us.
    const kernel::FileContent file = kernel::ReadRegularFile(folder + "/" + name, 4096, true);
    if (file.error != ERROR_SUCCESS || file.bytes.empty())
        return std::nullopt;
    std::string line = file.bytes.substr(0, file.bytes.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

std::optional<long long> ReadNumber(const std::string& folder, const char* name)
{
    std::optional<std::string> text = ReadAttribute(folder, name);
    if (!text || text->empty())
        return std::nullopt;
    try {
        std::size_t used = 0;
        long long value = std::stoll(*text, &used);
        if (used != text->size())
            return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

struct Battery {
    int percent;
    std::string status;
    double weight; // full capacity, so that two batteries combine by what they hold
};

// Mains, USB (and its USB_* kinds), wireless chargers and UPS feeds are all external power.
bool IsExternalSupply(const std::string& type)
{
    return type == "Mains" || type == "USB" || type.starts_with("USB_") || type == "Wireless" || type == "UPS";
}

BYTE FlagForPercent(int percent)
{
    if (percent < 5)
        return BATTERY_FLAG_CRITICAL;
    if (percent < 33)
        return BATTERY_FLAG_LOW;
    if (percent > 66)
        return BATTERY_FLAG_HIGH;
    return 0;
}

} // namespace

namespace kernel {

void SetPowerSupplyRoot(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(rootLock);
    supplyRoot = folder;
}

void ClearPowerSupplyRoot() { SetPowerSupplyRoot("/sys/class/power_supply"); }

namespace {

// What every answer holds beyond the three figures the editor reads.
SYSTEM_POWER_STATUS_EX UnknownPowerStatus()
{
    SYSTEM_POWER_STATUS_EX status{};
    status.BatteryLifeTime = BATTERY_LIFE_UNKNOWN;
    status.BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
    status.BackupBatteryFlag = BATTERY_FLAG_NO_BATTERY;
    status.BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    status.BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
    status.BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
    return status;
}

} // namespace

namespace {

SYSTEM_POWER_STATUS_EX ReadHostPowerStatus(const std::string& root)
{
    SYSTEM_POWER_STATUS_EX status = UnknownPowerStatus();
    std::vector<std::string> supplies;
    if (DIR* folder = opendir(root.c_str())) {
        while (dirent* entry = readdir(folder)) {
            if (entry->d_name[0] != '.')
                supplies.push_back(root + "/" + entry->d_name);
        }
        closedir(folder);
    }
    std::sort(supplies.begin(), supplies.end());

    std::vector<Battery> batteries;
    bool externalSeen = false;
    bool externalOnline = false;
    for (const std::string& supply : supplies) {
        std::string type = ReadAttribute(supply, "type").value_or("");
        if (IsExternalSupply(type)) {
            externalSeen = true;
            if (ReadNumber(supply, "online").value_or(0) > 0)
                externalOnline = true;
        } else if (type == "Battery") {
            // A mouse or headset battery is no battery of this machine.
            if (ReadAttribute(supply, "scope").value_or("") == "Device")
                continue;
            if (ReadNumber(supply, "present").value_or(1) == 0)
                continue;
            std::optional<long long> capacity = ReadNumber(supply, "capacity");
            if (!capacity)
                continue;
            double weight = static_cast<double>(
                ReadNumber(supply, "energy_full").value_or(ReadNumber(supply, "charge_full").value_or(0)));
            int percent = static_cast<int>(std::clamp<long long>(*capacity, 0, 100));
            batteries.push_back({percent, ReadAttribute(supply, "status").value_or("Unknown"), weight});
        }
    }

    if (batteries.empty()) {
        // A desktop runs on external power whatever its idle USB ports report.
        status.ACLineStatus = AC_LINE_ONLINE;
        status.BatteryFlag = BATTERY_FLAG_NO_BATTERY;
        status.BatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
        return status;
    }

    bool weighted = std::all_of(batteries.begin(), batteries.end(), [](const Battery& b) { return b.weight > 0; });
    double sum = 0, total = 0;
    bool charging = false, discharging = false, full = false;
    for (const Battery& battery : batteries) {
        double weight = weighted ? battery.weight : 1.0;
        sum += battery.percent * weight;
        total += weight;
        charging = charging || battery.status == "Charging";
        discharging = discharging || battery.status == "Discharging";
        full = full || battery.status == "Full";
    }
    int percent = static_cast<int>(sum / total + 0.5);
    status.BatteryLifePercent = static_cast<BYTE>(percent);
    status.BatteryFlag = charging ? BATTERY_FLAG_CHARGING : FlagForPercent(percent);

    if (externalSeen)
        status.ACLineStatus = externalOnline ? AC_LINE_ONLINE : AC_LINE_OFFLINE;
    else if (charging || (full && !discharging))
        status.ACLineStatus = AC_LINE_ONLINE;
    else if (discharging)
        status.ACLineStatus = AC_LINE_OFFLINE;
    else
        status.ACLineStatus = AC_LINE_UNKNOWN;
    return status;
}

SharedHostFigure<SYSTEM_POWER_STATUS_EX> hostPower;

} // namespace

SYSTEM_POWER_STATUS_EX HostPowerStatus()
{
    const std::string root = Root();
    return hostPower.Get(root, [&] { return ReadHostPowerStatus(root); });
}

} // namespace kernel

BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL /*update*/)
{
    if (!status)
        return FALSE;
    kernel::SimulatedDevice& device = kernel::Device();
    // With charge and power line both simulated (the flag follows the charge unless it is set
    // too) nothing of the host shows, so the host's supplies are not read at every paint.
    bool simulated = device.BatteryPercent() && device.AcLineStatus();
    *status = simulated ? kernel::UnknownPowerStatus() : kernel::HostPowerStatus();
    if (auto percent = device.BatteryPercent()) {
        status->BatteryLifePercent = *percent;
        status->BatteryFlag = *percent <= 100 ? FlagForPercent(*percent) : BATTERY_FLAG_UNKNOWN;
    }
    if (auto flag = device.BatteryFlag())
        status->BatteryFlag = *flag;
    if (auto line = device.AcLineStatus())
        status->ACLineStatus = *line;
    return TRUE;
}
