#include "skin/catalogue.h"

#include <algorithm>
#include <vector>

#include "core/ptr_array.h"
#include "core/text.h"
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

bool OnScanPath(const WCHAR* folder)
{
    FolderId id;
    return kernel::FolderIdentity(folder, &id.device, &id.inode) &&
           std::find(scanPath.begin(), scanPath.end(), id) != scanPath.end();
}

} // namespace

void BuildSkinMenu(HMENU menu, const WCHAR* folder, PtrArray* catalogue)
{
    nextSkinCommandId = kFirstSkinCommandId;
    ScanSkinFolder(menu, folder, catalogue);
}

void ScanSkinFolder(HMENU menu, const WCHAR* folder, PtrArray* catalogue)
{
    WCHAR pattern[MAX_PATH];
    // A pattern that would be cut searches another folder; such a folder is left out. This also
    // bounds the depth of folders that lead back into themselves.
    if (swprintf(pattern, MAX_PATH, u"%s\\*.*", folder) < 0)
        return;
    FolderId id;
    if (!kernel::FolderIdentity(folder, &id.device, &id.inode) ||
        std::find(scanPath.begin(), scanPath.end(), id) != scanPath.end())
        return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    struct OnPath {
        explicit OnPath(const FolderId& id) { scanPath.push_back(id); }
        ~OnPath() { scanPath.pop_back(); }
    } onPath(id);
    do {
        AddSkinEntry(menu, folder, &found, catalogue);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void AddSkinEntry(HMENU menu, const WCHAR* folder, const WIN32_FIND_DATAW* found, PtrArray* catalogue)
{
    WCHAR path[MAX_PATH];
    if (found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (swprintf(path, MAX_PATH, u"%s\\%s", folder, found->cFileName) < 0)
            return;
        // A link back into a folder that the menu already shows above this one is left out.
        if (OnScanPath(path))
            return;
        HMENU submenu = CreatePopupMenu();
        if (!submenu)
            return;
        if (!AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), found->cFileName)) {
            DestroyMenu(submenu);
            return;
        }
        ScanSkinFolder(submenu, path, catalogue);
        return;
    }
    // Letter case counts: "A.SKIN.INI" is not a skin, "old.skin.ini.bak" is one named "old".
    const WCHAR* marker = wcsstr(found->cFileName, u".skin.ini");
    if (!marker)
        return;
    // A path the buffer cannot hold could not be opened; it is not listed.
    if (swprintf(path, MAX_PATH, u"%s\\%s", folder, found->cFileName) < 0)
        return;
    WCHAR name[MAX_PATH];
    std::size_t length = static_cast<std::size_t>(marker - found->cFileName);
    for (std::size_t i = 0; i < length; ++i)
        name[i] = found->cFileName[i];
    name[length] = 0;

    auto* entry = new SkinEntry{DupText(name), DupText(path)};
    if (!entry->path || catalogue->Push(entry) != 0) {
        // Unlisted: no menu item may point past the catalogue's end.
        FreeText(entry->name);
        FreeText(entry->path);
        delete entry;
        return;
    }
    AppendMenuW(menu, MF_STRING, nextSkinCommandId, entry->name);
    ++nextSkinCommandId;
}
