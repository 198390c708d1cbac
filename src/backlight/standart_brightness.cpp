// The registry controller: the backlight settings under HKCU\ControlPanel\Backlight.
#include "backlight/brightness.h"

#include "core/text.h"
#include "platform/kernel/registry.h"

namespace {

const WCHAR kBacklightKey[] = u"ControlPanel\\Backlight";

// Names that device makers use for the two levels, in the order they are tried.
const WCHAR* const kBatteryNames[] = {u"BrightNess", u"BacklightLuminanceLevel", u"BatteryBrigthness", u"Brightness"};
const WCHAR* const kAcNames[] = {u"ACBrightNess", u"ACBacklightLuminanceLevel", u"ACBrigthness", u"ACBrightness"};

// A level is at most 4 bytes: a longer value does not fit the buffer and counts as absent.
bool QueryLevel(HKEY key, const WCHAR* name, DWORD* level)
{
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS)
        return false;
    *level = data;
    return true;
}

WCHAR* ProbeName(HKEY key, const WCHAR* const (&names)[4])
{
    DWORD level = 0;
    for (const WCHAR* name : names)
        if (QueryLevel(key, name, &level))
            return DupText(name);
    return nullptr;
}

int ReadLevel(const WCHAR* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kBacklightKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    // Without a probed name this reads the key's default value.
    DWORD level = 0;
    bool found = QueryLevel(key, name, &level);
    RegCloseKey(key);
    return found ? static_cast<int>(level) : -1;
}

} // namespace

CStandartBrightness::CStandartBrightness()
{
    minimum = 0;
    maximum = 20;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kBacklightKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    batteryName_ = ProbeName(key, kBatteryNames);
    acName_ = ProbeName(key, kAcNames);
    DWORD scale = 0;
    if (QueryLevel(key, u"MAXBrightnessScale", &scale) || QueryLevel(key, u"MAXBrightness", &scale))
        maximum = static_cast<int>(scale);
    RegCloseKey(key);
}

CStandartBrightness::~CStandartBrightness()
{
    FreeText(batteryName_);
    FreeText(acName_);
}

int CStandartBrightness::GetBatteryLevel() { return ReadLevel(batteryName_); }

int CStandartBrightness::GetAcLevel() { return ReadLevel(acName_); }
