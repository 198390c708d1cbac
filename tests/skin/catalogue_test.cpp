// The catalogue of installed skins and the Open menu built with it.
#include "skin/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/ptr_array.h"
#include "platform/user/menu.h"
#include "skin_test_util.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::ToDevicePath;

void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    testsupport::WriteBytes(path, {0xFF, 0xFE});
}

// The menu and the catalogue built for one folder, released together.
struct Built {
    explicit Built(const fs::path& folder) : menu(CreatePopupMenu()), catalogue(NewPtrArray(10))
    {
        BuildSkinMenu(menu, ToDevicePath(folder).c_str(), catalogue);
    }
    ~Built()
    {
        DestroyMenu(menu);
        DestroyEntryArray(catalogue);
        delete catalogue;
    }
    SkinEntry* Entry(UINT_PTR id) const { return static_cast<SkinEntry*>(catalogue->items[id - kFirstSkinCommandId]); }

    HMENU menu;
    PtrArray* catalogue;
};

// Every command item of a menu and its popups: menu text (with the popups' names before it,
// "dark/c") to command identifier.
void Collect(HMENU menu, const std::u16string& prefix, std::map<std::u16string, UINT_PTR>& out, int& popups)
{
    for (const user::MenuItem& item : *user::MenuItemsOf(menu)) {
        if (item.flags & MF_POPUP) {
            ++popups;
            Collect(item.submenu, prefix + item.text + u"/", out, popups);
        } else {
            out[prefix + item.text] = item.id;
        }
    }
}

std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : u"(null)"; }

bool EndsWith(const std::u16string& text, const std::u16string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Catalogue, SubfoldersBecomeNestedMenusWithIdsInCatalogueOrder)
{
    ScratchDir scratch;
    fs::path skins = scratch / "skins";
    Touch(skins / "a.skin.ini");
    Touch(skins / "b.txt");
    Touch(skins / "dark" / "c.skin.ini");
    fs::create_directories(skins / "empty");

    Built built(skins);
    std::map<std::u16string, UINT_PTR> items;
    int popups = 0;
    Collect(built.menu, u"", items, popups);
    EXPECT_EQ(popups, 2); // "empty" too: a subfolder is listed even without skins
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(built.catalogue->count, 2);
    ASSERT_TRUE(items.count(u"a"));
    ASSERT_TRUE(items.count(u"dark/c"));
    // Identifiers start at 2000 and run in the order the folder search returned the files;
    // entry id - 2000 is the file of that menu item, whichever submenu shows it.
    EXPECT_EQ(items[u"a"] + items[u"dark/c"], 2000u + 2001u);
    EXPECT_EQ(nextSkinCommandId, 2002u);
    EXPECT_TRUE(EndsWith(Text(built.Entry(items[u"a"])->path), u"skins\\a.skin.ini"));
    EXPECT_EQ(Text(built.Entry(items[u"a"])->name), u"a");
    EXPECT_TRUE(EndsWith(Text(built.Entry(items[u"dark/c"])->path), u"skins\\dark\\c.skin.ini"));
    EXPECT_EQ(Text(built.Entry(items[u"dark/c"])->path), ToDevicePath(skins / "dark" / "c.skin.ini"));
}

// The menu and the catalogue keep the folder search's order, which is by name: the skins and
// subfolders of each folder in name order, each subfolder's skins where the folder stands.
TEST(Catalogue, MenuAndCatalogueComeInNameOrder)
{
    ScratchDir scratch;
    fs::path skins = scratch / "skins";
    for (const char* name : {"skin40", "classic", "skin10", "aqua", "dark", "skin30"})
        Touch(skins / (std::string(name) + ".skin.ini"));
    for (const char* name : {"set3", "set0", "Set2", "set1"})
        Touch(skins / "sets" / name / "a.skin.ini");

    Built built(skins);
    std::vector<std::u16string> top;
    for (const user::MenuItem& item : *user::MenuItemsOf(built.menu))
        top.push_back(item.text);
    EXPECT_EQ(top,
              (std::vector<std::u16string>{u"aqua", u"classic", u"dark", u"sets", u"skin10", u"skin30", u"skin40"}));
    std::vector<std::u16string> paths;
    for (int i = 0; i < built.catalogue->count; ++i) {
        const std::u16string path = static_cast<SkinEntry*>(built.catalogue->items[i])->path;
        paths.push_back(path.substr(ToDevicePath(skins).size() + 1));
    }
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"aqua.skin.ini", u"classic.skin.ini", u"dark.skin.ini",
                                                  u"sets\\set0\\a.skin.ini", u"sets\\set1\\a.skin.ini",
                                                  u"sets\\Set2\\a.skin.ini", u"sets\\set3\\a.skin.ini",
                                                  u"skin10.skin.ini", u"skin30.skin.ini", u"skin40.skin.ini"}));
}

