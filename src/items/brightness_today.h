// The brightness item's indicator: a thin grey-to-white track with a glass knob whose place
// shows the device's backlight level between the controller's minimum and maximum.
#pragma once

#include <cstddef>

#include "items/indicator.h"

class IBrightness;

class CBrighnessToday : public CIndicator {
public:
    // Borrows the controller (it may be null: the slider then keeps its initial level).
    // Reads the power source and the level once.
    CBrighnessToday(LONG left, LONG top, LONG right, LONG bottom, IBrightness* controller);
    // Track, outline and knob; lines use the pen the caller selected. palettes[0] is the knob's
    // fill; without it nothing is drawn.
    void Draw(HDC dc, const PtrArray* palettes) override;
    void DrawValue(HDC dc, const RECT& rect) override;
    bool Update() override;

    // The raw level: "10".
    int FormatValue(WCHAR* text, std::size_t count) const;
    LONG GetLevel() const { return level; }
    bool GetOnBattery() const { return onBattery; }

private:
    IBrightness* controller;
    bool onBattery; // power source seen at the last update
    LONG level = 1; // last level read, at most the controller's maximum
};
