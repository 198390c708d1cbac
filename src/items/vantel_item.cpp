#include "items/vantel_item.h"

#include <algorithm>
#include <cstdint>

#include <new>

#include "items/brightness_today.h"
#include "items/indicator.h"
#include "items/system_indicators.h"
#include "platform/gdi/gdi.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"

CVantelItem::CVantelItem(CIndicator* indicator, ItemStyle* style, int kind) : kind(kind), indicator(indicator)
{
    SetStyle(style);
}

CVantelItem::~CVantelItem()
{
    delete indicator;
    if (textFont)
        DeleteObject(textFont);
    if (labelFont)
        DeleteObject(labelFont);
}

void CVantelItem::SetStyle(ItemStyle* newStyle)
{
    if (!newStyle)
        return;
    style = newStyle;
    if (textFont) {
        DeleteObject(textFont);
        textFont = nullptr;
    }
    if (labelFont) {
        DeleteObject(labelFont);
        labelFont = nullptr;
    }
    if (!indicator)
        return;
    IndicatorConfig* config = indicator->GetConfig();
    if (style->GetAllZones())
        config->SetFlags(INDICATOR_ZONES);
    else
        config->ClearFlags(INDICATOR_ZONES);
    config->SetRedZone(style->GetRedLimit());
    config->SetYellowZone(style->GetYellowLimit());
    // The style's own rectangle: Draw moves it to the origin at every paint.
    const RECT& r = style->indicatorRect;
    indicator->SetRect(r.left, r.top, r.right, r.bottom);
}

void CVantelItem::SetOrigin(int x, int y)
{
    originX = x;
    originY = y;
}

const WCHAR* CVantelItem::GetLabel() const { return style ? style->GetLabel() : u"?"; }

RECT CVantelItem::Offset(const RECT& rect) const
{
    RECT r = rect;
    OffsetRect(&r, originX, originY);
    return r;
}

RECT CVantelItem::GetIconRect() const { return style ? Offset(style->GetIconRect()) : RECT{0, 0, 0, 0}; }
RECT CVantelItem::GetIndicatorRect() const { return style ? Offset(style->indicatorRect) : RECT{0, 0, 0, 0}; }
RECT CVantelItem::GetTextRect() const { return style ? Offset(style->textRect) : RECT{0, 0, 0, 0}; }
RECT CVantelItem::GetLabelRect() const { return style ? Offset(style->labelRect) : RECT{0, 0, 0, 0}; }
RECT CVantelItem::GetBounds() const { return style ? Offset(style->GetBounds()) : RECT{0, 0, 0, 0}; }

RECT CVantelItem::GetPaintBounds() const
{
    RECT bounds = GetBounds();
    if (kind != ITEM_BRIGHTNESS || !style || !style->GetIndicatorVisible())
        return bounds;
    const RECT bar = GetIndicatorRect();
    if (IsRectEmpty(&bar))
        return bounds;
    // The knob's half width, as the slider draws it; kept within LONG at the ends.
    const LONGLONG half = (static_cast<LONGLONG>(bar.bottom) - bar.top) / 2;
    const RECT knobs{static_cast<LONG>(std::max<LONGLONG>(INT32_MIN, bar.left - half)), bar.top,
                     static_cast<LONG>(std::min<LONGLONG>(INT32_MAX, bar.right + half)), bar.bottom};
    UnionRect(&bounds, &bounds, &knobs);
    return bounds;
}

