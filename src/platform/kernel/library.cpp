// Dynamic libraries from the program's folder, through the host's dynamic loader.
#include "platform/kernel/library.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/crt/wide.h"
#include "platform/kernel/files.h"

namespace {

std::mutex libraryLock;
// Loader handles that LoadLibraryW gave out, with how many times each is held.
std::map<void*, int> loaded;

// The program's folder as a host path ending in '/', or nothing.
std::optional<std::string> ProgramFolder()
{
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    std::u16string_view program(path, length);
    std::size_t slash = program.rfind(u'\\');
    if (slash == std::u16string_view::npos)
        return std::nullopt;
    std::u16string folder(program.substr(0, slash + 1));
    return kernel::HostPath(folder.c_str());
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool SameFolded(std::string_view a, std::string_view b)
{
    return wide::EqualNoCase(wide::FromUtf8(a), wide::FromUtf8(b));
}

// The device's file names ignore letter case: "iPAQUtil.dll" finds ipaqutil.so as well.
std::optional<std::string> FindInFolder(const std::string& folder, const std::string& name)
{
    if (IsRegularFile(folder + name))
        return folder + name;
    std::optional<std::string> found;
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing)) {
            if (SameFolded(entry->d_name, name) && IsRegularFile(folder + entry->d_name)) {
                found = folder + entry->d_name;
                break;
            }
        }
        closedir(listing);
    }
    return found;
}

} // namespace

HMODULE LoadLibraryW(LPCWSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string name(fileName);
    // Only a bare name in the program's folder: no folder part, no way out of the folder.
    if (name.find_first_of(u"\\/") != std::u16string::npos || name == u"." || name == u"..") {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos)
        name += u".so";
    else if (_wcsicmp(name.c_str() + dot, u".dll") == 0)
        name.replace(dot, std::u16string::npos, u".so");

    std::optional<std::string> folder = ProgramFolder();
    std::optional<std::string> path = folder ? FindInFolder(*folder, wide::ToUtf8(name)) : std::nullopt;
    if (!path) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The path holds a slash, so the loader opens exactly this file and searches nothing.
    void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(libraryLock);
    ++loaded[handle];
    SetLastError(ERROR_SUCCESS);
    return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName)
{
    {
        std::lock_guard<std::mutex> guard(libraryLock);
        if (!module || !loaded.count(module)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    // Ordinals come as small numbers in place of a name.
    if (reinterpret_cast<std::uintptr_t>(procName) < 0x10000 || !*procName) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(module, wide::ToUtf8(procName).c_str());
    // The loader also searches the library's own dependencies; the device answers only the
    // library's exports.
    link_map* library = nullptr;
    link_map* owner = nullptr;
    Dl_info info{};
    if (symbol && (dlinfo(module, RTLD_DI_LINKMAP, &library) != 0 ||
                   !dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != library))
        symbol = nullptr;
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    std::lock_guard<std::mutex> guard(libraryLock);
    auto held = module ? loaded.find(module) : loaded.end();
    if (held == loaded.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--held->second == 0)
        loaded.erase(held);
    dlclose(module);
    return TRUE;
}
