#include "items/indicator.h"

#include <cmath>
#include <limits>

#include "core/ptr_array.h"
#include "draw/glass.h"
#include "platform/gdi/gdi.h"

namespace items {

LONG TruncToLong(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<LONG>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(value);
}

LONG PercentOfWidth(LONG percent, LONG width)
{
    // The device forms the product in 32 bits; unsigned arithmetic gives the same bits without
    // leaving the defined range.
    const auto product = static_cast<LONG>(static_cast<DWORD>(percent) * static_cast<DWORD>(width));
    return TruncToLong(static_cast<double>(product) * 0.01);
}

LONG ShareOfWidth(double part, double whole, LONG width)
{
    if (whole == 0.0)
        return 0;
    return TruncToLong((part / whole) * static_cast<double>(width));
}

} // namespace items

void IndicatorConfig::GetZoneBounds(LONG* redPx, LONG* yellowPx) const
{
    const double unit = static_cast<double>(Width()) * 0.01;
    if (redPx)
        *redPx = items::TruncToLong(static_cast<double>(redZone) * unit);
    if (yellowPx)
        *yellowPx = items::TruncToLong(static_cast<double>(yellowZone) * unit);
}

CIndicator::CIndicator(LONG left, LONG top, LONG right, LONG bottom) : config(std::make_unique<IndicatorConfig>())
{
    config->left = left;
    config->top = top;
    config->right = right;
    config->bottom = bottom;
}

CIndicator::~CIndicator() = default;

bool CIndicator::SetRect(LONG left, LONG top, LONG right, LONG bottom)
{
    config->left = left;
    config->top = top;
    config->right = right;
    config->bottom = bottom;
    return Update();
}

LONG CIndicator::SetPercent(LONG percent)
{
    position = items::PercentOfWidth(percent, config->Width());
    return position;
}

namespace {

void Fill(CColorMap* palette, HDC dc, const RECT& rect, LONG from, LONG to)
{
    if (palette)
        palette->DrawRange(dc, rect, from, to);
}

} // namespace

void CIndicator::Draw(HDC dc, const PtrArray* palettes)
{
    if (!palettes || palettes->count < 4)
        return;
    auto* red = static_cast<CColorMap*>(palettes->items[0]);
    auto* yellow = static_cast<CColorMap*>(palettes->items[1]);
    auto* green = static_cast<CColorMap*>(palettes->items[2]);
    auto* gray = static_cast<CColorMap*>(palettes->items[3]);

    const RECT rect = config->GetRect();
    const LONG w = config->Width();
    LONG redPx = 0;
    LONG yellowPx = 0;
    config->GetZoneBounds(&redPx, &yellowPx);
    const LONG p = position;

    if (p < w)
        Fill(gray, dc, rect, p, w);

    // A position on a bound belongs to the lower zone.
    if (config->flags & INDICATOR_ZONES) {
        if (p > yellowPx) {
            Fill(green, dc, rect, yellowPx, p);
            Fill(yellow, dc, rect, redPx, yellowPx);
            Fill(red, dc, rect, 0, redPx);
        } else if (p > redPx) {
            Fill(yellow, dc, rect, redPx, p);
            Fill(red, dc, rect, 0, redPx);
        } else {
            Fill(red, dc, rect, 0, p);
        }
    } else {
        // The whole fill takes the colour of the zone the position lies in; in the red zone,
        // too, it stops at the position, since the background was drawn from there on.
        if (p > yellowPx)
            Fill(green, dc, rect, 0, p);
        else if (p > redPx)
            Fill(yellow, dc, rect, 0, p);
        else
            Fill(red, dc, rect, 0, p);
    }
}
