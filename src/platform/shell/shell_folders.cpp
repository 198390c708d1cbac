#include "platform/shell/shell_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/crt/wide.h"
#include "platform/kernel/files.h"

namespace {

std::string DataHome()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return xdg;
    return kernel::HomeFolder() + "/.local/share";
}

// Makes every missing folder of an absolute path; true when the whole path is a folder.
bool MakeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// The device always has its Programs folder, so it is made here whatever `create` says.
BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int folder, BOOL)
{
    if (!path || folder != CSIDL_PROGRAMS)
        return FALSE;
    const std::string data = DataHome();
    if (data.empty())
        return FALSE;
    const std::string programs = data + "/garbwise/Programs";
    const std::u16string device = kernel::DevicePath(programs);
    if (device.size() >= static_cast<std::size_t>(MAX_PATH) || !MakeFolders(programs))
        return FALSE;
    StringCchCopyW(path, MAX_PATH, device.c_str());
    return TRUE;
}