void CVantelItem::Draw(HDC dc)
{
    if (!style || !indicator)
        return;

    style->DrawIcon(dc, originX, originY);

    if (style->GetIndicatorVisible()) {
        const RECT bar = Offset(style->indicatorRect);
        // Painting is when the device value is read again.
        indicator->SetRect(bar.left, bar.top, bar.right, bar.bottom);
        indicator->Draw(dc, style->GetZones());
    }

    SetBkMode(dc, TRANSPARENT);

    if (style->GetTextVisible()) {
        if (!textFont)
            textFont = CreateItemFont(style->textRect, style->textBold);
        // Without a font the text goes out in the DC's current one.
        HGDIOBJ previous = textFont ? SelectObject(dc, textFont) : nullptr;
        SetTextColor(dc, style->textColor);
        indicator->DrawValue(dc, Offset(style->textRect));
        if (previous)
            SelectObject(dc, previous);
    }

    const WCHAR* label = style->GetLabel();
    if (style->GetLabelVisible() && label) {
        if (!labelFont)
            labelFont = CreateItemFont(style->labelRect, style->labelBold);
        HGDIOBJ previous = labelFont ? SelectObject(dc, labelFont) : nullptr;
        SetTextColor(dc, style->labelColor);
        RECT box = Offset(style->labelRect);
        DrawTextW(dc, label, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        if (previous)
            SelectObject(dc, previous);
    }
}

bool IsPartClipped(const RECT& part, int screenWidth, int screenHeight)
{
    if (IsRectEmpty(&part))
        return false;
    return part.left < 0 || part.top < 0 || part.right > screenWidth || part.bottom > screenHeight;
}

ItemStyle* StyleOfKind(CVantelSkin* skin, int kind)
{
    if (!skin)
        return nullptr;
    switch (kind) {
    case ITEM_BATTERY:
        return skin->GetBatteryStyle();
    case ITEM_MEMORY:
        return skin->GetMemoryStyle();
    case ITEM_STORE:
        return skin->GetStoreStyle();
    case ITEM_BRIGHTNESS:
        return skin->GetBrightnessStyle();
    case ITEM_CARD:
        return skin->GetCardStyle();
    case ITEM_STORAGE:
        return skin->GetStorageStyle();
    default:
        return nullptr;
    }
}

namespace {

CIndicator* MakeIndicator(int kind, const RECT& r, const WCHAR* cardPath, IBrightness* controller)
{
    switch (kind) {
    case ITEM_BATTERY:
        return new (std::nothrow) CBattery(r.left, r.top, r.right, r.bottom);
    case ITEM_MEMORY:
        return new (std::nothrow) CProgramMemory(r.left, r.top, r.right, r.bottom);
    case ITEM_STORE:
        return new (std::nothrow) CStoreMemory(r.left, r.top, r.right, r.bottom);
    case ITEM_BRIGHTNESS:
        return new (std::nothrow) CBrighnessToday(r.left, r.top, r.right, r.bottom, controller);
    case ITEM_CARD:
    case ITEM_STORAGE:
        return new (std::nothrow) CStorageCard(r.left, r.top, r.right, r.bottom, cardPath);
    default:
        return nullptr;
    }
}

} // namespace

CVantelItem* CreateItem(CVantelSkin* skin, const ItemDescriptor& descriptor, IBrightness* controller)
{
    if (!skin || descriptor.kind < ITEM_BATTERY || descriptor.kind > ITEM_STORAGE)
        return nullptr;
    ItemStyle* style = StyleOfKind(skin, descriptor.kind);
    // A loaded skin has every style; without one the item keeps an empty indicator and draws
    // nothing.
    const RECT rect = style ? style->indicatorRect : RECT{0, 0, 0, 0};
    CIndicator* indicator = MakeIndicator(descriptor.kind, rect, descriptor.cardPath, controller);
    CVantelItem* item = new (std::nothrow) CVantelItem(indicator, style, descriptor.kind);
    if (!item)
        delete indicator;
    return item;
}

HFONT CreateItemFont(const RECT& rect, bool bold)
{
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font);
    if (bold)
        font.lfWeight = FW_BOLD;
    const double h = static_cast<double>(static_cast<LONGLONG>(rect.bottom) - rect.top);
    // In this order, the device's: 14 gives -(14 - 0.7) = -13.3, so -13.
    font.lfHeight = items::TruncToLong(-(h - h * 0.05));
    return CreateFontIndirectW(&font);
}
