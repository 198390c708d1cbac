// The program file's folder, from which the language file and the "skins" folder are found,
// and the path helpers built on it. Paths hold at most 259 units and a terminator.
#pragma once

#include "platform/wintypes.h"

// Records the folder of the module's file (GetModuleFileNameW), ending with a backslash. A path
// without a backslash, or one too long for 260 units, leaves the folder empty.
void SetModuleFolder(HINSTANCE instance);
const WCHAR* GetModuleFolder();
// Writes the module folder followed by name into buffer (MAX_PATH units). Answers false, with an
// empty buffer, when the module folder is unknown or the path does not fit: such a path is
// refused rather than cut, and never resolved against the current folder.
bool MakeModulePath(WCHAR* buffer, const WCHAR* name);
// Copies path into buffer (MAX_PATH units) and cuts it after its last backslash. A path without a
// backslash, a null path, or one that does not fit gives the empty text.
void GetPathFolder(WCHAR* buffer, const WCHAR* path);
