#include "items/system_indicators.h"

#include "platform/crt/wide.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/power.h"

namespace {

void DrawCentred(HDC dc, const RECT& rect, const WCHAR* text)
{
    RECT box = rect;
    DrawTextW(dc, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

int FormatMegabytes(WCHAR* text, std::size_t count, DWORD kilobytes)
{
    return swprintf(text, count, u"%.1fM", static_cast<double>(kilobytes) * (1.0 / 1024));
}

} // namespace

// Battery.

CBattery::CBattery(LONG left, LONG top, LONG right, LONG bottom) : CIndicator(left, top, right, bottom)
{
    config->SetFlags(INDICATOR_CHARGE_ANIMATION);
}

bool CBattery::Update()
{
    SYSTEM_POWER_STATUS_EX status{};
    GetSystemPowerStatusEx(&status, TRUE);
    // 255 is the platform's "no figure": shown as a full battery.
    charge = status.BatteryLifePercent > 100 ? 100 : status.BatteryLifePercent;

    // Only the plain charging flag animates; a combined value such as 9 shows the charge.
    if (status.BatteryFlag == BATTERY_FLAG_CHARGING && (config->flags & INDICATOR_CHARGE_ANIMATION)) {
        animationStep = static_cast<BYTE>(animationStep + 10);
        if (animationStep > charge)
            animationStep = 0;
        position = items::PercentOfWidth(animationStep, config->Width());
        lastBatteryFlag = BATTERY_FLAG_CHARGING;
        return true; // the bar moves on every update while charging
    }

    const LONG previous = position;
    position = items::PercentOfWidth(charge, config->Width());
    const bool changed = position != previous || status.BatteryFlag != lastBatteryFlag;
    lastBatteryFlag = status.BatteryFlag;
    return changed;
}

int CBattery::FormatValue(WCHAR* text, std::size_t count) const
{
    return swprintf(text, count, u"%d%%", static_cast<int>(charge));
}

void CBattery::DrawValue(HDC dc, const RECT& rect)
{
    WCHAR text[kValueTextSize];
    FormatValue(text, kValueTextSize);
    DrawCentred(dc, rect, text);
}

// Program memory.

CProgramMemory::CProgramMemory(LONG left, LONG top, LONG right, LONG bottom) : CIndicator(left, top, right, bottom)
{
    // A virtual call from here reaches this class's Update, also for a CStoreMemory.
    CProgramMemory::Update();
}

bool CProgramMemory::SetFigures(DWORD totalKb, DWORD freeKb)
{
    total = totalKb;
    free = freeKb;
    const LONG previous = position;
    // A total of 0 has no share to show: an empty bar.
    position = items::ShareOfWidth(static_cast<double>(free), static_cast<double>(total), config->Width());
    return position != previous;
}

bool CProgramMemory::Update()
{
    MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    return SetFigures(status.dwTotalPhys / 1024, status.dwAvailPhys / 1024);
}

int CProgramMemory::FormatValue(WCHAR* text, std::size_t count) const { return FormatMegabytes(text, count, free); }

void CProgramMemory::DrawValue(HDC dc, const RECT& rect)
{
    WCHAR text[kValueTextSize];
    FormatValue(text, kValueTextSize);
    DrawCentred(dc, rect, text);
}

// Object store.

CStoreMemory::CStoreMemory(LONG left, LONG top, LONG right, LONG bottom) : CProgramMemory(left, top, right, bottom) {}

bool CStoreMemory::Update()
{
    STORE_INFORMATION info{};
    // A store that cannot be measured reads as empty rather than as stale figures.
    if (!GetStoreInformation(&info))
        info = STORE_INFORMATION{};
    return SetFigures(info.dwStoreSize / 1024, info.dwFreeSize / 1024);
}

// Storage card.

CStorageCard::CStorageCard(LONG left, LONG top, LONG right, LONG bottom, const WCHAR* path)
    : CIndicator(left, top, right, bottom)
{
    // A path that the buffer cannot hold whole is refused, not cut: a cut path could name
    // another folder. The card then measures nothing, as a missing card does.
    if (path && wcslen(path) < kCardPathSize)
        StringCchCopyW(cardPath, kCardPathSize, path);
    CStorageCard::Update();
}

bool CStorageCard::Update()
{
    if (cardPath[0] == 0)
        return false;

    ULARGE_INTEGER available{};
    ULARGE_INTEGER totalBytes{};
    ULARGE_INTEGER totalFree{};
    if (!GetDiskFreeSpaceExW(cardPath, &available, &totalBytes, &totalFree)) {
        // A failing card clears its fill once and is silent afterwards; the total stays.
        if (free != 0) {
            position = 0;
            free = 0;
            return true;
        }
        return false;
    }

    free = static_cast<DWORD>(static_cast<LONGLONG>(available.QuadPart) / 1024);
    total = static_cast<DWORD>(static_cast<LONGLONG>(totalBytes.QuadPart) / 1024);
    const LONG previous = position;
    position = items::ShareOfWidth(static_cast<double>(free), static_cast<double>(total), config->Width());
    return position != previous;
}

int CStorageCard::FormatValue(WCHAR* text, std::size_t count) const
{
    const double megabytes = static_cast<double>(free) * (1.0 / 1024);
    if (megabytes > 1000.0)
        return swprintf(text, count, u"%.2fG", megabytes * (1.0 / 1024));
    return swprintf(text, count, u"%.1fM", megabytes);
}

void CStorageCard::DrawValue(HDC dc, const RECT& rect)
{
    WCHAR text[kValueTextSize];
    FormatValue(text, kValueTextSize);
    DrawCentred(dc, rect, text);
}
