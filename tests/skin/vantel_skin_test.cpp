// The skin document: loading, saving, completing what a file lacks, and the bundled skins.
#include "skin/vantel_skin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ini.h"
#include "core/ptr_array.h"
#include "draw/glass.h"
#include "draw/icon.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/files.h"
#include "skin/item_style.h"
#include "skin_test_util.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::InputPath;
using testsupport::ReadBytes;
using testsupport::ScratchDir;
using testsupport::ToDevicePath;

std::unique_ptr<CVantelSkin> Load(const fs::path& path)
{
    return std::unique_ptr<CVantelSkin>(LoadSkin(ToDevicePath(path).c_str()));
}

int Save(const fs::path& path, CVantelSkin* skin) { return SaveSkin(ToDevicePath(path).c_str(), skin); }

std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : u"(null)"; }

std::vector<ItemStyle*> Styles(CVantelSkin& skin)
{
    return {skin.GetBatteryStyle(), skin.GetMemoryStyle(),  skin.GetStoreStyle(),
            skin.GetCardStyle(),    skin.GetStorageStyle(), skin.GetBrightnessStyle()};
}

const CGlassRect* Palette(ItemStyle* style, int index)
{
    PtrArray* zones = style ? style->GetZones() : nullptr;
    if (!zones || index >= zones->count)
        return nullptr;
    return dynamic_cast<const CGlassRect*>(static_cast<CColorMap*>(zones->items[index]));
}

std::vector<fs::path> BundledSkins()
{
    std::vector<fs::path> skins;
    for (const auto& entry : fs::recursive_directory_iterator(GARBWISE_BUNDLED_SKINS)) {
        if (entry.is_regular_file() && entry.path().filename().string().ends_with(".skin.ini"))
            skins.push_back(entry.path());
    }
    return skins;
}

TEST(VantelSkin, StylesAreOwnedAndReplacedBySetters)
{
    CVantelSkin skin;
    for (ItemStyle* style : Styles(skin))
        EXPECT_EQ(style, nullptr);
    EXPECT_EQ(skin.GetSkinName(), nullptr);
    EXPECT_EQ(skin.sharedStatusColor, 0u);
    EXPECT_EQ(skin.sharedLabelColor, 0u);

    auto* first = new ItemStyle;
    skin.SetBatteryStyle(first);
    skin.SetBatteryStyle(first); // the same style again is kept, not released
    EXPECT_EQ(skin.GetBatteryStyle(), first);
    EXPECT_EQ(first->iconStates, 1);
    auto* second = new ItemStyle;
    skin.SetBatteryStyle(second); // releases the first
    EXPECT_EQ(skin.GetBatteryStyle(), second);
    skin.SetBrightnessStyle(new ItemStyle);
    skin.SetCardStyle(new ItemStyle);
    EXPECT_NE(skin.GetCardStyle(), skin.GetBrightnessStyle());

    skin.SetSkinName(u"Blue");
    skin.SetVendor(u"");
    EXPECT_EQ(Text(skin.GetSkinName()), u"Blue");
    EXPECT_EQ(skin.GetVendor(), nullptr);

    EXPECT_EQ(skin.Reserved1(42), 42);
    EXPECT_EQ(skin.Reserved2(), 0);
    EXPECT_EQ(skin.Reserved3(), 0);
    EXPECT_EQ(skin.Reserved4(), 0);
    EXPECT_EQ(Text(skin.Reserved5()), u"default");
}

