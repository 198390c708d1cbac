// The running program's own path, as the device spells it.
#include <unistd.h>

#include <climits>
#include <mutex>
#include <optional>

#include "platform/kernel/files.h"

namespace {

std::mutex overrideLock;
std::optional<std::u16string> moduleOverride;

std::u16string ProgramPath()
{
    {
        std::lock_guard<std::mutex> guard(overrideLock);
        if (moduleOverride)
            return *moduleOverride;
    }
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return {};
    return kernel::DevicePath(std::string(buffer, static_cast<std::size_t>(n)));
}

} // namespace

namespace kernel {

HINSTANCE ProgramInstance()
{
    static char program;
    return reinterpret_cast<HINSTANCE>(&program);
}

void SetModuleFileNameOverride(const std::u16string& path)
{
    std::lock_guard<std::mutex> guard(overrideLock);
    moduleOverride = path;
}

void ClearModuleFileNameOverride()
{
    std::lock_guard<std::mutex> guard(overrideLock);
    moduleOverride.reset();
}

} // namespace kernel

// Only the program's own module has a name here; a library module answers the device's failure 0.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    if (module && module != kernel::ProgramInstance()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::u16string path = ProgramPath();
    if (path.empty()) {
        buffer[0] = 0;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // As on the device: a path that does not fit is cut, terminated, and the full size answered.
    if (path.size() >= size) {
        path.copy(buffer, size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    path.copy(buffer, path.size());
    buffer[path.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
