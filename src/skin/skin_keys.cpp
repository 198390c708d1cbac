#include "skin/skin_keys.h"

#include <array>

namespace skinformat {

namespace {

using enum Syntax;

constexpr Key kItemKeys[] = {
    {u"IconFile", Text, false, nullptr},
    {u"IconPos", Point, true, u"0,0"},
    {u"IconStates", Integer, true, u"1"},
    // Flags read 0 when absent, although a new style shows its bar and value text.
    {u"IndicatorVisible", Flag, true, u"0"},
    {u"IndicatorRect", Rect, true, u"0,0,0,0"},
    {u"IndicatorZones", Zones, true, u"0,10,25"},
    {u"TextVisible", Flag, true, u"0"},
    {u"TextRect", Rect, true, u"0,0,0,0"},
    {u"LabelVisible", Flag, true, u"0"},
    {u"LabelRect", Rect, true, u"0,0,0,0"},
    {u"Label", Text, false, nullptr},
    {u"LabelBold", Flag, true, u"0"},
    {u"TextBold", Flag, true, u"0"},
    // Without their own colour, items take the shared Status and Label of [indicators].
    {u"TextColor", Colour, false, nullptr},
    {u"LabelColor", Colour, false, nullptr},
};
static_assert(std::size(kItemKeys) == kItemKeyCount);

constexpr Key kGeneralKeys[] = {
    {u"name", Text, false, nullptr},
    {u"vendor", Text, false, nullptr},
    {u"urlvendor", Text, false, nullptr},
    {u"margin", Rect, true, u"0,0,0,0"},
};

// "type" is written but never read.
constexpr std::array<Key, 3 + std::size(kPalettePrefixes) * std::size(kPaletteParts)> MakeIndicatorKeys()
{
    std::array<Key, 3 + std::size(kPalettePrefixes) * std::size(kPaletteParts)> keys{};
    keys[0] = {u"type", Type, true, nullptr};
    keys[1] = {u"Label", Colour, true, u"0,0,0"};
    keys[2] = {u"Status", Colour, true, u"0,0,0"};
    return keys;
}

// The palette key names, made once: "<prefix><part>".
struct PaletteNames {
    WCHAR names[std::size(kPalettePrefixes) * std::size(kPaletteParts)][32] = {};
    PaletteNames()
    {
        std::size_t n = 0;
        for (const WCHAR* prefix : kPalettePrefixes) {
            for (const WCHAR* part : kPaletteParts) {
                std::size_t i = 0;
                for (const WCHAR* p = prefix; *p; ++p)
                    names[n][i++] = *p;
                for (const WCHAR* p = part; *p; ++p)
                    names[n][i++] = *p;
                ++n;
            }
        }
    }
};

constexpr Section kSections[] = {
    {u"general", SectionKind::General, -1},        {u"indicators", SectionKind::Indicators, -1},
    {u"battery", SectionKind::Item, kBatteryItem}, {u"memory", SectionKind::Item, kMemoryItem},
    {u"store", SectionKind::Item, kStoreItem},     {u"card", SectionKind::Item, kCardItem},
    {u"storage", SectionKind::Item, kStorageItem}, {u"brightness", SectionKind::Item, kBrightnessItem},
};

} // namespace

std::span<const Key> ItemKeys() { return kItemKeys; }
std::span<const Key> GeneralKeys() { return kGeneralKeys; }

std::span<const Key> IndicatorKeys()
{
    static const PaletteNames palette;
    static const auto keys = [] {
        auto k = MakeIndicatorKeys();
        for (std::size_t i = 0; i < std::size(palette.names); ++i)
            k[3 + i] = {palette.names[i], Colour, true, u"0,0,0"};
        return k;
    }();
    return keys;
}

std::span<const Section> Sections() { return kSections; }

const WCHAR* ItemSectionName(int item)
{
    for (const Section& section : kSections)
        if (section.kind == SectionKind::Item && section.item == item)
            return section.name;
    return nullptr;
}

} // namespace skinformat
