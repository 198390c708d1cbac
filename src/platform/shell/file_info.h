// The shell's file icons and display names.
#pragma once

#include "platform/wintypes.h"

struct SHFILEINFOW {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[MAX_PATH];
    WCHAR szTypeName[80];
};

inline constexpr UINT SHGFI_LARGEICON = 0x0000;
inline constexpr UINT SHGFI_SMALLICON = 0x0001;
inline constexpr UINT SHGFI_ICON = 0x0100;
inline constexpr UINT SHGFI_DISPLAYNAME = 0x0200;

// Fills hIcon (SHGFI_ICON: the caller owns it, DestroyIcon) and szDisplayName
// (SHGFI_DISPLAYNAME) for an existing file or folder. Small icons are SmallIconSize() pixels
// square, large ones twice that. Answers nonzero on success, 0 when the path does not exist or
// the record is too small; other flags are accepted and change nothing.
DWORD_PTR SHGetFileInfo(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT infoSize, UINT flags);

namespace shell {

// The side of a small icon in the current screen profile (16 at QVGA, 32 at VGA).
int SmallIconSize();

} // namespace shell
