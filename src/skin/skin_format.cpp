// The item keys of a skin file and the shared palettes of its "indicators" section. Reading and
// writing are not mirror images: see the notes at each step.
#include "core/ini.h"
#include "core/ptr_array.h"
#include "core/text.h"
#include "draw/glass.h"
#include "platform/crt/wide.h"
#include "skin/item_style.h"

namespace {

// Longest key formed here: "BrightRegColor1" and its terminator, with room to spare.
constexpr std::size_t kKeySize = 32;
// Longest value formed here: four numbers of 11 characters, three commas and a terminator.
constexpr std::size_t kValueSize = 64;

void AddEntry(IniNode* section, const WCHAR* key, const WCHAR* value) { section->AddChild(new IniNode(key, value)); }

void AddRect(IniNode* section, const WCHAR* key, const RECT& r)
{
    WCHAR value[kValueSize];
    swprintf(value, kValueSize, u"%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
    AddEntry(section, key, value);
}

void AddFlag(IniNode* section, const WCHAR* key, bool flag) { AddEntry(section, key, flag ? u"1" : u"0"); }

void AddColor(IniNode* section, const WCHAR* key, COLORREF color)
{
    WCHAR value[kColorTextSize];
    AddEntry(section, key, FormatColor(color, value, kColorTextSize));
}

const WCHAR* const kPaletteKeys[] = {u"Color1", u"Color2", u"Color3", u"Color4", u"Border"};
const WCHAR* const kZonePrefixes[] = {u"Red", u"Yellow", u"Green", u"Gray"};

} // namespace

void ItemStyle::ReadSection(IniNode* section, const WCHAR* skinFolder)
{
    SetIconFile(IniNode::FindValue(section, u"IconFile"));
    POINT pos = ParsePoint(IniNode::FindValue(section, u"IconPos"));
    iconX = pos.x;
    iconY = pos.y;
    if (const WCHAR* states = IniNode::FindValue(section, u"IconStates")) {
        int unused = 0;
        ParseTriple(states, &iconStates, &unused, &unused);
    }
    // A missing flag reads as 0, although a new style shows its bar and value text: the system
    // always writes every flag, so only hand-written files lack one.
    indicatorVisible = ParseFlag(IniNode::FindValue(section, u"IndicatorVisible"));
    indicatorRect = ParseRect(IniNode::FindValue(section, u"IndicatorRect"));
    textVisible = ParseFlag(IniNode::FindValue(section, u"TextVisible"));
    textBold = ParseFlag(IniNode::FindValue(section, u"TextBold"));
    textRect = ParseRect(IniNode::FindValue(section, u"TextRect"));
    labelVisible = ParseFlag(IniNode::FindValue(section, u"LabelVisible"));
    labelBold = ParseFlag(IniNode::FindValue(section, u"LabelBold"));
    labelRect = ParseRect(IniNode::FindValue(section, u"LabelRect"));
    SetLabel(IniNode::FindValue(section, u"Label"));
    LoadIcon(skinFolder);
    // The first number is the inverse of allZones; numbers the value lacks keep their fields.
    if (const WCHAR* zonesText = IniNode::FindValue(section, u"IndicatorZones")) {
        int mode = allZones ? 0 : 1;
        ParseTriple(zonesText, &mode, &redLimit, &yellowLimit);
        allZones = mode == 0;
    }
    if (const WCHAR* color = IniNode::FindValue(section, u"TextColor")) {
        textColor = ParseColor(color);
        textColorSet = true;
    }
    if (const WCHAR* color = IniNode::FindValue(section, u"LabelColor")) {
        labelColor = ParseColor(color);
        labelColorSet = true;
    }
}

void ItemStyle::WriteSection(IniNode* section) const
{
    WCHAR value[kValueSize];
    if (iconFile)
        AddEntry(section, u"IconFile", iconFile);
    swprintf(value, kValueSize, u"%d,%d", iconX, iconY);
    AddEntry(section, u"IconPos", value);
    swprintf(value, kValueSize, u"%d", iconStates);
    AddEntry(section, u"IconStates", value);
    AddFlag(section, u"IndicatorVisible", indicatorVisible);
    AddRect(section, u"IndicatorRect", indicatorRect);
    swprintf(value, kValueSize, u"%d,%d,%d", allZones ? 0 : 1, redLimit, yellowLimit);
    AddEntry(section, u"IndicatorZones", value);
    AddFlag(section, u"TextVisible", textVisible);
    AddRect(section, u"TextRect", textRect);
    AddFlag(section, u"LabelVisible", labelVisible);
    AddRect(section, u"LabelRect", labelRect);
    if (label)
        AddEntry(section, u"Label", label);
    AddFlag(section, u"LabelBold", labelBold);
    AddFlag(section, u"TextBold", textBold);
    // Colours taken from the shared "Status" and "Label" are not repeated per item.
    if (textColorSet)
        AddColor(section, u"TextColor", textColor);
    if (labelColorSet)
        AddColor(section, u"LabelColor", labelColor);
}

void ItemStyle::ApplySharedColors(IniNode* indicators)
{
    if (!indicators)
        return;
    PtrArray* list = NewPtrArray(10);
    if (!list)
        return;
    for (const WCHAR* prefix : kZonePrefixes) {
        CColorMap* palette = ReadPalette(indicators, prefix);
        if (palette && list->Push(palette) != 0)
            delete palette;
    }
    SetZones(list);
    if (!textColorSet)
        textColor = ParseColor(indicators->FindValue(u"Status"));
    if (!labelColorSet)
        labelColor = ParseColor(indicators->FindValue(u"Label"));
}

CGlassRoundRect* ItemStyle::ReadPalette(IniNode* section, const WCHAR* prefix)
{
    COLORREF colors[5];
    for (int i = 0; i < 5; ++i) {
        WCHAR key[kKeySize];
        swprintf(key, kKeySize, u"%s%s", prefix, kPaletteKeys[i]);
        colors[i] = ParseColor(IniNode::FindValue(section, key));
    }
    return new CGlassRoundRect(colors[0], colors[1], colors[2], colors[3], colors[4]);
}

void WritePalette(const WCHAR* prefix, const CGlassRect* palette, IniNode* section)
{
    COLORREF black = 0;
    const COLORREF* colors[5] = {&black, &black, &black, &black, &black};
    if (palette) {
        colors[0] = &palette->Color1;
        colors[1] = &palette->Color2;
        colors[2] = &palette->Color3;
        colors[3] = &palette->Color4;
        colors[4] = &palette->Border;
    }
    for (int i = 0; i < 5; ++i)
        WriteColorKey(prefix, kPaletteKeys[i], section, *colors[i]);
}

void WriteColorKey(const WCHAR* prefix, const WCHAR* key, IniNode* section, COLORREF color)
{
    WCHAR name[kKeySize];
    swprintf(name, kKeySize, u"%s%s", prefix, key);
    AddColor(section, name, color);
}