TEST(VantelSkin, BundledSkinsLoadCompleteAndSaveBackByteForByte)
{
    std::vector<fs::path> skins = BundledSkins();
    ASSERT_GE(skins.size(), 3u);
    bool inSubfolder = false, gifIcons = false;
    for (const fs::path& path : skins) {
        SCOPED_TRACE(path.string());
        inSubfolder |= path.parent_path() != fs::path(GARBWISE_BUNDLED_SKINS);
        // Every section is in the file itself, not completed on load.
        std::unique_ptr<IniNode> root(ReadIniFile(ToDevicePath(path).c_str()));
        for (const char16_t* name :
             {u"general", u"indicators", u"battery", u"memory", u"store", u"card", u"storage", u"brightness"})
            EXPECT_NE(root->FindSection(name), nullptr) << testsupport::U8(name);

        std::unique_ptr<CVantelSkin> skin = Load(path);
        ASSERT_NE(skin, nullptr);
        EXPECT_NE(skin->GetSkinName(), nullptr);
        for (ItemStyle* style : Styles(*skin)) {
            ASSERT_NE(style, nullptr);
            ASSERT_NE(style->GetIcon(), nullptr) << testsupport::U8(style->GetIconFile());
            EXPECT_GT(style->GetIcon()->width, 0);
            EXPECT_GT(style->GetIcon()->height, 0);
            EXPECT_NE(style->GetLabel(), nullptr);
            gifIcons |= dynamic_cast<COldIcon*>(style->GetIcon()) != nullptr;
        }
        EXPECT_EQ(skin->GetBatteryStyle()->GetZones()->count, 4);
        EXPECT_EQ(skin->GetBrightnessStyle()->GetZones()->count, 1);

        ScratchDir scratch;
        ASSERT_EQ(Save(scratch / "again.skin.ini", skin.get()), 1);
        EXPECT_EQ(ReadBytes(scratch / "again.skin.ini"), ReadBytes(path));
    }
    EXPECT_TRUE(inSubfolder);
    EXPECT_TRUE(gifIcons);
}

TEST(VantelSkin, KeyedGifIconsLeaveTheBackgroundWhereTheKeyIs)
{
    std::unique_ptr<CVantelSkin> skin = Load(fs::path(GARBWISE_BUNDLED_SKINS) / "classic.skin.ini");
    ItemStyle* battery = skin->GetBatteryStyle();
    ASSERT_NE(dynamic_cast<COldIcon*>(battery->GetIcon()), nullptr);
    const std::uint32_t blue = gdi::PixelFromColor(RGB(0, 0, 255));
    gdi::Surface surface(40, 40, false, blue);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    battery->DrawIcon(dc, 0, 0);
    RECT r = battery->GetIconRect();
    int painted = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            painted += surface.At(x, y) != blue;
    EXPECT_EQ(surface.At(r.left, r.top), blue); // a corner of the picture is keyed out
    EXPECT_GT(painted, 100);
    EXPECT_LT(painted, (r.right - r.left) * (r.bottom - r.top));
    DeleteDC(dc);
}

TEST(VantelSkin, HandWrittenFileLoadsAndSavesInTheSystemsOrderAndCase)
{
    fs::path source = InputPath("skin/handwritten.skin.ini");
    std::unique_ptr<CVantelSkin> skin = Load(source);
    EXPECT_EQ(Text(skin->GetSkinName()), u"Hand Made");
    EXPECT_EQ(Text(skin->GetVendor()), u"Someone");
    EXPECT_EQ(skin->GetVendorUrl(), nullptr);
    EXPECT_EQ(skin->margin.left, 1);
    EXPECT_EQ(skin->margin.bottom, 4);
    EXPECT_EQ(skin->sharedLabelColor, RGB(10, 20, 30));
    EXPECT_EQ(skin->sharedStatusColor, RGB(200, 100, 50));

    ItemStyle* battery = skin->GetBatteryStyle();
    EXPECT_EQ(Text(battery->GetLabel()), u"My Battery"); // the text, not the shared colour
    EXPECT_EQ(battery->labelColor, RGB(10, 20, 30));     // the shared "Label" colour
    EXPECT_EQ(battery->iconStates, 2);                   // "Icon States": spaces in keys are dropped
    EXPECT_EQ(Text(battery->GetIconFile()), u"hand-battery.png");
    EXPECT_EQ(battery->GetIconRect().right, battery->GetIconRect().left); // no such picture
    EXPECT_EQ(skin->GetMemoryStyle()->labelColor, RGB(1, 2, 3));
    EXPECT_EQ(Palette(skin->GetMemoryStyle(), 0)->Color1, 0u); // [memory] RedColor1 is not read
    EXPECT_FALSE(skin->GetStoreStyle()->GetIndicatorVisible());
    EXPECT_EQ(skin->GetCardStyle()->GetLabel(), nullptr);
    // The slider takes no shared colours: its own defaults stay.
    EXPECT_EQ(skin->GetBrightnessStyle()->textColor, 0u);
    EXPECT_EQ(skin->GetBrightnessStyle()->labelColor, 0xFFFFFFu);
    EXPECT_EQ(Palette(skin->GetBrightnessStyle(), 0)->Color1, RGB(13, 14, 15));

    ScratchDir scratch;
    ASSERT_EQ(Save(scratch / "hand.skin.ini", skin.get()), 1);
    EXPECT_EQ(ReadBytes(scratch / "hand.skin.ini"),
              skintest::EditorBytes(skintest::ReadText(InputPath("skin/handwritten.saved.txt"))));
}

