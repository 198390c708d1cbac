// The appearance record of one item of the Today-screen display: where its icon, bar, value text
// and label sit relative to the item's origin, which of them are shown, their fonts and colours,
// the bar's zone thresholds and palettes, and the icon itself. Also how the record is read from
// and written to an item section of a skin file.
#pragma once

#include "platform/wintypes.h"

class IniNode;
class IIcon;
class CGlassRect;
class CGlassRoundRect;
struct PtrArray;

class ItemStyle {
public:
    ItemStyle();
    ~ItemStyle();
    ItemStyle(const ItemStyle&) = delete;
    ItemStyle& operator=(const ItemStyle&) = delete;

    // An empty text leaves no label.
    void SetLabel(const WCHAR* text);
    const WCHAR* GetLabel() const { return label; }
    // Drops the current icon too; LoadIcon must follow before the style is drawn.
    void SetIconFile(const WCHAR* name);
    const WCHAR* GetIconFile() const { return iconFile; }
    // skinFolder ends in a backslash or is empty. A folder and name that do not fit the 260-unit
    // path buffer load no icon.
    // The picture itself is decoded at the first GetIcon (or draw, or icon rectangle).
    void LoadIcon(const WCHAR* skinFolder);
    IIcon* GetIcon() const;

    void SetIconPos(int x, int y);
    void GetIconPos(int* x, int* y) const;
    RECT GetIconRect() const;
    void DrawIcon(HDC dc, int x, int y) const;
    // The union of the shown parts' rectangles; empty when nothing shown covers any area.
    RECT GetBounds() const;

    void SetAllZones(bool value) { allZones = value; }
    bool GetAllZones() const { return allZones; }
    void SetRedLimit(int value) { redLimit = value; }
    int GetRedLimit() const { return redLimit; }
    void SetYellowLimit(int value) { yellowLimit = value; }
    int GetYellowLimit() const { return yellowLimit; }
    void SetIndicatorVisible(bool value) { indicatorVisible = value; }
    bool GetIndicatorVisible() const { return indicatorVisible; }
    void SetTextVisible(bool value) { textVisible = value; }
    bool GetTextVisible() const { return textVisible; }
    void SetLabelVisible(bool value) { labelVisible = value; }
    bool GetLabelVisible() const { return labelVisible; }

    // The bar's palettes (CGlassRoundRect): red, yellow, green and gray for the indicator items,
    // the slider's one for the brightness item. Edited in place by the colour dialogs.
    PtrArray* GetZones() const { return zones; }
    // Takes ownership of the list and its palettes; releases the old ones.
    void SetZones(PtrArray* list);

    // Skin file keys (see skin_format.cpp).
    void ReadSection(IniNode* section, const WCHAR* skinFolder);
    void WriteSection(IniNode* section) const;
    // Builds the four zone palettes and the default text colours from "indicators"; an absent
    // section changes nothing.
    void ApplySharedColors(IniNode* indicators);
    // The five colours prefix+"Color1".."Color4" and prefix+"Border"; missing keys give black.
    static CGlassRoundRect* ReadPalette(IniNode* section, const WCHAR* prefix);

    // Read and written directly by the preview and its commands.
    int iconStates = 1; // kept for the plug-in; the editor does not use it
    RECT indicatorRect{0, 0, 0, 0};
    bool textBold = false;
    RECT textRect{0, 0, 0, 0};
    bool labelBold = false;
    RECT labelRect{0, 0, 0, 0};
    bool iconVisible = true;    // has no key: a loaded style always shows its icon
    bool labelColorSet = false; // labelColor was chosen for this item, not taken from "Label"
    bool textColorSet = false;  // textColor was chosen for this item, not taken from "Status"
    COLORREF textColor = 0;
    COLORREF labelColor = 0xFFFFFF;

private:
    WCHAR* iconFile = nullptr;
    int iconX = 0;
    int iconY = 0;
    bool indicatorVisible = true;
    bool textVisible = true;
    bool labelVisible = false;
    WCHAR* label = nullptr;
    void DropIcon();
    mutable IIcon* icon = nullptr;
    // Set by LoadIcon until the picture is decoded; the path is null for a style without a file.
    mutable bool iconPending = false;
    mutable WCHAR* pendingIconPath = nullptr;
    bool allZones = true;
    int redLimit = 10;
    int yellowLimit = 25;
    PtrArray* zones = nullptr;
};

// Appends prefix+"Color1".."Color4" and prefix+"Border" in that order. A missing palette is
// written black, so that a file always holds every key.
void WritePalette(const WCHAR* prefix, const CGlassRect* palette, IniNode* section);
// Appends the entry prefix+key = "R,G,B".
void WriteColorKey(const WCHAR* prefix, const WCHAR* key, IniNode* section, COLORREF color);
