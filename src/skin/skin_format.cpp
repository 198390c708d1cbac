// The item keys of a skin file and the shared palettes of its "indicators" section. Reading and
// writing are not mirror images: see the notes at each step.
#include "core/ini.h"
#include "core/ptr_array.h"
#include "core/text.h"
#include "draw/glass.h"
#include "platform/crt/wide.h"
#include "skin/item_style.h"
#include "skin/skin_keys.h"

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

using namespace skinformat;

// Every key name comes from the format's table.
const WCHAR* Name(ItemKey key) { return ItemKeyName(key); }

// The zones' palettes: the first four prefixes; the fifth is the slider's.
constexpr std::size_t kZoneCount = 4;

} // namespace

void ItemStyle::ReadSection(IniNode* section, const WCHAR* skinFolder)
{
    SetIconFile(IniNode::FindValue(section, Name(kIconFile)));
    POINT pos = ParsePoint(IniNode::FindValue(section, Name(kIconPos)));
    iconX = pos.x;
    iconY = pos.y;
    if (const WCHAR* states = IniNode::FindValue(section, Name(kIconStates))) {
        int unused = 0;
        ParseTriple(states, &iconStates, &unused, &unused);
    }
    // A missing flag reads as 0, although a new style shows its bar and value text: the system
    // always writes every flag, so only hand-written files lack one.
    indicatorVisible = ParseFlag(IniNode::FindValue(section, Name(kIndicatorVisible)));
    indicatorRect = ParseRect(IniNode::FindValue(section, Name(kIndicatorRect)));
    textVisible = ParseFlag(IniNode::FindValue(section, Name(kTextVisible)));
    textBold = ParseFlag(IniNode::FindValue(section, Name(kTextBold)));
    textRect = ParseRect(IniNode::FindValue(section, Name(kTextRect)));
    labelVisible = ParseFlag(IniNode::FindValue(section, Name(kLabelVisible)));
    labelBold = ParseFlag(IniNode::FindValue(section, Name(kLabelBold)));
    labelRect = ParseRect(IniNode::FindValue(section, Name(kLabelRect)));
    SetLabel(IniNode::FindValue(section, Name(kLabel)));
    LoadIcon(skinFolder);
    // The first number is the inverse of allZones; numbers the value lacks keep their fields.
    if (const WCHAR* zonesText = IniNode::FindValue(section, Name(kIndicatorZones))) {
        int mode = allZones ? 0 : 1;
        ParseTriple(zonesText, &mode, &redLimit, &yellowLimit);
        allZones = mode == 0;
    }
    if (const WCHAR* color = IniNode::FindValue(section, Name(kTextColor))) {
        textColor = ParseColor(color);
        textColorSet = true;
    }
    if (const WCHAR* color = IniNode::FindValue(section, Name(kLabelColor))) {
        labelColor = ParseColor(color);
        labelColorSet = true;
    }
}

void ItemStyle::WriteSection(IniNode* section) const
{
    WCHAR value[kValueSize];
    if (iconFile)
        AddEntry(section, Name(kIconFile), iconFile);
    swprintf(value, kValueSize, u"%d,%d", iconX, iconY);
    AddEntry(section, Name(kIconPos), value);
    swprintf(value, kValueSize, u"%d", iconStates);
    AddEntry(section, Name(kIconStates), value);
    AddFlag(section, Name(kIndicatorVisible), indicatorVisible);
    AddRect(section, Name(kIndicatorRect), indicatorRect);
    swprintf(value, kValueSize, u"%d,%d,%d", allZones ? 0 : 1, redLimit, yellowLimit);
    AddEntry(section, Name(kIndicatorZones), value);
    AddFlag(section, Name(kTextVisible), textVisible);
    AddRect(section, Name(kTextRect), textRect);
    AddFlag(section, Name(kLabelVisible), labelVisible);
    AddRect(section, Name(kLabelRect), labelRect);
    if (label)
        AddEntry(section, Name(kLabel), label);
    AddFlag(section, Name(kLabelBold), labelBold);
    AddFlag(section, Name(kTextBold), textBold);
    // Colours taken from the shared "Status" and "Label" are not repeated per item.
    if (textColorSet)
        AddColor(section, Name(kTextColor), textColor);
    if (labelColorSet)
        AddColor(section, Name(kLabelColor), labelColor);
}

void ItemStyle::ApplySharedColors(IniNode* indicators)
{
    if (!indicators)
        return;
    PtrArray* list = NewPtrArray(10);
    if (!list)
        return;
    for (std::size_t zone = 0; zone < kZoneCount; ++zone) {
        CColorMap* palette = ReadPalette(indicators, kPalettePrefixes[zone]);
        if (palette && list->Push(palette) != 0)
            delete palette;
    }
    SetZones(list);
    if (!textColorSet)
        textColor = ParseColor(indicators->FindValue(IndicatorKeyName(kSharedStatus)));
    if (!labelColorSet)
        labelColor = ParseColor(indicators->FindValue(IndicatorKeyName(kSharedLabel)));
}

CGlassRoundRect* ItemStyle::ReadPalette(IniNode* section, const WCHAR* prefix)
{
    COLORREF colors[5];
    for (int i = 0; i < 5; ++i) {
        WCHAR key[kKeySize];
        swprintf(key, kKeySize, u"%s%s", prefix, kPaletteParts[i]);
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
        WriteColorKey(prefix, kPaletteParts[i], section, *colors[i]);
}

void WriteColorKey(const WCHAR* prefix, const WCHAR* key, IniNode* section, COLORREF color)
{
    WCHAR name[kKeySize];
    swprintf(name, kKeySize, u"%s%s", prefix, key);
    AddColor(section, name, color);
}
