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
    void Cut(std::size_t at)
    {
        length = at;
        units[at] = 0;
    }
};

// Starts the search of the folder whose path fills folder, which is left as it was. A pattern
// that would be cut searches another folder; such a folder is not searched. This also bounds
// the depth of folders that lead back into themselves.
HANDLE StartSearch(PathBuffer& folder, WIN32_FIND_DATAW* found)
{
    const std::size_t end = folder.length;
    if (!folder.Append(u"\\*.*", 4))
        return INVALID_HANDLE_VALUE;
    HANDLE search = FindFirstFileW(folder.units, found);
    folder.Cut(end);
    return search;
}

// The folder's identity from its running search, or by its path when it could not be searched.
bool Identify(HANDLE search, const PathBuffer& folder, FolderId* id)
{
    return (search != INVALID_HANDLE_VALUE && kernel::SearchFolderIdentity(search, &id->device, &id->inode)) ||
           kernel::FolderIdentity(folder.units, &id->device, &id->inode);
}

void ListFolder(HMENU menu, HANDLE search, WIN32_FIND_DATAW* found, PathBuffer& folder, const FolderId& id,
                PtrArray* catalogue, SkinEntryPool& pool);

// One result of the folder in prefix (which holds "folder\"); prefix is left as it was found.
void AddFound(HMENU menu, PathBuffer& prefix, const WIN32_FIND_DATAW* found, PtrArray* catalogue, SkinEntryPool& pool)
{
    const std::size_t folderEnd = prefix.length;
    const std::size_t nameLength = wcslen(found->cFileName);
    if (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        PathBuffer path = prefix;
        if (!path.Append(found->cFileName, nameLength))
            return;
        WIN32_FIND_DATAW inner;
        HANDLE search = StartSearch(path, &inner);
        FolderId id;
        const bool known = Identify(search, path, &id);
        // A link back into a folder that the menu already shows above this one is left out.
        HMENU submenu = known && OnScanPath(id) ? nullptr : CreatePopupMenu();
        if (submenu && !AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), found->cFileName)) {
            DestroyMenu(submenu);
            submenu = nullptr;
        }
        // A folder that cannot be searched, or is gone by now, is listed empty.
        if (submenu && known && search != INVALID_HANDLE_VALUE)
            ListFolder(submenu, search, &inner, path, id, catalogue, pool);
        else if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
        return;
    }
    // Letter case counts: "A.SKIN.INI" is not a skin, "old.skin.ini.bak" is one named "old".
    const WCHAR* marker = wcsstr(found->cFileName, u".skin.ini");
    if (!marker)
        return;
    // A path the buffer cannot hold could not be opened; it is not listed.
    if (!prefix.Append(found->cFileName, nameLength))
        return;
    SkinEntry* entry =
        pool.Make(found->cFileName, static_cast<std::size_t>(marker - found->cFileName), prefix.units, prefix.length);
    prefix.Cut(folderEnd);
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

// Every result of the running search into the menu, with the folder on the scan's path
// meanwhile; closes the search.
void ListFolder(HMENU menu, HANDLE search, WIN32_FIND_DATAW* found, PathBuffer& folder, const FolderId& id,
                PtrArray* catalogue, SkinEntryPool& pool)
{
    folder.Append(u"\\", 1); // fits: the search pattern did
    // Every result may become an item: room for all of them at once, rather than the items
    // moved to ever larger storage as a folder of hundreds of skins is listed.
    user::ReserveMenuItems(menu, kernel::SearchResultCount(search));
    struct OnPath {
        explicit OnPath(const FolderId& id) { scanPath.push_back(id); }
        ~OnPath() { scanPath.pop_back(); }
    } onPath(id);
    do {
        AddFound(menu, folder, found, catalogue, pool);
    } while (FindNextFileW(search, found));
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
    PathBuffer path;
    if (!folder || !path.Append(folder, wcslen(folder)))
        return;
    WIN32_FIND_DATAW found;
    HANDLE search = StartSearch(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    FolderId id;
    if (!Identify(search, path, &id) || OnScanPath(id)) {
        FindClose(search);
        return;
    }
    SkinEntryPool pool;
    ListFolder(menu, search, &found, path, id, catalogue, pool);
}

void AddSkinEntry(HMENU menu, const WCHAR* folder, const WIN32_FIND_DATAW* found, PtrArray* catalogue)
{
    // Not even the folder fits: no path of this result could be formed.
    PathBuffer prefix;
    if (!folder || !found || !prefix.Append(folder, wcslen(folder)) || !prefix.Append(u"\\", 1))
        return;
    SkinEntryPool pool;
    AddFound(menu, prefix, found, catalogue, pool);
}
