// Backlight controllers: where the device keeps its backlight level, read for battery power and
// for external power. CreateBacklightController picks the vendor library when the device carries
// a complete one, else the registry settings.
#pragma once

#include "platform/wintypes.h"

class IBrightness {
public:
    // Levels are signed 32-bit; -1 means that no level is available.
    virtual int GetBatteryLevel() = 0;
    virtual int GetAcLevel() = 0;
    virtual ~IBrightness() = default;

    int minimum = 0;
    int maximum = 20;
};

// Reads HKEY_CURRENT_USER\ControlPanel\Backlight. The value names differ between device makers,
// so construction probes them once; the levels are read afresh at every call.
class CStandartBrightness : public IBrightness {
public:
    CStandartBrightness();
    ~CStandartBrightness() override;
    CStandartBrightness(const CStandartBrightness&) = delete;
    CStandartBrightness& operator=(const CStandartBrightness&) = delete;

    int GetBatteryLevel() override;
    int GetAcLevel() override;

    // The probed names, or null when none was found.
    const WCHAR* BatteryValueName() const { return batteryName_; }
    const WCHAR* AcValueName() const { return acName_; }

private:
    WCHAR* batteryName_ = nullptr; // owned (DupText)
    WCHAR* acName_ = nullptr;      // owned (DupText)
};

// The vendor library's getters: each fills the 32-bit level at the address it is given.
// The setters take the level to set. Their results are not used.
using BrightnessGetter = int (*)(DWORD* level);
using BrightnessSetter = int (*)(DWORD level);

// Asks "iPAQUtil.dll". The library stays loaded for the life of the program.
class CIPaqBrightness : public IBrightness {
public:
    CIPaqBrightness(HMODULE module, BrightnessSetter setOnPower, BrightnessSetter setOnBattery,
                    BrightnessGetter getOnPower, BrightnessGetter getOnBattery);

    int GetBatteryLevel() override;
    int GetAcLevel() override;

private:
    // Held, not called: the setters are required to choose this controller.
    [[maybe_unused]] HMODULE module_;
    [[maybe_unused]] BrightnessSetter setOnPower_;
    [[maybe_unused]] BrightnessSetter setOnBattery_;
    BrightnessGetter getOnPower_;
    BrightnessGetter getOnBattery_;
};

// A new controller owned by the caller, or null when it cannot be allocated.
IBrightness* CreateBacklightController();

// True unless the AC line is online: offline, backup power and "unknown" all count as battery.
bool IsOnBatteryPower();