TEST(VantelSkin, OnlyTheBatteryPalettesAreWrittenAndEveryIndicatorSharesThem)
{
    std::unique_ptr<CVantelSkin> skin = Load(InputPath("skin/handwritten.skin.ini"));
    // In memory the palettes of two indicators may differ ...
    const_cast<CGlassRect*>(Palette(skin->GetMemoryStyle(), 2))->Color1 = RGB(1, 1, 1);
    const_cast<CGlassRect*>(Palette(skin->GetBatteryStyle(), 2))->Color1 = RGB(9, 9, 9);
    ScratchDir scratch;
    ASSERT_EQ(Save(scratch / "s.skin.ini", skin.get()), 1);
    // ... the file holds the battery's, and every indicator reads them back.
    std::unique_ptr<CVantelSkin> again = Load(scratch / "s.skin.ini");
    for (ItemStyle* style : {again->GetBatteryStyle(), again->GetMemoryStyle(), again->GetStoreStyle(),
                             again->GetCardStyle(), again->GetStorageStyle()})
        EXPECT_EQ(Palette(style, 2)->Color1, RGB(9, 9, 9));
}

TEST(VantelSkin, SharedColourChangeSparesItemsWithTheirOwnColour)
{
    std::unique_ptr<CVantelSkin> skin = Load(InputPath("skin/handwritten.skin.ini"));
    skin->sharedLabelColor = RGB(200, 200, 200);
    ScratchDir scratch;
    ASSERT_EQ(Save(scratch / "s.skin.ini", skin.get()), 1);
    std::unique_ptr<CVantelSkin> again = Load(scratch / "s.skin.ini");
    EXPECT_EQ(again->GetBatteryStyle()->labelColor, RGB(200, 200, 200));
    EXPECT_EQ(again->GetMemoryStyle()->labelColor, RGB(1, 2, 3));
    EXPECT_TRUE(again->GetMemoryStyle()->labelColorSet);
}

TEST(VantelSkin, HiddenIconIsShownAgainAfterSaveAndReload)
{
    std::unique_ptr<CVantelSkin> skin = Load(fs::path(GARBWISE_BUNDLED_SKINS) / "aqua.skin.ini");
    skin->GetCardStyle()->iconVisible = false; // the file has no key for it
    ScratchDir scratch;
    fs::copy_file(fs::path(GARBWISE_BUNDLED_SKINS) / "aqua-card.png", scratch / "aqua-card.png");
    ASSERT_EQ(Save(scratch / "s.skin.ini", skin.get()), 1);
    std::unique_ptr<CVantelSkin> again = Load(scratch / "s.skin.ini");
    EXPECT_TRUE(again->GetCardStyle()->iconVisible);
    RECT r = again->GetCardStyle()->GetBounds();
    EXPECT_EQ(r.left, 0); // the icon at 0,2 is part of the bounds again
}

