// The item keys and the shared palettes: what a hand-written section reads as, and what the
// editor writes back, with every place where the two directions differ.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ini.h"
#include "core/ptr_array.h"
#include "draw/glass.h"
#include "skin/item_style.h"
#include "platform/crt/wide.h"
#include "skin/skin_keys.h"
#include "support/test_support.h"

namespace {

using Entries = std::initializer_list<std::pair<const char16_t*, const char16_t*>>;

std::unique_ptr<IniNode> Section(const char16_t* name, Entries entries)
{
    auto section = std::make_unique<IniNode>(name, true);
    for (const auto& [key, value] : entries)
        section->AddChild(new IniNode(key, value));
    return section;
}

std::vector<std::u16string> Lines(const IniNode& section)
{
    std::vector<std::u16string> lines;
    for (int i = 0; i < section.ChildCount(); ++i) {
        IniNode* e = section.ChildAt(i);
        lines.push_back(std::u16string(e->GetName()) + u"=" + e->GetValue());
    }
    return lines;
}

std::u16string Written(const ItemStyle& style, const char16_t* key)
{
    IniNode section(u"item", true);
    style.WriteSection(&section);
    const WCHAR* value = section.FindValue(key);
    return value ? value : u"(none)";
}

const CGlassRect* Palette(const ItemStyle& style, int index)
{
    PtrArray* zones = style.GetZones();
    if (!zones || index >= zones->count)
        return nullptr;
    return dynamic_cast<const CGlassRect*>(static_cast<CColorMap*>(zones->items[index]));
}

TEST(SkinFormat, WritesEveryItemKeyInTheFileOrder)
{
    ItemStyle s;
    s.SetIconFile(u"battery.png");
    s.SetIconPos(-3, 4);
    s.iconStates = 2;
    s.SetIndicatorVisible(true);
    s.indicatorRect = {30, 2, 130, 14};
    s.SetAllZones(false);
    s.SetRedLimit(12);
    s.SetYellowLimit(40);
    s.SetTextVisible(false);
    s.textRect = {30, 14, 130, 26};
    s.SetLabelVisible(true);
    s.labelRect = {134, 2, 230, 26};
    s.SetLabel(u"Battery");
    s.labelBold = true;
    s.textBold = false;
    s.textColor = RGB(255, 255, 0);
    s.textColorSet = true;
    s.labelColor = RGB(0x33, 0x66, 0x99);
    s.labelColorSet = true;

    IniNode section(u"battery", true);
    s.WriteSection(&section);
    std::vector<std::u16string> expected = {
        u"IconFile=battery.png",
        u"IconPos=-3,4",
        u"IconStates=2",
        u"IndicatorVisible=1",
        u"IndicatorRect=30,2,130,14",
        u"IndicatorZones=1,12,40",
        u"TextVisible=0",
        u"TextRect=30,14,130,26",
        u"LabelVisible=1",
        u"LabelRect=134,2,230,26",
        u"Label=Battery",
        u"LabelBold=1",
        u"TextBold=0",
        u"TextColor=255,255,0",
        u"LabelColor=51,102,153",
    };
    EXPECT_EQ(Lines(section), expected);
}

// The format's key table is what the reader and the writer do, so the checker, which reads
// the table, cannot drift from them: the writer writes the table's keys in its order (only the
// ones marked written when nothing optional is set), and each absent value is what the reader
// takes when the key is missing.
TEST(SkinFormat, TheKeyTableIsWhatTheReaderAndWriterDo)
{
    ItemStyle full;
    full.SetIconFile(u"battery.png");
    full.SetLabel(u"Power");
    full.textColorSet = true;
    full.labelColorSet = true;
    ItemStyle plain;
    std::vector<std::u16string> all, written;
    for (const skinformat::Key& key : skinformat::ItemKeys()) {
        all.push_back(key.name);
        if (key.written)
            written.push_back(key.name);
    }
    for (auto [style, expected] : {std::pair{&full, all}, std::pair{&plain, written}}) {
        IniNode section(u"item", true);
        style->WriteSection(&section);
        std::vector<std::u16string> names;
        for (int i = 0; i < section.ChildCount(); ++i)
            names.push_back(section.ChildAt(i)->GetName());
        EXPECT_EQ(names, expected);
    }

    const std::unique_ptr<IniNode> empty = Section(u"item", {});
    for (const skinformat::Key& key : skinformat::ItemKeys()) {
        if (!key.absent)
            continue;
        SCOPED_TRACE(wide::ToUtf8(key.name));
        ItemStyle without, with;
        without.ReadSection(empty.get(), u"");
        const std::unique_ptr<IniNode> given = Section(u"item", {{key.name, key.absent}});
        with.ReadSection(given.get(), u"");
        EXPECT_EQ(Written(without, key.name), Written(with, key.name));
        EXPECT_EQ(Written(without, key.name), std::u16string(key.absent));
    }
}

TEST(SkinFormat, OptionalKeysAreLeftOutWhenAbsent)
{
    ItemStyle s; // no icon file, no label, colours from the shared section
    IniNode section(u"memory", true);
    s.WriteSection(&section);
    std::vector<std::u16string> expected = {
        u"IconPos=0,0",
        u"IconStates=1",
        u"IndicatorVisible=1",
        u"IndicatorRect=0,0,0,0",
        u"IndicatorZones=0,10,25",
        u"TextVisible=1",
        u"TextRect=0,0,0,0",
        u"LabelVisible=0",
        u"LabelRect=0,0,0,0",
        u"LabelBold=0",
        u"TextBold=0",
    };
    EXPECT_EQ(Lines(section), expected);
}

TEST(SkinFormat, MissingFlagsReadAsHiddenAndMissingZonesKeepTheDefaults)
{
    auto section = Section(u"battery", {{u"IndicatorRect", u"30,2,130,14"}, {u"LabelVisible", u"1"}});
    ItemStyle s;
    s.ReadSection(section.get(), u"");
    EXPECT_FALSE(s.GetIndicatorVisible()); // a new style shows it; the file says nothing
    EXPECT_FALSE(s.GetTextVisible());
    EXPECT_TRUE(s.GetLabelVisible());
    EXPECT_FALSE(s.textBold);
    EXPECT_TRUE(s.GetAllZones());
    EXPECT_EQ(s.GetRedLimit(), 10);
    EXPECT_EQ(s.GetYellowLimit(), 25);
    EXPECT_EQ(s.iconStates, 1);
    EXPECT_EQ(Written(s, u"TextVisible"), u"0");
    EXPECT_EQ(Written(s, u"IndicatorZones"), u"0,10,25");
}

TEST(SkinFormat, IndicatorZonesFirstNumberIsTheInverseOfAllZones)
{
    struct Case {
        const char16_t* value;
        bool allZones;
        int red, yellow;
        const char16_t* written;
    };
    // clang-format off
    const Case cases[] = {
        {u"1,20", false, 20, 25, u"1,20,25"},
        {u"0", true, 10, 25, u"0,10,25"},
        {u"2,10,25", false, 10, 25, u"1,10,25"},
        {u"0,5,50", true, 5, 50, u"0,5,50"},
        {u"1,30,60,99", false, 30, 60, u"1,30,60"},
        {u"-1,,15", false, 15, 25, u"1,15,25"},
        {u",,,", true, 10, 25, u"0,10,25"},
        {u"abc", true, 10, 25, u"0,10,25"},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto section = Section(u"battery", {{u"IndicatorZones", c.value}});
        ItemStyle s;
        s.ReadSection(section.get(), u"");
        SCOPED_TRACE(testsupport::U8(c.value));
        EXPECT_EQ(s.GetAllZones(), c.allZones);
        EXPECT_EQ(s.GetRedLimit(), c.red);
        EXPECT_EQ(s.GetYellowLimit(), c.yellow);
        EXPECT_EQ(Written(s, u"IndicatorZones"), c.written);
    }
}

TEST(SkinFormat, KeysAreFoundInAnyLetterCase)
{
    auto section = Section(u"Battery", {{u"iconfile", u"b.png"},
                                        {u"ICONPOS", u"5,6"},
                                        {u"iconStates", u"3"},
                                        {u"indicatorvisible", u"1"},
                                        {u"LABEL", u"Mine"},
                                        {u"textcolor", u"1,2,3"}});
    ItemStyle s;
    s.ReadSection(section.get(), u"");
    EXPECT_EQ(std::u16string(s.GetIconFile()), u"b.png");
    int x = 0, y = 0;
    s.GetIconPos(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(s.iconStates, 3);
    EXPECT_TRUE(s.GetIndicatorVisible());
    EXPECT_EQ(std::u16string(s.GetLabel()), u"Mine");
    EXPECT_TRUE(s.textColorSet);
    EXPECT_EQ(s.textColor, RGB(1, 2, 3));
    // Written back as the file format spells the keys.
    EXPECT_EQ(Written(s, u"IconFile"), u"b.png");
    IniNode out(u"battery", true);
    s.WriteSection(&out);
    EXPECT_EQ(std::u16string(out.ChildAt(0)->GetName()), u"IconFile");
}

TEST(SkinFormat, SharedColoursFillOnlyTheColoursNotChosenPerItem)
{
    auto indicators = Section(u"indicators", {{u"Status", u"255,255,0"}, {u"Label", u"10,20,30"}});
    auto own = Section(u"memory", {{u"LabelColor", u"1,2,3"}});
    auto plain = Section(u"store", {});

    ItemStyle withOwn, shared;
    withOwn.ReadSection(own.get(), u"");
    withOwn.ApplySharedColors(indicators.get());
    shared.ReadSection(plain.get(), u"");
    shared.ApplySharedColors(indicators.get());

    EXPECT_EQ(withOwn.labelColor, RGB(1, 2, 3));
    EXPECT_EQ(withOwn.textColor, RGB(255, 255, 0));
    EXPECT_EQ(shared.labelColor, RGB(10, 20, 30));
    EXPECT_EQ(shared.textColor, RGB(255, 255, 0));

    // A later change of the shared colours leaves the chosen one alone.
    auto changed = Section(u"indicators", {{u"Status", u"0,0,0"}, {u"Label", u"200,200,200"}});
    withOwn.ApplySharedColors(changed.get());
    EXPECT_EQ(withOwn.labelColor, RGB(1, 2, 3));
    EXPECT_EQ(withOwn.textColor, RGB(0, 0, 0));
    EXPECT_EQ(Written(withOwn, u"LabelColor"), u"1,2,3");
    EXPECT_EQ(Written(withOwn, u"TextColor"), u"(none)");
    EXPECT_EQ(Written(shared, u"LabelColor"), u"(none)");
}

TEST(SkinFormat, SharedSectionWithoutLabelGivesBlackLabels)
{
    auto indicators = Section(u"indicators", {{u"Status", u"255,255,255"}});
    auto section = Section(u"battery", {{u"LabelVisible", u"1"}});
    ItemStyle s;
    s.ReadSection(section.get(), u"");
    EXPECT_EQ(s.labelColor, 0xFFFFFFu); // a new style's label is white ...
    s.ApplySharedColors(indicators.get());
    EXPECT_EQ(s.labelColor, 0u); // ... the shared section's missing "Label" makes it black
    EXPECT_FALSE(s.labelColorSet);
}

TEST(SkinFormat, SharedPalettesComeFromIndicatorsOnly)
{
    auto indicators = Section(u"indicators", {{u"RedColor1", u"256,0,0"},
                                              {u"redcolor2", u"1,2,3"},
                                              {u"RedBorder", u"4,5,6"},
                                              {u"YellowColor3", u"7,8,9"},
                                              {u"GreenColor4", u"10,11,12"},
                                              {u"GrayBorder", u"13,14,15"}});
    // Palette keys in an item section are not read.
    auto memory = Section(u"memory", {{u"RedColor1", u"255,255,255"}, {u"RedColor3", u"255,255,255"}});
    ItemStyle s;
    s.ReadSection(memory.get(), u"");
    EXPECT_EQ(s.GetZones(), nullptr);
    s.ApplySharedColors(indicators.get());
    ASSERT_NE(s.GetZones(), nullptr);
    ASSERT_EQ(s.GetZones()->count, 4);

    const CGlassRect* red = Palette(s, 0);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->Color1, 0u); // 256 wraps to 0
    EXPECT_EQ(red->Color2, RGB(1, 2, 3));
    EXPECT_EQ(red->Color3, 0u);
    EXPECT_EQ(red->Color4, 0u);
    EXPECT_EQ(red->Border, RGB(4, 5, 6));
    EXPECT_EQ(Palette(s, 1)->Color3, RGB(7, 8, 9));
    EXPECT_EQ(Palette(s, 2)->Color4, RGB(10, 11, 12));
    EXPECT_EQ(Palette(s, 3)->Border, RGB(13, 14, 15));
    EXPECT_EQ(Palette(s, 3)->Color1, 0u);

    // Written back: the wrapped colour as black, every key present.
    IniNode out(u"indicators", true);
    WritePalette(u"Red", red, &out);
    std::vector<std::u16string> expected = {u"RedColor1=0,0,0", u"RedColor2=1,2,3", u"RedColor3=0,0,0",
                                            u"RedColor4=0,0,0", u"RedBorder=4,5,6"};
    EXPECT_EQ(Lines(out), expected);
}

TEST(SkinFormat, AbsentSharedSectionChangesNothing)
{
    ItemStyle s;
    s.ApplySharedColors(nullptr);
    EXPECT_EQ(s.GetZones(), nullptr);
    EXPECT_EQ(s.textColor, 0u);
    EXPECT_EQ(s.labelColor, 0xFFFFFFu);
}

TEST(SkinFormat, ReadingPalettesAgainReplacesTheOldOnes)
{
    auto first = Section(u"indicators", {{u"GreenColor1", u"1,1,1"}});
    auto second = Section(u"indicators", {{u"GreenColor1", u"2,2,2"}});
    ItemStyle s;
    s.ApplySharedColors(first.get());
    s.ApplySharedColors(second.get()); // the first list and its palettes are released
    ASSERT_EQ(s.GetZones()->count, 4);
    EXPECT_EQ(Palette(s, 2)->Color1, RGB(2, 2, 2));
}

TEST(SkinFormat, PaletteAndColourKeysAreFormedFromTheirPrefix)
{
    auto slider = Section(u"indicators", {{u"BrightRegColor1", u"9,9,9"}, {u"BRIGHTREGBORDER", u"1,0,0"}});
    std::unique_ptr<CGlassRoundRect> palette(ItemStyle::ReadPalette(slider.get(), u"BrightReg"));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->Color1, RGB(9, 9, 9));
    EXPECT_EQ(palette->Border, RGB(1, 0, 0));
    EXPECT_EQ(palette->Color2, 0u);

    // A lookup in a missing section gives a black palette.
    std::unique_ptr<CGlassRoundRect> black(ItemStyle::ReadPalette(nullptr, u"Red"));
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->Color1 | black->Color2 | black->Color3 | black->Color4 | black->Border, 0u);

    IniNode out(u"indicators", true);
    WriteColorKey(u"Gray", u"Border", &out, 0x336699);
    WriteColorKey(u"", u"Status", &out, 0xFFFFFF);
    WritePalette(u"BrightReg", palette.get(), &out);
    WritePalette(u"Gray", nullptr, &out); // a missing palette is written black, never left out
    std::vector<std::u16string> expected = {
        u"GrayBorder=153,102,51", u"Status=255,255,255",    u"BrightRegColor1=9,9,9", u"BrightRegColor2=0,0,0",
        u"BrightRegColor3=0,0,0", u"BrightRegColor4=0,0,0", u"BrightRegBorder=1,0,0", u"GrayColor1=0,0,0",
        u"GrayColor2=0,0,0",      u"GrayColor3=0,0,0",      u"GrayColor4=0,0,0",      u"GrayBorder=0,0,0",
    };
    EXPECT_EQ(Lines(out), expected);
}

} // namespace
