// Popup menus as the device's window manager offers them: menu objects that hold their items.
// A popup appended to another menu belongs to it from then on, and goes with it in DestroyMenu.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/wintypes.h"

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;

// TrackPopupMenuEx flags.
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};

HMENU CreatePopupMenu();
// With MF_POPUP, idOrSubmenu is the submenu's handle; otherwise it is the command identifier.
// The text is copied; a null text gives an empty one.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text);
// Destroys the menu and, recursively, the popups appended to it.
BOOL DestroyMenu(HMENU menu);
// -1 for a handle that names no menu.
int GetMenuItemCount(HMENU menu);
// Sets or clears MF_CHECKED of the item with that command (MF_BYCOMMAND, searching popups too)
// or at that position (MF_BYPOSITION); answers the previous state, or -1 when there is none.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// Shows the menu with its top-left corner at (x, y) of the emulated screen and waits for the
// user. The chosen command is posted to the owner as WM_COMMAND afterwards; with TPM_RETURNCMD
// it is answered instead. Answers 0 when nothing was chosen.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS* params);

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
// Room for count more items, so that appending that many moves none of the menu's items and
// leaves no outgrown storage behind; false for a handle that names no menu or when the storage
// cannot be had (nothing changes then).
bool ReserveMenuItems(HMENU menu, std::size_t count);
// True while TrackPopupMenuEx shows a menu: the screen's windows wait for its choice.
bool PopupMenuShown();

} // namespace user