TEST(VantelSkin, MissingSectionsAreCompletedAndAFullFileIsSaved)
{
    ScratchDir scratch;
    skintest::WriteSkin(scratch / "partial.skin.ini", "[battery]\r\nIndicatorVisible=1\r\nLabel=Power\r\n");
    std::unique_ptr<CVantelSkin> skin = Load(scratch / "partial.skin.ini");

    EXPECT_EQ(skin->GetSkinName(), nullptr);
    EXPECT_EQ(skin->sharedStatusColor, 0u);
    EXPECT_EQ(skin->sharedLabelColor, 0u);
    for (ItemStyle* style : Styles(*skin))
        ASSERT_NE(style, nullptr);
    // A section the file lacks gives a fresh style: bar and value text shown, label hidden.
    ItemStyle* memory = skin->GetMemoryStyle();
    EXPECT_TRUE(memory->GetIndicatorVisible());
    EXPECT_TRUE(memory->GetTextVisible());
    EXPECT_FALSE(memory->GetLabelVisible());
    // Without "indicators" every palette is black and the shared colours, black, apply.
    for (ItemStyle* style :
         {skin->GetBatteryStyle(), memory, skin->GetStoreStyle(), skin->GetCardStyle(), skin->GetStorageStyle()}) {
        ASSERT_NE(style->GetZones(), nullptr);
        ASSERT_EQ(style->GetZones()->count, 4);
        for (int i = 0; i < 4; ++i) {
            const CGlassRect* p = Palette(style, i);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->Color1 | p->Color2 | p->Color3 | p->Color4 | p->Border, 0u);
        }
        EXPECT_EQ(style->labelColor, 0u);
    }
    ASSERT_EQ(skin->GetBrightnessStyle()->GetZones()->count, 1);
    EXPECT_EQ(skin->GetBrightnessStyle()->labelColor, 0xFFFFFFu);

    // The saved file is complete; "general" holds the margin only. Saving what it reads back
    // gives the same bytes again.
    ASSERT_EQ(Save(scratch / "full.skin.ini", skin.get()), 1);
    std::unique_ptr<IniNode> root(ReadIniFile(scratch.DevicePath("full.skin.ini").c_str()));
    std::vector<std::u16string> sections;
    for (int i = 0; i < root->ChildCount(); ++i)
        sections.push_back(root->ChildAt(i)->GetName());
    EXPECT_EQ(sections, (std::vector<std::u16string>{u"general", u"indicators", u"battery", u"memory", u"store",
                                                     u"card", u"storage", u"brightness"}));
    IniNode* general = root->FindSection(u"general");
    ASSERT_EQ(general->ChildCount(), 1);
    EXPECT_EQ(Text(general->FindValue(u"margin")), u"0,0,0,0");
    EXPECT_EQ(root->FindSection(u"indicators")->ChildCount(), 28);
    EXPECT_EQ(Text(root->FindSection(u"memory")->FindValue(u"IndicatorVisible")), u"1");

    std::unique_ptr<CVantelSkin> again = Load(scratch / "full.skin.ini");
    ASSERT_EQ(Save(scratch / "again.skin.ini", again.get()), 1);
    EXPECT_EQ(ReadBytes(scratch / "again.skin.ini"), ReadBytes(scratch / "full.skin.ini"));
}

