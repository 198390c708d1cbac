// The base of the live value indicators of the preview: a rectangle on the canvas, a fill length
// in pixels, and the bar painted range by range out of four zone palettes (red, yellow, green,
// gray). Derived classes read the device value in Update and format it in DrawValue.
#pragma once

#include <memory>

#include "platform/gdi/rect.h"
#include "platform/wintypes.h"

struct PtrArray;

// Colour the filled part zone by zone; without it the whole fill takes the colour of the zone
// that the position lies in.
inline constexpr DWORD INDICATOR_ZONES = 0x01;
// The battery indicator runs its fill while the device is charging.
inline constexpr DWORD INDICATOR_CHARGE_ANIMATION = 0x10;

struct IndicatorConfig {
    DWORD flags = INDICATOR_ZONES | INDICATOR_CHARGE_ANIMATION;
    LONG redZone = 10;    // end of the red zone, percent of the width
    LONG yellowZone = 30; // end of the yellow zone, percent of the width
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    RECT GetRect() const { return RECT{left, top, right, bottom}; }
    LONG Width() const { return SaturatedSub(right, left); }
    void SetFlags(DWORD bits) { flags |= bits; }
    void ClearFlags(DWORD bits) { flags &= ~bits; }
    // Thresholds are taken as they come; the painting copes with any order.
    void SetRedZone(LONG percent) { redZone = percent; }
    void SetYellowZone(LONG percent) { yellowZone = percent; }
    // Pixel offsets of the ends of the red and yellow zones from the left edge, computed as
    // trunc(threshold * (width * 0.01)) in double precision (not threshold * width / 100).
    void GetZoneBounds(LONG* redPx, LONG* yellowPx) const;
};

class CIndicator {
public:
    CIndicator(LONG left, LONG top, LONG right, LONG bottom);
    virtual ~CIndicator();
    CIndicator(const CIndicator&) = delete;
    CIndicator& operator=(const CIndicator&) = delete;

    // Paints the bar in the config's rectangle; palettes holds red, yellow, green and gray.
    // A missing or short list draws nothing, a null palette leaves its segment out.
    virtual void Draw(HDC dc, const PtrArray* palettes);
    // Draws the value text centred in the rectangle, in the DC's current font and colour.
    virtual void DrawValue(HDC dc, const RECT& rect) = 0;
    // Re-reads the device value; true when what the indicator shows has changed.
    virtual bool Update() = 0;

    // Every change of geometry re-reads the device value, since the fill depends on the width.
    bool SetRect(LONG left, LONG top, LONG right, LONG bottom);
    // position = trunc(double(percent * width) * 0.01); answers the new position.
    LONG SetPercent(LONG percent);
    IndicatorConfig* GetConfig() const { return config.get(); }
    LONG GetPosition() const { return position; }

protected:
    LONG position = 0; // fill length in pixels from the rectangle's left edge
    std::unique_ptr<IndicatorConfig> config;
};

namespace items {

// Truncation toward zero of a double into 32 bits, saturating where the value does not fit
// (thresholds and figures are not validated, and the conversion must stay defined).
LONG TruncToLong(double value);
// position = trunc(double(percent * width) * 0.01), the product wrapping in 32 bits as on the
// device.
LONG PercentOfWidth(LONG percent, LONG width);
// trunc((part / whole) * width); 0 for a whole of 0.
LONG ShareOfWidth(double part, double whole, LONG width);

} // namespace items
