#include "ui/sample_painter.h"

#include <algorithm>

#include "core/ptr_array.h"
#include "draw/glass.h"
#include "items/brightness_today.h"
#include "items/indicator.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"

namespace {

constexpr LONG kGap = 5;
constexpr LONG kFrame = 2;
constexpr LONG kSamplePercent = 80;

RECT AtOrigin(const CIndicator* indicator)
{
    if (!indicator)
        return RECT{0, 0, 0, 0};
    const RECT r = indicator->GetConfig()->GetRect();
    return RECT{0, 0, r.right - r.left, r.bottom - r.top};
}

void Move(RECT* r, LONG dx, LONG dy)
{
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

PtrArray* ZonesOf(ItemStyle* style) { return style ? style->GetZones() : nullptr; }

} // namespace

CGlassRect* PaletteAt(PtrArray* palettes, int index)
{
    if (!palettes || index < 0 || index >= palettes->count)
        return nullptr;
    return dynamic_cast<CGlassRect*>(static_cast<CColorMap*>(palettes->items[index]));
}

void ReleasePaletteCaches(PtrArray* palettes)
{
    for (int i = 0; palettes && i < palettes->count; ++i) {
        if (CGlassRect* palette = PaletteAt(palettes, i))
            palette->ReleaseCache();
    }
}

CVantelSample::CVantelSample(CIndicator* b, CBrighnessToday* s) : battery(b), brightness(s) {}

void CVantelSample::Arrange(int dx, int dy)
{
    RECT a = AtOrigin(battery);
    RECT b = AtOrigin(brightness);
    Move(&b, 0, (a.bottom - a.top) + kGap);
    area = RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
    Move(&area, dx, dy);
    Move(&a, dx, dy);
    Move(&b, dx, dy);
    if (battery)
        battery->SetRect(a.left, a.top, a.right, a.bottom);
    if (brightness)
        brightness->SetRect(b.left, b.top, b.right, b.bottom);
}

void CVantelSample::Paint(HDC dc, CVantelSkin* skin)
{
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(dc, area.left - kFrame, area.top - kFrame, area.right + kFrame, area.bottom + kFrame);
    PtrArray* batteryZones = skin ? ZonesOf(skin->GetBatteryStyle()) : nullptr;
    PtrArray* sliderZones = skin ? ZonesOf(skin->GetBrightnessStyle()) : nullptr;
    if (battery) {
        ReleasePaletteCaches(batteryZones);
        battery->SetPercent(kSamplePercent);
        battery->Draw(dc, batteryZones);
    }
    if (brightness) {
        ReleasePaletteCaches(sliderZones);
        brightness->Draw(dc, sliderZones);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}