TEST(VantelSkin, DamagedFilesLoadAsCompleteDocuments)
{
    struct Case {
        const char* file;
        const char16_t* name; // what survives of "general"
    };
    // clang-format off
    const Case cases[] = {
        {"garbage.skin.ini", nullptr},
        {"unclosed-header.skin.ini", u"Unclosed"},
        {"big-endian.skin.ini", nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<CVantelSkin> skin = Load(InputPath(std::string("malformed/skin/") + c.file));
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(Text(skin->GetSkinName()), c.name ? std::u16string(c.name) : u"(null)");
        for (ItemStyle* style : Styles(*skin)) {
            ASSERT_NE(style, nullptr);
            ASSERT_NE(style->GetZones(), nullptr);
            EXPECT_EQ(style->GetLabel(), nullptr); // nothing after the unclosed header is read
        }
        ScratchDir scratch;
        ASSERT_EQ(Save(scratch / "s.skin.ini", skin.get()), 1);
        std::unique_ptr<IniNode> root(ReadIniFile(scratch.DevicePath("s.skin.ini").c_str()));
        EXPECT_EQ(root->ChildCount(), 8);
    }
}

TEST(VantelSkin, DocumentWithoutStylesStillSavesACompleteFile)
{
    CVantelSkin skin; // as code may build one: no styles, no palettes
    ScratchDir scratch;
    ASSERT_EQ(Save(scratch / "bare.skin.ini", &skin), 1);
    std::unique_ptr<IniNode> root(ReadIniFile(scratch.DevicePath("bare.skin.ini").c_str()));
    EXPECT_EQ(root->ChildCount(), 8);
    EXPECT_EQ(Text(root->FindSection(u"indicators")->FindValue(u"GrayBorder")), u"0,0,0");
    EXPECT_EQ(Text(root->FindSection(u"brightness")->FindValue(u"TextVisible")), u"1");
}

TEST(VantelSkin, IconsAreLookedUpBesideTheSkinFile)
{
    ScratchDir scratch;
    fs::create_directories(scratch / "skins" / "dark");
    fs::copy_file(InputPath("skin/icons/dot.png"), scratch / "skins" / "dark" / "dot.png");
    skintest::WriteSkin(scratch / "skins" / "dark" / "c.skin.ini", "[battery]\r\nIconFile=dot.png\r\nIconPos=1,1\r\n");
    std::unique_ptr<CVantelSkin> skin = Load(scratch / "skins" / "dark" / "c.skin.ini");
    RECT r = skin->GetBatteryStyle()->GetIconRect();
    EXPECT_EQ(r.right - r.left, 3);
    EXPECT_EQ(r.bottom - r.top, 2);
}

TEST(VantelSkin, UnopenableOrOverlongPathsThrowTheReadersMessage)
{
    ScratchDir scratch;
    std::u16string missing = scratch.DevicePath("missing.skin.ini");
    try {
        delete LoadSkin(missing.c_str());
        FAIL() << "no message thrown";
    } catch (const WCHAR* message) {
        EXPECT_EQ(std::u16string(message), u"Invalid file: " + missing);
    }

    // A path beyond the 260-unit buffers is refused before it is opened, even if it exists.
    std::string longName(200, 'x');
    fs::path deep = scratch / longName / (longName + ".skin.ini");
    fs::create_directories(deep.parent_path());
    skintest::WriteSkin(deep, "[general]\r\nname=Deep\r\n");
    std::u16string path = ToDevicePath(deep);
    ASSERT_GE(path.size(), 260u);
    try {
        delete LoadSkin(path.c_str());
        FAIL() << "no message thrown";
    } catch (const WCHAR* message) {
        std::u16string text(message);
        EXPECT_EQ(text.substr(0, 14), u"Invalid file: ");
        EXPECT_LT(text.size(), 200u);
    }
}

TEST(VantelSkin, FailedSaveAnswersZeroAndKeepsTheOldFile)
{
    ScratchDir scratch;
    EXPECT_EQ(Save(scratch / "no-such-folder" / "x.skin.ini", nullptr), 0);
    std::unique_ptr<CVantelSkin> skin = Load(InputPath("skin/handwritten.skin.ini"));
    EXPECT_EQ(Save(scratch / "no-such-folder" / "x.skin.ini", skin.get()), 0);
    EXPECT_FALSE(fs::exists(scratch / "no-such-folder"));

    fs::path target = scratch / "kept.skin.ini";
    ASSERT_EQ(Save(target, skin.get()), 1);
    std::vector<std::uint8_t> before = ReadBytes(target);
    skin->SetSkinName(u"Changed");
    kernel::SimulateWriteFailureAfter(100); // the disk fills up part way through
    int saved = Save(target, skin.get());
    kernel::ClearWriteFailure();
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(ReadBytes(target), before);
}

} // namespace