TEST(Catalogue, NamesAreCutAtTheFirstMarkerWithLetterCaseCounting)
{
    ScratchDir scratch;
    fs::path skins = scratch / "skins";
    Touch(skins / "old.skin.ini.bak");
    Touch(skins / "A.SKIN.INI");
    Touch(skins / ".skin.ini");
    Touch(skins / "x.skin.ini.skin.ini");
    Touch(skins / "skin.ini");

    Built built(skins);
    std::map<std::u16string, UINT_PTR> items;
    int popups = 0;
    Collect(built.menu, u"", items, popups);
    ASSERT_EQ(built.catalogue->count, 3);
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(items.count(u"old"));
    ASSERT_TRUE(items.count(u"x"));
    ASSERT_TRUE(items.count(u""));                     // ".skin.ini": an empty menu text ...
    EXPECT_EQ(built.Entry(items[u""])->name, nullptr); // ... and no name
    EXPECT_TRUE(EndsWith(Text(built.Entry(items[u""])->path), u"skins\\.skin.ini"));
    EXPECT_TRUE(EndsWith(Text(built.Entry(items[u"old"])->path), u"old.skin.ini.bak"));
}

TEST(Catalogue, RebuildingRestartsIdentifiersAndMissingFoldersListNothing)
{
    ScratchDir scratch;
    Touch(scratch / "skins" / "blue.skin.ini");
    {
        Built first(scratch / "skins");
        EXPECT_EQ(first.catalogue->count, 1);
    }
    Touch(scratch / "skins" / "newskin.skin.ini"); // saved in between: listed at the next build
    Built second(scratch / "skins");
    EXPECT_EQ(second.catalogue->count, 2);
    EXPECT_EQ(nextSkinCommandId, 2002u);

    Built missing(scratch / "nowhere");
    EXPECT_EQ(missing.catalogue->count, 0);
    EXPECT_EQ(GetMenuItemCount(missing.menu), 0);
    EXPECT_EQ(nextSkinCommandId, 2000u);
}

TEST(Catalogue, FolderLeadingBackIntoItselfIsNotEnteredAgain)
{
    ScratchDir scratch;
    fs::path skins = scratch / "skins";
    Touch(skins / "a.skin.ini");
    fs::create_directory_symlink(skins, skins / "loop");
    Built built(skins);
    // The link leads to a folder already on the scan's path: neither listed nor entered.
    ASSERT_EQ(built.catalogue->count, 1);
    EXPECT_EQ(user::MenuItemsOf(built.menu)->size(), 1u);
}

TEST(Catalogue, PathsBeyondTheBufferAreSkipped)
{
    ScratchDir scratch;
    fs::path skins = scratch / "skins";
    std::u16string base = ToDevicePath(skins);
    // A file whose full path needs exactly 259 units is listed; one unit more is not.
    std::size_t room = 259 - base.size() - 1; // after "skins\"
    std::string fits(room - std::string(".skin.ini").size(), 'f');
    std::string over(room + 1 - std::string(".skin.ini").size(), 'o');
    Touch(skins / (fits + ".skin.ini"));
    Touch(skins / (over + ".skin.ini"));
    // A subfolder whose search pattern would be cut lists nothing of what lies below it.
    std::string deepName(259 - base.size() - 1 - 4 + 1, 'd');
    Touch(skins / deepName / "z.skin.ini");

    Built built(skins);
    ASSERT_EQ(built.catalogue->count, 1);
    SkinEntry* entry = static_cast<SkinEntry*>(built.catalogue->items[0]);
    EXPECT_EQ(Text(entry->path).size(), 259u);
    EXPECT_EQ(Text(entry->name), testsupport::U16(fits));
    std::map<std::u16string, UINT_PTR> items;
    int popups = 0;
    Collect(built.menu, u"", items, popups);
    EXPECT_EQ(items.size(), 1u);
}

} // namespace
