// Folder search over the host's directory listing, in the order a desktop file system returns
// it: NTFS and FAT list a folder by name without regard to case, and the device's editor shows
// its catalogue in that order. The host's own listing order (hash order on ext4) means nothing
// to a user.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crt/wide.h"
#include "platform/kernel/files.h"

namespace {

// The listing is read whole when the search starts, as the device's view of a folder does not
// change under a running search. Each result is kept as its attributes and its name's place in
// one buffer of names, and becomes a whole record only when it is handed out.
struct SearchHandle {
    struct Result {
        DWORD attributes;
        std::size_t name;   // offset of the name in names
        std::size_t length; // units of the name
    };
    static constexpr std::uint32_t kTag = 0x46494E44; // "FIND"
    std::uint32_t tag = kTag;
    std::vector<Result> results;
    std::u16string names;
    std::size_t next = 0;
    bool identified = false; // the open folder told its device and inode
    unsigned long long device = 0, inode = 0;

    void Give(std::size_t index, WIN32_FIND_DATAW* found) const
    {
        const Result& result = results[index];
        // Field by field: zeroing the whole record at once costs more than the rest of a result.
        found->dwFileAttributes = result.attributes;
        found->ftCreationTime = found->ftLastAccessTime = found->ftLastWriteTime = FILETIME{};
        found->nFileSizeHigh = found->nFileSizeLow = found->dwOID = 0;
        names.copy(found->cFileName, result.length, result.name);
        std::fill(found->cFileName + result.length, found->cFileName + MAX_PATH, u'\0');
    }
};

// The name's units appended to names; an ASCII name is widened in place, without decoding or
// an intermediate text.
void AppendName(std::u16string& names, const char* name, std::size_t length)
{
    const std::size_t start = names.size();
    names.resize(start + length);
    for (std::size_t i = 0; i < length; ++i) {
        const auto unit = static_cast<unsigned char>(name[i]);
        if (unit >= 0x80) {
            names.resize(start);
            names += wide::FromUtf8(std::string_view(name, length));
            return;
        }
        names[start + i] = unit;
    }
}

// The unit a name sorts by: ASCII letters upper-cased, as NTFS's table of upper cases compares
// them (so "_" sorts after the letters), other units by their folded case. A unit that folds
// into ASCII (the Kelvin sign) keeps its own place, beyond ASCII, as it does in that table.
char16_t SortUnit(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
    const char16_t folded = wide::FoldCase(unit);
    return folded < 0x80 ? unit : folded;
}

// Orders the results by name without regard to case; names that differ only in case (a host
// can hold both) keep one fixed order, by their units. The sort units are made once for all
// names, so a comparison is a plain comparison of units.
void SortByName(SearchHandle& search)
{
    if (search.results.size() < 2)
        return;
    std::u16string keys(search.names.size(), u'\0');
    std::transform(search.names.begin(), search.names.end(), keys.begin(), SortUnit);
    const char16_t* key = keys.data();
    const char16_t* names = search.names.data();
    std::sort(search.results.begin(), search.results.end(),
              [key, names](const SearchHandle::Result& a, const SearchHandle::Result& b) {
                  const int order =
                      std::u16string_view(key + a.name, a.length).compare(std::u16string_view(key + b.name, b.length));
                  if (order != 0)
                      return order < 0;
                  return std::u16string_view(names + a.name, a.length) < std::u16string_view(names + b.name, b.length);
              });
}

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

// One entry of the listing of the open folder fd, unless the mask or the device leaves it out.
void AddResult(SearchHandle& search, int fd, const std::u16string& mask, const char* name, unsigned char type)
{
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
        return;
    const std::size_t start = search.names.size();
    AppendName(search.names, name, std::strlen(name));
    const std::size_t length = search.names.size() - start;
    // A name the device's buffer cannot hold cannot be opened through it either.
    if (length >= MAX_PATH ||
        (!IsListAll(mask) && !Matches(mask.c_str(), std::u16string(search.names, start).c_str()))) {
        search.names.resize(start);
        return;
    }
    // The entry's own type says file or folder; only links and file systems that do not tell
    // need a stat (a link to a folder lists as a folder, as it opens as one).
    bool folder = type == DT_DIR;
    if (type == DT_UNKNOWN || type == DT_LNK) {
        struct stat info;
        folder = fstatat(fd, name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    DWORD attributes = 0;
    if (folder)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (name[0] == '.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    search.results.push_back({attributes, start, length});
}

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

    // The folder is read with getdents64 into a buffer on the stack rather than through
    // opendir, whose 32 KiB buffer, taken and given back around each folder, made the heap grow
    // and shrink by it once per folder of a scan.
    const int fd = open(hostFolder.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : kernel::ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto* search = new SearchHandle;
    // One look at the open folder answers SearchFolderIdentity, where a look by path would walk
    // the path again.
    struct stat folderInfo;
    if (fstat(fd, &folderInfo) == 0) {
        search->identified = true;
        search->device = folderInfo.st_dev;
        search->inode = folderInfo.st_ino;
    }
    alignas(dirent64) char listing[32768];
    for (;;) {
        const ssize_t got = getdents64(fd, listing, sizeof listing);
        if (got < 0 && errno == EINTR)
            continue;
        // An error ends the listing where it stands, as it ends readdir's.
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
            at += entry->d_reclen;
            AddResult(*search, fd, mask, entry->d_name, entry->d_type);
        }
    }
    close(fd);
    SortByName(*search);
    if (search->results.empty()) {
        delete search;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    search->Give(0, found);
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
    search->Give(search->next++, found);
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

namespace kernel {

bool SearchFolderIdentity(HANDLE handle, unsigned long long* device, unsigned long long* inode)
{
    const SearchHandle* search = AsSearch(handle);
    if (!search || !search->identified)
        return false;
    *device = search->device;
    *inode = search->inode;
    return true;
}

std::size_t SearchResultCount(HANDLE handle)
{
    const SearchHandle* search = AsSearch(handle);
    return search ? search->results.size() : 0;
}

} // namespace kernel
