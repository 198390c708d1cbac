// Folder search over the host's directory listing, in the order the file system returns it.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/crt/wide.h"
#include "platform/kernel/files.h"

namespace {

struct SearchHandle {
    static constexpr std::uint32_t kTag = 0x46494E44; // "FIND"
    std::uint32_t tag = kTag;
    std::vector<WIN32_FIND_DATAW> results;
    std::size_t next = 0;
};

SearchHandle* AsSearch(HANDLE handle)
{
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    auto* search = static_cast<SearchHandle*>(handle);
    return search->tag == SearchHandle::kTag ? search : nullptr;
}

// The device matches names without regard to case; "*" runs over any units, "?" takes one.
bool Matches(const char16_t* mask, const char16_t* name)
{
    const char16_t* starMask = nullptr;
    const char16_t* starName = nullptr;
    while (*name) {
        if (*mask == u'*') {
            starMask = ++mask;
            starName = name;
        } else if (*mask == u'?' || (*mask && wide::FoldCase(*mask) == wide::FoldCase(*name))) {
            ++mask;
            ++name;
        } else if (starMask) {
            mask = starMask;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*mask == u'*')
        ++mask;
    return !*mask;
}

bool IsListAll(const std::u16string& mask) { return mask == u"*.*" || mask == u"*"; }

} // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* found)
{
    if (!pattern || !found) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string full(pattern);
    std::size_t cut = full.find_last_of(u'\\');
    std::u16string folder = cut == std::u16string::npos ? u"." : full.substr(0, cut == 0 ? 1 : cut);
    std::u16string mask = cut == std::u16string::npos ? full : full.substr(cut + 1);
    std::string hostFolder = kernel::HostPath(folder.c_str());

    DIR* dir = opendir(hostFolder.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : kernel::ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto* search = new SearchHandle;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::u16string wideName = wide::FromUtf8(name);
        // A name the device's buffer cannot hold cannot be opened through it either.
        if (wideName.size() >= MAX_PATH)
            continue;
        if (!IsListAll(mask) && !Matches(mask.c_str(), wideName.c_str()))
            continue;
        WIN32_FIND_DATAW data{};
        // The entry's own type says file or folder; only links and file systems that do not
        // tell need a stat (a link to a folder lists as a folder, as it opens as one).
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info;
            folder = fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        if (folder)
            data.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
        if (name[0] == '.')
            data.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
        if (data.dwFileAttributes == 0)
            data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        wideName.copy(data.cFileName, wideName.size());
        data.cFileName[wideName.size()] = 0;
        search->results.push_back(data);
    }
    closedir(dir);
    if (search->results.empty()) {
        delete search;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *found = search->results[0];
    search->next = 1;
    SetLastError(ERROR_SUCCESS);
    return search;
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* found)
{
    SearchHandle* search = AsSearch(handle);
    if (!search || !found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (search->next >= search->results.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *found = search->results[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    SearchHandle* search = AsSearch(handle);
    if (!search) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    search->tag = 0;
    delete search;
    return TRUE;
}
