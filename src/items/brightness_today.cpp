#include "items/brightness_today.h"

#include "backlight/brightness.h"
#include "core/ptr_array.h"
#include "draw/glass.h"
#include "platform/crt/wide.h"
#include "platform/gdi/gdi.h"

CBrighnessToday::CBrighnessToday(LONG left, LONG top, LONG right, LONG bottom, IBrightness* controller)
    : CIndicator(left, top, right, bottom), controller(controller), onBattery(IsOnBatteryPower())
{
    CBrighnessToday::Update();
}

bool CBrighnessToday::Update()
{
    const bool battery = IsOnBatteryPower();
    const bool powerChanged = battery != onBattery;
    onBattery = battery;
    if (!controller)
        return powerChanged;

    LONG value = battery ? controller->GetBatteryLevel() : controller->GetAcLevel();
    // No level available: the slider stays where it was.
    if (value == -1)
        return powerChanged;

    const LONG minimum = controller->minimum;
    const LONG maximum = controller->maximum;
    if (value > maximum)
        value = maximum;
    level = value;

    const LONG previous = position;
    // The differences are taken in 64 bits: registry levels are any 32-bit data. An empty range
    // (maximum equal to minimum) leaves the knob at the track's left end.
    position = items::ShareOfWidth(static_cast<double>(static_cast<LONGLONG>(value) - minimum),
                                   static_cast<double>(static_cast<LONGLONG>(maximum) - minimum), config->Width());
    return position != previous;
}

void CBrighnessToday::Draw(HDC dc, const PtrArray* palettes)
{
    if (!palettes || palettes->count < 1 || !palettes->items[0])
        return;
    auto* knobFill = static_cast<CColorMap*>(palettes->items[0]);

    const LONG l = config->left;
    const LONG t = config->top;
    const LONG r = config->right;
    const LONG b = config->bottom;
    const LONG h = b - t;
    const LONG half = h / 2;
    const LONG m = t + half + 1; // the track's middle row
    const LONG p = position;

    // Track: four rows from grey 100 on the left to white on the right.
    TRIVERTEX vertices[2] = {
        {l, m - 2, 0x6400, 0x6400, 0x6400, 0},
        {r, m + 2, 0xFF00, 0xFF00, 0xFF00, 0},
    };
    GRADIENT_RECT mesh{0, 1};
    GradientFill(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_H);

    // Outline one pixel outside the track, its corner pixels left out.
    MoveToEx(dc, l + 1, m - 3, nullptr);
    LineTo(dc, r, m - 3);
    MoveToEx(dc, r, m - 2, nullptr);
    LineTo(dc, r, m + 2);
    MoveToEx(dc, r - 1, m + 2, nullptr);
    LineTo(dc, l, m + 2);
    MoveToEx(dc, l, m - 2, nullptr);
    LineTo(dc, l, m + 2);

    // Knob centred on the position, as tall as the slider.
    const RECT knob{l + p - half, t, l + p + half, b};
    knobFill->DrawRange(dc, knob, 0, h);
}

int CBrighnessToday::FormatValue(WCHAR* text, std::size_t count) const
{
    return swprintf(text, count, u"%d", static_cast<int>(level));
}

void CBrighnessToday::DrawValue(HDC dc, const RECT& rect)
{
    WCHAR text[100];
    FormatValue(text, 100);
    RECT box = rect;
    DrawTextW(dc, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}
