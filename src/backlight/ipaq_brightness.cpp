// The vendor controller, the factory that chooses between the two, and the power source.
#include <new>

#include "backlight/brightness.h"
#include "platform/kernel/library.h"
#include "platform/kernel/power.h"

CIPaqBrightness::CIPaqBrightness(HMODULE module, BrightnessSetter setOnPower, BrightnessSetter setOnBattery,
                                 BrightnessGetter getOnPower, BrightnessGetter getOnBattery)
    : module_(module), setOnPower_(setOnPower), setOnBattery_(setOnBattery), getOnPower_(getOnPower),
      getOnBattery_(getOnBattery)
{
    minimum = 0;
    maximum = 20;
}

int CIPaqBrightness::GetBatteryLevel()
{
    DWORD level = 0;
    getOnBattery_(&level);
    return static_cast<int>(level);
}

int CIPaqBrightness::GetAcLevel()
{
    DWORD level = 0;
    getOnPower_(&level);
    return static_cast<int>(level);
}

IBrightness* CreateBacklightController()
{
    if (HMODULE library = LoadLibraryW(u"iPAQUtil.dll")) {
        FARPROC setOnPower = GetProcAddressW(library, u"iPAQSetOnPowerBrightnessLevel");
        FARPROC setOnBattery = GetProcAddressW(library, u"iPAQSetOnBatteryBrightnessLevel");
        FARPROC getOnPower = GetProcAddressW(library, u"iPAQGetOnPowerBrightnessLevel");
        FARPROC getOnBattery = GetProcAddressW(library, u"iPAQGetOnBatteryBrightnessLevel");
        if (setOnPower && setOnBattery && getOnPower && getOnBattery) {
            // The library stays loaded for the life of the program, even if this fails.
            return new (std::nothrow) CIPaqBrightness(library, reinterpret_cast<BrightnessSetter>(setOnPower),
                                                      reinterpret_cast<BrightnessSetter>(setOnBattery),
                                                      reinterpret_cast<BrightnessGetter>(getOnPower),
                                                      reinterpret_cast<BrightnessGetter>(getOnBattery));
        }
        FreeLibrary(library);
    }
    return new (std::nothrow) CStandartBrightness();
}

bool IsOnBatteryPower()
{
    SYSTEM_POWER_STATUS_EX status{};
    GetSystemPowerStatusEx(&status, TRUE);
    return status.ACLineStatus != AC_LINE_ONLINE;
}
