// The sections and keys of a skin file: one table, used by the skin's reader and writer and by
// the skin checker, so that neither can know a key or a default the other does not.
#pragma once

#include <span>

#include "platform/wintypes.h"

namespace skinformat {

// How a value is written: free text, "glassrect", left,top,right,bottom, x,y, one number, 0 or
// 1, mode,red,yellow, R,G,B.
enum class Syntax { Text, Type, Rect, Point, Integer, Flag, Zones, Colour };

struct Key {
    const WCHAR* name;
    Syntax syntax;
    bool written;        // SaveSkin always writes it; only a hand-written file lacks it
    const WCHAR* absent; // what the reader takes when the key is absent, as a value; null: nothing
};

enum class SectionKind { General, Indicators, Item };

// The item kinds of the item sections; the items take their ITEM_ numbers from these.
inline constexpr int kBatteryItem = 0;
inline constexpr int kMemoryItem = 1;
inline constexpr int kStoreItem = 2;
inline constexpr int kBrightnessItem = 3;
inline constexpr int kCardItem = 4;
inline constexpr int kStorageItem = 5;

struct Section {
    const WCHAR* name;
    SectionKind kind;
    int item; // for item sections the item kind (kBatteryItem ...); -1 otherwise
};

// Item keys, in the order WriteSection writes them; ItemKey indexes them.
enum ItemKey : int {
    kIconFile,
    kIconPos,
    kIconStates,
    kIndicatorVisible,
    kIndicatorRect,
    kIndicatorZones,
    kTextVisible,
    kTextRect,
    kLabelVisible,
    kLabelRect,
    kLabel,
    kLabelBold,
    kTextBold,
    kTextColor,
    kLabelColor,
    kItemKeyCount
};
std::span<const Key> ItemKeys();
inline const WCHAR* ItemKeyName(ItemKey key) { return ItemKeys()[static_cast<std::size_t>(key)].name; }

// [general]: name, vendor, urlvendor, margin.
enum GeneralKey : int { kName, kVendor, kUrlVendor, kMargin };
std::span<const Key> GeneralKeys();
inline const WCHAR* GeneralKeyName(GeneralKey key) { return GeneralKeys()[static_cast<std::size_t>(key)].name; }

// [indicators]: type, the shared Label and Status colours, then the 25 palette keys.
enum IndicatorKey : int { kType, kSharedLabel, kSharedStatus };
std::span<const Key> IndicatorKeys();
inline const WCHAR* IndicatorKeyName(IndicatorKey key) { return IndicatorKeys()[static_cast<std::size_t>(key)].name; }

// The palettes in [indicators]: <prefix><part>, such as "RedColor1" or "BrightRegBorder".
// The first four prefixes are the zones of the bars, the last the slider's knob.
inline constexpr const WCHAR* kPalettePrefixes[] = {u"Red", u"Yellow", u"Green", u"Gray", u"BrightReg"};
inline constexpr const WCHAR* kPaletteParts[] = {u"Color1", u"Color2", u"Color3", u"Color4", u"Border"};

// Every section, general and indicators first, then the items in the order SaveSkin writes them.
std::span<const Section> Sections();
inline const WCHAR* GeneralSectionName() { return Sections()[0].name; }
inline const WCHAR* IndicatorsSectionName() { return Sections()[1].name; }
// The section of an item kind (0..5); null for another kind.
const WCHAR* ItemSectionName(int item);

} // namespace skinformat
