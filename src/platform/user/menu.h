// Popup menus as the device's window manager offers them: menu objects that hold their items.
// A popup appended to another menu belongs to it from then on, and goes with it in DestroyMenu.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

HMENU CreatePopupMenu();
// With MF_POPUP, idOrSubmenu is the submenu's handle; otherwise it is the command identifier.
// The text is copied; a null text gives an empty one.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text);
// Destroys the menu and, recursively, the popups appended to it.
BOOL DestroyMenu(HMENU menu);
// -1 for a handle that names no menu.
int GetMenuItemCount(HMENU menu);

namespace user {

struct MenuItem {
    UINT flags = MF_STRING;
    UINT_PTR id = 0;         // command identifier; 0 for separators and popups
    std::u16string text;     // empty for separators
    HMENU submenu = nullptr; // the popup shown by this item (MF_POPUP), owned by the menu
};

// The items of a menu in the order they were appended; null for a handle that names no menu.
// The window layer shows menus from these; tests read them back.
const std::vector<MenuItem>* MenuItemsOf(HMENU menu);

} // namespace user
