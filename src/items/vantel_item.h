// A live element of the preview: an indicator that knows the device value, joined with the
// ItemStyle of its kind that says where the icon, the bar, the value text and the label sit
// and how they look. The item places the style's rectangles at its own origin.
#pragma once

#include "platform/wintypes.h"
#include "skin/skin_keys.h"

class CIndicator;
class CVantelSkin;
class IBrightness;
class ItemStyle;

// Item kinds, in the order the main window makes them: battery, program memory, store memory,
// brightness slider, storage card, storage; the skin file's sections are named by them.
inline constexpr int ITEM_BATTERY = skinformat::kBatteryItem;
inline constexpr int ITEM_MEMORY = skinformat::kMemoryItem;
inline constexpr int ITEM_STORE = skinformat::kStoreItem;
inline constexpr int ITEM_BRIGHTNESS = skinformat::kBrightnessItem;
inline constexpr int ITEM_CARD = skinformat::kCardItem;
inline constexpr int ITEM_STORAGE = skinformat::kStorageItem;

struct ItemDescriptor {
    LONG kind = ITEM_BATTERY;
    WCHAR cardPath[MAX_PATH] = {}; // folder measured by kinds 4 and 5; the editor leaves it empty
};

class CVantelItem {
public:
    // Takes ownership of the indicator (may be null) and borrows the style (may be null).
    CVantelItem(CIndicator* indicator, ItemStyle* style, int kind);
    // Never touches the style: the skin that owns it may already be gone.
    virtual ~CVantelItem();
    CVantelItem(const CVantelItem&) = delete;
    CVantelItem& operator=(const CVantelItem&) = delete;

    // Re-applies a style after its fields changed: fonts are remade at the next draw, the
    // indicator takes the zone settings and rectangle and re-reads its value. Null is ignored.
    void SetStyle(ItemStyle* newStyle);
    ItemStyle* GetStyle() const { return style; }
    int GetKind() const { return kind; }
    CIndicator* GetIndicator() const { return indicator; }

    void SetOrigin(int x, int y);
    POINT GetOrigin() const { return POINT{originX, originY}; }

    // The style's label (null when it has none), or "?" for an item without style.
    const WCHAR* GetLabel() const;

    // The style's rectangles offset by the origin; empty (0, 0, 0, 0) without a style.
    RECT GetIconRect() const;
    RECT GetIndicatorRect() const;
    RECT GetTextRect() const;
    RECT GetLabelRect() const;
    RECT GetBounds() const;
    // Where Draw can put pixels: the bounds and, for the brightness slider with its bar shown,
    // half the knob (as wide as the bar is tall) beyond each end of the bar, where the knob sits
    // at the ends of the range. A picture that must show the whole item (a sheet cell, a
    // gallery tile) leaves room for this; the editor's own layout uses GetBounds.
    RECT GetPaintBounds() const;

    // Icon, bar (re-reading the device value), value text and label. Leaves the DC's background
    // mode transparent and its text colour as last set; the caller's pen and brush stay.
    void Draw(HDC dc);

private:
    RECT Offset(const RECT& rect) const;

    LONG originX = 0;
    LONG originY = 0;
    int kind;
    CIndicator* indicator;
    ItemStyle* style = nullptr;
    HFONT textFont = nullptr;  // made on first draw, dropped when the style is re-applied
    HFONT labelFont = nullptr; // likewise
};

// Whether a part (a style's rectangle placed on the screen, in screen pixels) reaches beyond a
// screen of width x height: the device draws only the piece of it on the screen, and so does
// the editor. For a checker that names such parts; an empty part reaches nowhere.
bool IsPartClipped(const RECT& part, int screenWidth, int screenHeight);

// The skin's style for an item kind (0..5); null for another kind or a null skin.
ItemStyle* StyleOfKind(CVantelSkin* skin, int kind);

// The item of the descriptor's kind, with its style from the skin; null for a kind outside
// 0..5, a null skin, or when the item cannot be allocated. The brightness item borrows the
// controller.
CVantelItem* CreateItem(CVantelSkin* skin, const ItemDescriptor& descriptor, IBrightness* controller);

// The system font at 95 % of the rectangle's height (character height, no internal leading),
// bold when asked; the caller owns the font.
HFONT CreateItemFont(const RECT& rect, bool bold);
