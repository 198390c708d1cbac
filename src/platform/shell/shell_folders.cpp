#include "platform/shell/shell_folders.h"

#include <string>

#include "platform/crt/wide.h"
#include "platform/kernel/files.h"

// The device always has its Programs folder, so it is made here whatever `create` says.
BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int folder, BOOL)
{
    if (!path || folder != CSIDL_PROGRAMS)
        return FALSE;
    const std::string programs = kernel::UserDataFolder() + "/Programs";
    const std::u16string device = kernel::DevicePath(programs);
    if (device.size() >= static_cast<std::size_t>(MAX_PATH) || !kernel::MakeFolders(programs))
        return FALSE;
    StringCchCopyW(path, MAX_PATH, device.c_str());
    return TRUE;
}
