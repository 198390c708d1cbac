// The catalogue of installed skins: every file whose name holds ".skin.ini" in the skins folder
// and its subfolders, listed in one PtrArray of SkinEntry and, at the same time, as items of a
// popup menu whose command identifiers lead back to the entries (entry n has id 2000 + n).
#pragma once

#include "platform/kernel/files.h"
#include "platform/wintypes.h"

struct PtrArray;

inline constexpr UINT kFirstSkinCommandId = 2000;

// The command identifier that the next catalogue menu item receives.
extern UINT nextSkinCommandId;

// Restarts the identifiers at 2000 and scans the folder into the menu and the catalogue.
void BuildSkinMenu(HMENU menu, const WCHAR* folder, PtrArray* catalogue);
// Lists one folder; a folder that cannot be searched, or whose search pattern does not fit the
// 260-unit buffer, adds nothing. A folder already on the current path of the scan (the same
// folder reached again through a link) is not entered again, nor listed as a subfolder.
void ScanSkinFolder(HMENU menu, const WCHAR* folder, PtrArray* catalogue);
// One search result: a subfolder becomes a nested popup, a skin file an entry and a menu item.
void AddSkinEntry(HMENU menu, const WCHAR* folder, const WIN32_FIND_DATAW* found, PtrArray* catalogue);
