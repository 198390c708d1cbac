// Dynamic libraries. LoadLibraryW("X.dll") loads X.so from the program's folder (the folder of
// GetModuleFileNameW(nullptr, ...)) and from nowhere else: never the current directory, never
// the system's library paths. A name with a folder part is refused.
#pragma once

#include "platform/wintypes.h"

inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

HMODULE LoadLibraryW(LPCWSTR fileName);
// Resolves an exported C symbol; ordinals are not supported (ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);
BOOL FreeLibrary(HMODULE module);
