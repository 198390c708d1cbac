// The indicators of the device's own figures: main battery charge, free program memory, free
// object-store memory and free space on a storage card. The bar painting is the base class's.
#pragma once

#include <cstddef>

#include "items/indicator.h"

// Longest value text, terminator included.
inline constexpr std::size_t kValueTextSize = 100;

class CBattery : public CIndicator {
public:
    // No query here: the first figures come with the first SetRect.
    CBattery(LONG left, LONG top, LONG right, LONG bottom);
    void DrawValue(HDC dc, const RECT& rect) override;
    bool Update() override;

    // "45%"; answers the length.
    int FormatValue(WCHAR* text, std::size_t count) const;
    BYTE GetCharge() const { return charge; }
    BYTE GetAnimationStep() const { return animationStep; }

private:
    BYTE animationStep = 0; // percent; keeps its place across updates, also when charging stops
    BYTE lastBatteryFlag = 0;
    BYTE charge = 0; // 0..100
};

class CProgramMemory : public CIndicator {
public:
    // Reads the memory figures once.
    CProgramMemory(LONG left, LONG top, LONG right, LONG bottom);
    void DrawValue(HDC dc, const RECT& rect) override;
    bool Update() override;

    // Free megabytes with one decimal: "30.0M".
    int FormatValue(WCHAR* text, std::size_t count) const;
    DWORD GetTotal() const { return total; }
    DWORD GetFree() const { return free; }

protected:
    // Stores the figures (KB) and sets the fill from them; true when the fill moved.
    bool SetFigures(DWORD totalKb, DWORD freeKb);

    DWORD total = 0; // KB
    DWORD free = 0;  // KB
};

class CStoreMemory : public CProgramMemory {
public:
    // Carries the program-memory figures of the base's construction until the first SetRect,
    // which the item performs before the first paint.
    CStoreMemory(LONG left, LONG top, LONG right, LONG bottom);
    bool Update() override;
};

// The card path buffer, terminator included; a longer path is refused (the card measures nothing).
inline constexpr std::size_t kCardPathSize = 200;

class CStorageCard : public CIndicator {
public:
    // An empty or null path measures nothing. Reads the figures once.
    CStorageCard(LONG left, LONG top, LONG right, LONG bottom, const WCHAR* path);
    void DrawValue(HDC dc, const RECT& rect) override;
    bool Update() override;

    // "1000.0M" up to 1000 MB free, then gigabytes with two decimals: "0.98G".
    int FormatValue(WCHAR* text, std::size_t count) const;
    DWORD GetTotal() const { return total; }
    DWORD GetFree() const { return free; }
    const WCHAR* GetPath() const { return cardPath; }

private:
    DWORD total = 0; // KB
    DWORD free = 0;  // KB
    WCHAR cardPath[kCardPathSize] = {};
};
