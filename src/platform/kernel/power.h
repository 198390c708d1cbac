// Power status of the device: battery charge, charging state and the AC line.
// Real figures come from the host's /sys/class/power_supply; the simulated device
// (platform/kernel/device.h) overrides any of them.
#pragma once

#include <string>

#include "platform/wintypes.h"

inline constexpr BYTE AC_LINE_OFFLINE = 0;
inline constexpr BYTE AC_LINE_ONLINE = 1;
inline constexpr BYTE AC_LINE_BACKUP_POWER = 2;
inline constexpr BYTE AC_LINE_UNKNOWN = 255;

inline constexpr BYTE BATTERY_FLAG_HIGH = 1;
inline constexpr BYTE BATTERY_FLAG_LOW = 2;
inline constexpr BYTE BATTERY_FLAG_CRITICAL = 4;
inline constexpr BYTE BATTERY_FLAG_CHARGING = 8;
inline constexpr BYTE BATTERY_FLAG_NO_BATTERY = 128;
inline constexpr BYTE BATTERY_FLAG_UNKNOWN = 255;

inline constexpr BYTE BATTERY_PERCENTAGE_UNKNOWN = 255;
inline constexpr DWORD BATTERY_LIFE_UNKNOWN = 0xFFFFFFFFu;

struct SYSTEM_POWER_STATUS_EX {
    BYTE ACLineStatus;
    BYTE BatteryFlag;
    BYTE BatteryLifePercent;
    BYTE Reserved1;
    DWORD BatteryLifeTime;
    DWORD BatteryFullLifeTime;
    BYTE Reserved2;
    BYTE BackupBatteryFlag;
    BYTE BackupBatteryLifePercent;
    BYTE Reserved3;
    DWORD BackupBatteryLifeTime;
    DWORD BackupBatteryFullLifeTime;
};
static_assert(sizeof(SYSTEM_POWER_STATUS_EX) == 24, "the device's record layout");

// The host's figures are read at most once a second and shared by every caller
// (platform/kernel/host_figures.h); the update flag changes nothing. Life times are not
// measured (BATTERY_LIFE_UNKNOWN) and there is no backup battery (BATTERY_FLAG_NO_BATTERY).
BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL update);

namespace kernel {

// The host's figures, before the simulated device is applied.
// While charging the flag is exactly BATTERY_FLAG_CHARGING, as the device reports it; otherwise
// HIGH above 66 %, LOW below 33 %, CRITICAL below 5 %, 0 between. A host without a battery
// reports percent 255 and BATTERY_FLAG_NO_BATTERY with the AC line online.
SYSTEM_POWER_STATUS_EX HostPowerStatus();

// Test hook: read the power supplies from another folder than /sys/class/power_supply.
void SetPowerSupplyRoot(const std::string& folder);
void ClearPowerSupplyRoot();

} // namespace kernel
