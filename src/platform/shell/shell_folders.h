// The device's special folders, placed in the user's data folder on the desktop.
#pragma once

#include "platform/wintypes.h"

inline constexpr int CSIDL_PROGRAMS = 2;

// CSIDL_PROGRAMS is the Programs folder in the editor's data folder (kernel::UserDataFolder),
// made when missing, since the device always has it. The path has backslashes and no
// trailing one. FALSE for other folders or when the path does not fit in MAX_PATH units.
BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create);
