/*
 * Checks the popup menus from two sides: the Win32 calls create, fill, count and destroy them,
 * while user::MenuItemsOf gives the item list behind a handle so that texts, ids, flags and
 * submenu links can be compared directly. An append with MF_POPUP ties a submenu to a parent, and
 * the later tests build on that tie for nested destruction and for refusing second owners and
 * cycles. A destroyed handle can still be passed to the calls tested here, which then answer -1,
 * null or FALSE.
 */
#include "platform/user/menu.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Menu, HoldsItemsInOrderWithCopiedTexts)
{
    HMENU menu = CreatePopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 0);

    std::u16string text = u"Save";
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 100, text.c_str()));
    text = u"changed"; // the menu keeps its own copy
    ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING | MF_CHECKED, 107, u"Bold"));
    // A null text with MF_STRING is accepted and stored as an empty string, not refused.
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 2000, nullptr));

    EXPECT_EQ(GetMenuItemCount(menu), 4);
    const auto* items = user::MenuItemsOf(menu);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ((*items)[0].text, u"Save");
    EXPECT_EQ((*items)[0].id, 100u);
    EXPECT_EQ((*items)[1].flags, MF_SEPARATOR);
    EXPECT_TRUE((*items)[1].text.empty());
    EXPECT_EQ((*items)[2].flags, MF_STRING | MF_CHECKED);
    EXPECT_EQ((*items)[2].id, 107u);
    EXPECT_EQ((*items)[3].text, u"");
    EXPECT_EQ((*items)[3].id, 2000u);
    EXPECT_TRUE(DestroyMenu(menu));
}

TEST(Menu, ReservedRoomKeepsTheItemsWhereTheyAre)
{
    HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 1, u"first"));
    // The 50 must count as room beyond the item already present: ids 2 to 51 add 50 items to the
    // first one, which makes the 51 counted below.
    ASSERT_TRUE(user::ReserveMenuItems(menu, 50));
    const user::MenuItem* storage = user::MenuItemsOf(menu)->data();
    for (UINT id = 2; id <= 51; ++id)
        ASSERT_TRUE(AppendMenuW(menu, MF_STRING, id, u"a text longer than an item holds inline"));
    EXPECT_EQ(user::MenuItemsOf(menu)->data(), storage); // nothing moved
    EXPECT_EQ(GetMenuItemCount(menu), 51);
    EXPECT_EQ((*user::MenuItemsOf(menu))[0].text, u"first");
    EXPECT_EQ((*user::MenuItemsOf(menu))[50].id, 51u);

    // Room beyond any storage is refused and changes nothing; so is a handle of no menu.
    EXPECT_FALSE(user::ReserveMenuItems(menu, SIZE_MAX));
    EXPECT_EQ(GetMenuItemCount(menu), 51);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(user::ReserveMenuItems(menu, 1));
}

TEST(Menu, PopupsNestAndGoWithTheirParent)
{
    HMENU top = CreatePopupMenu();
    HMENU open = CreatePopupMenu();
    HMENU dark = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(dark, MF_STRING, 2001, u"c"));
    ASSERT_TRUE(AppendMenuW(open, MF_POPUP, reinterpret_cast<UINT_PTR>(dark), u"dark"));
    ASSERT_TRUE(AppendMenuW(top, MF_POPUP, reinterpret_cast<UINT_PTR>(open), u"Open"));

    const auto& items = *user::MenuItemsOf(top);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].submenu, open);
    EXPECT_EQ(items[0].text, u"Open");
    // With MF_POPUP the id argument carries the submenu's handle, so the handle goes to submenu
    // and the stored id stays 0.
    EXPECT_EQ(items[0].id, 0u);
    EXPECT_EQ(user::MenuItemsOf(open)->at(0).submenu, dark);

    // Only the top menu is destroyed here, and the destruction goes down two levels, to open and
    // then to dark. The reference taken above dies with top.
    EXPECT_TRUE(DestroyMenu(top));
    EXPECT_EQ(GetMenuItemCount(top), -1);
    EXPECT_EQ(GetMenuItemCount(open), -1);
    EXPECT_EQ(user::MenuItemsOf(dark), nullptr);
    EXPECT_FALSE(DestroyMenu(dark));
}

TEST(Menu, RefusesBadHandlesSecondOwnersAndCycles)
{
    int notAMenu = 0;
    // A non-null address that CreatePopupMenu did not return, so a check for null alone would not
    // catch it.
    HMENU bogus = reinterpret_cast<HMENU>(&notAMenu);
    EXPECT_EQ(GetMenuItemCount(bogus), -1);
    EXPECT_EQ(GetMenuItemCount(nullptr), -1);
    EXPECT_FALSE(AppendMenuW(bogus, MF_STRING, 1, u"x"));
    EXPECT_FALSE(DestroyMenu(nullptr));

    HMENU a = CreatePopupMenu();
    HMENU b = CreatePopupMenu();
    HMENU c = CreatePopupMenu();
    EXPECT_FALSE(AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(bogus), u"bad"));
    EXPECT_FALSE(AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(a), u"self"));
    ASSERT_TRUE(AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(b), u"b"));
    EXPECT_FALSE(AppendMenuW(c, MF_POPUP, reinterpret_cast<UINT_PTR>(b), u"b again"));
    // b already hangs under a, so a under b would close a loop that a recursive destroy could not
    // leave.
    EXPECT_FALSE(AppendMenuW(b, MF_POPUP, reinterpret_cast<UINT_PTR>(a), u"cycle"));
    // Each refused append leaves its menu as it was: a holds just b, and b and c stay empty.
    EXPECT_EQ(GetMenuItemCount(a), 1);
    EXPECT_EQ(GetMenuItemCount(b), 0);
    EXPECT_EQ(GetMenuItemCount(c), 0);

    // A popup destroyed on its own is dropped from its parent's item, not destroyed twice.
    EXPECT_TRUE(DestroyMenu(b));
    // The item itself stays in the parent and only its link is cleared; at(0) would throw if the
    // item had gone too.
    EXPECT_EQ(user::MenuItemsOf(a)->at(0).submenu, nullptr);
    EXPECT_TRUE(DestroyMenu(a));
    EXPECT_TRUE(DestroyMenu(c));
}

} // namespace
