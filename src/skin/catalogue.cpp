#include "skin/catalogue.h"

#include <algorithm>
#include <vector>

#include "core/ptr_array.h"
#include "platform/crt/wide.h"
#include "platform/user/menu.h"

UINT nextSkinCommandId = kFirstSkinCommandId;

namespace {

struct FolderId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FolderId&) const = default;
};

// The folders on the current path of the scan, outermost first. A link back to one of them
// would list the same skins again and again (each round only longer in path), so such a folder
// is not entered again.
std::vector<FolderId> scanPath;

bool OnScanPath(const FolderId& id) { return std::find(scanPath.begin(), scanPath.end(), id) != scanPath.end(); }

// A path under construction in a buffer of MAX_PATH units: "%s\\%s" formed piece by piece, the
// folder once for all of its entries. A text that would not fit with its terminator fails, as
// the formatter's cut text does, and leaves the buffer as it was.
struct PathBuffer {
    WCHAR units[MAX_PATH];
    std::size_t length = 0;

    bool Append(const WCHAR* text, std::size_t count)
    {
        if (count >= MAX_PATH - length)
            return false;
        std::copy(text, text + count, units + length);
        length += count;
        units[length] = 0;
        return true;
    }
    // The folder and the backslash that its entries' names follow.
    bool StartFolder(const WCHAR* folder, std::size_t folderLength)
    {
        length = 0;
        return Append(folder, folderLength) && Append(u"\\", 1);
    }
};

void ScanFolder(HMENU menu, const WCHAR* folder, std::size_t folderLength, const FolderId& id, PtrArray* catalogue);

// One result of the folder in prefix (which holds "folder\"); prefix is left as it was found.
void AddFound(HMENU menu, PathBuffer& prefix, const WIN32_FIND_DATAW* found, PtrArray* catalogue)
{
    const std::size_t folderEnd = prefix.length;
    const std::size_t nameLength = wcslen(found->cFileName);
    if (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        PathBuffer path = prefix;
        if (!path.Append(found->cFileName, nameLength))
            return;
        // A link back into a folder that the menu already shows above this one is left out.
        FolderId id;
        const bool known = kernel::FolderIdentity(path.units, &id.device, &id.inode);
        if (known && OnScanPath(id))
            return;
        HMENU submenu = CreatePopupMenu();
        if (!submenu)
            return;
        if (!AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), found->cFileName)) {
            DestroyMenu(submenu);
            return;
        }
        // A folder that is gone or no folder by now is listed empty.
        if (known)
            ScanFolder(submenu, path.units, path.length, id, catalogue);
        return;
    }
    // Letter case counts: "A.SKIN.INI" is not a skin, "old.skin.ini.bak" is one named "old".
    const WCHAR* marker = wcsstr(found->cFileName, u".skin.ini");
    if (!marker)
        return;
    // A path the buffer cannot hold could not be opened; it is not listed.
    if (!prefix.Append(found->cFileName, nameLength))
        return;
    SkinEntry* entry = NewSkinEntry(found->cFileName, static_cast<std::size_t>(marker - found->cFileName), prefix.units,
                                    prefix.length);
    prefix.length = folderEnd;
    prefix.units[folderEnd] = 0;
    if (!entry)
        return;
    if (catalogue->Push(entry) != 0) {
        // Unlisted: no menu item may point past the catalogue's end.
        DeleteSkinEntry(entry);
        return;
    }
    AppendMenuW(menu, MF_STRING, nextSkinCommandId, entry->name);
    ++nextSkinCommandId;
}

void ScanFolder(HMENU menu, const WCHAR* folder, std::size_t folderLength, const FolderId& id, PtrArray* catalogue)
{
    PathBuffer prefix;
    // A pattern that would be cut searches another folder; such a folder is left out. This also
    // bounds the depth of folders that lead back into themselves.
    if (!prefix.StartFolder(folder, folderLength) || !prefix.Append(u"*.*", 3))
        return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(prefix.units, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    prefix.length = folderLength + 1;
    prefix.units[prefix.length] = 0;
    struct OnPath {
        explicit OnPath(const FolderId& id) { scanPath.push_back(id); }
        ~OnPath() { scanPath.pop_back(); }
    } onPath(id);
    do {
        AddFound(menu, prefix, &found, catalogue);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

void BuildSkinMenu(HMENU menu, const WCHAR* folder, PtrArray* catalogue)
{
    nextSkinCommandId = kFirstSkinCommandId;
    ScanSkinFolder(menu, folder, catalogue);
}

void ScanSkinFolder(HMENU menu, const WCHAR* folder, PtrArray* catalogue)
{
    const std::size_t folderLength = wcslen(folder);
    // The pattern's length is checked before the folder is looked at, as the search would.
    if (folderLength + 4 >= MAX_PATH)
        return;
    FolderId id;
    if (!kernel::FolderIdentity(folder, &id.device, &id.inode) || OnScanPath(id))
        return;
    ScanFolder(menu, folder, folderLength, id, catalogue);
}

void AddSkinEntry(HMENU menu, const WCHAR* folder, const WIN32_FIND_DATAW* found, PtrArray* catalogue)
{
    PathBuffer prefix;
    if (!prefix.StartFolder(folder, wcslen(folder))) {
        // Not even the folder fits: no path of this result could be formed.
        return;
    }
    AddFound(menu, prefix, found, catalogue);
}
