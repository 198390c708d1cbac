#include "ui/device_explorer.h"

#include <algorithm>
#include <cstdlib>

#include "app/res_factory.h"
#include "core/ptr_array.h"
#include "core/text.h"
#include "draw/icon.h"
#include "platform/crt/wide.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/files.h"
#include "platform/shell/file_info.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"

namespace {

constexpr int kList = 1000;
constexpr int kPathField = 1001;
constexpr UINT kDisplayNameFlags = SHGFI_DISPLAYNAME | 0x40;
constexpr UINT kSmallIconFlags = SHGFI_ICON | 0x40 | SHGFI_SMALLICON;
constexpr DWORD kFullRowSelect = 0x20;
constexpr DWORD kGradient = 0x20000000;
constexpr int kColumnMargin = 20;
// A folder path and a name inside it, with the joining backslash: longer than any path buffer.
constexpr int kJoinedSize = 2 * MAX_PATH + 2;

const WCHAR* TextOr(const WCHAR* text) { return text ? text : u""; }

// folder + "\" + name, cut to the buffer.
void Join(WCHAR* out, const WCHAR* folder, const WCHAR* name)
{
    swprintf(out, kJoinedSize, u"%s\\%s", folder, TextOr(name));
}

int SortByEntry(LPARAM a, LPARAM b, LPARAM)
{
    return CompareEntries(reinterpret_cast<const ExplorerEntry*>(a), reinterpret_cast<const ExplorerEntry*>(b));
}

void CopyText(WCHAR* out, const WCHAR* text) { StringCchCopyW(out, CDeviceExplorer::kPathSize, TextOr(text)); }

} // namespace

ExplorerEntry::ExplorerEntry(const WCHAR* n, const WCHAR* d, int k, HICON i)
    : name(DupText(n)), displayName(DupText(d)), kind(k), icon(i)
{
}

ExplorerEntry::~ExplorerEntry()
{
    FreeText(name);
    FreeText(displayName);
    if (icon)
        DestroyIcon(icon);
}

HICON ExplorerEntry::GetIcon(const WCHAR* folder)
{
    if (!icon) {
        WCHAR path[kJoinedSize];
        Join(path, TextOr(folder), name);
        SHFILEINFOW info{};
        if (SHGetFileInfo(path, 0, &info, sizeof info, kSmallIconFlags) && info.hIcon)
            icon = info.hIcon;
    }
    return icon;
}

int CompareEntries(const ExplorerEntry* a, const ExplorerEntry* b)
{
    if (a->kind == b->kind)
        return _wcsicmp(TextOr(a->displayName), TextOr(b->displayName));
    if (a->kind == ENTRY_PARENT)
        return -1;
    if (b->kind == ENTRY_PARENT)
        return 1;
    return a->kind == ENTRY_FOLDER ? -1 : 1;
}

CDeviceExplorer::CDeviceExplorer(CResFactory* f, UINT dialogId, UINT menuBarId)
    : CModalDialog(f, dialogId, menuBarId), entries(NewPtrArray(10)),
      parentEntry(new ExplorerEntry(u"..", u"..", ENTRY_PARENT, LoadFolderIcon())),
      rowHeight(GetSystemMetrics(SM_CYSMICON)), textLeft(GetSystemMetrics(SM_CXSMICON) + 4),
      highlightBrush(CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT)))
{
}

CDeviceExplorer::~CDeviceExplorer()
{
    if (IsWindow(list))
        SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    DiscardEntries();
    delete entries;
    delete parentEntry;
    DeleteObject(highlightBrush);
}

void CDeviceExplorer::DiscardEntries()
{
    if (!entries)
        return;
    for (int i = 0; i < entries->count; ++i)
        delete static_cast<ExplorerEntry*>(entries->items[i]);
    entries->count = 0;
}

INT_PTR CDeviceExplorer::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DRAWITEM:
        DrawItem(window, lParam);
        return 1;
    case WM_MEASUREITEM:
        MeasureItem(window, lParam);
        return 1;
    default:
        return CDialog::DialogProc(window, message, wParam, lParam);
    }
}

void CDeviceExplorer::OnInitDialog(HWND window)
{
    CDialog::OnInitDialog(window);
    // The start folder is joined with "\" + name: a trailing backslash would double it.
    currentFolder[kPathSize - 1] = 0;
    for (std::size_t n = wcslen(currentFolder); n > 0 && currentFolder[n - 1] == u'\\'; --n)
        currentFolder[n - 1] = 0;

    RECT client{};
    GetClientRect(window, &client);
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    const int h = std::abs(static_cast<int>(font.lfHeight)) + 8;
    SetWindowTextW(window, u"Browse");
    HINSTANCE instance = factory ? factory->hInstance : nullptr;
    // Only the picker writes the path: it shows where the list is.
    pathField = CreateWindowExW(0, u"edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 0, 0,
                                client.right, h, window, reinterpret_cast<HMENU>(kPathField), instance, nullptr);
    list = CreateWindowExW(
        0, WC_LISTVIEWW, u"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER, 0, h,
        client.right, client.bottom - h, window, reinterpret_cast<HMENU>(kList), instance, nullptr);
    const LRESULT extended = SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, extended | kFullRowSelect | kGradient);
    WCHAR header[] = u"Test";
    LVCOLUMNW column{LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, client.right - kColumnMargin, header, 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));

    HDC dc = GetDC(list);
    SIZE letter{};
    GetTextExtentPoint32W(dc, u"T", 1, &letter);
    ReleaseDC(list, dc);
    rowHeight = std::max(GetSystemMetrics(SM_CYSMICON), static_cast<int>(letter.cy)) + 2;
    Refresh();
    SetFocus(list);
}

void CDeviceExplorer::AddRow(ExplorerEntry* entry)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<LPWSTR>(TextOr(entry->displayName));
    item.lParam = reinterpret_cast<LPARAM>(entry);
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void CDeviceExplorer::Refresh()
{
    WCHAR pattern[kJoinedSize];
    Join(pattern, currentFolder, u"*.*");
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    DiscardEntries();
    if (currentFolder[0] && wcschr(currentFolder, u'\\'))
        AddRow(parentEntry);
    SetWindowTextW(pathField, currentFolder);

    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
            continue;
        WCHAR path[kJoinedSize];
        Join(path, currentFolder, found.cFileName);
        SHFILEINFOW info{};
        if (!SHGetFileInfo(path, 0, &info, sizeof info, kDisplayNameFlags))
            info.szDisplayName[0] = 0;
        const int kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? ENTRY_FOLDER : ENTRY_FILE;
        auto* entry = new ExplorerEntry(found.cFileName, info.szDisplayName, kind);
        if (entries->Push(entry) != 0) {
            delete entry;
            continue;
        }
        AddRow(entry);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    SendMessageW(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&SortByEntry));
}

ExplorerEntry* CDeviceExplorer::GetSelectedEntry()
{
    const auto mark = static_cast<int>(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0));
    if (mark == -1)
        return nullptr;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = mark;
    if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<ExplorerEntry*>(item.lParam);
}

bool CDeviceExplorer::OpenEntry(ExplorerEntry* entry)
{
    if (!entry)
        return false;
    switch (entry->kind) {
    case ENTRY_FOLDER: {
        // A path that would not fit is refused rather than cut: a cut path names another folder.
        const std::size_t length = wcslen(currentFolder) + 1 + wcslen(TextOr(entry->name));
        if (length > kPathSize - 1)
            return false;
        StringCchCatW(currentFolder, kPathSize, u"\\");
        StringCchCatW(currentFolder, kPathSize, TextOr(entry->name));
        Refresh();
        return true;
    }
    case ENTRY_PARENT: {
        WCHAR* last = wcsrchr(currentFolder, u'\\');
        if (!last)
            return false;
        *last = 0;
        Refresh();
        return true;
    }
    default:
        return false;
    }
}

bool CDeviceExplorer::OnNotify(HWND window, WPARAM, LPARAM lParam)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->idFrom != kList)
        return false;
    if (header->code == NM_RETURN) {
        OnReturn(window);
        return true;
    }
    if (header->code != NM_CLICK)
        return false;
    ExplorerEntry* entry = GetSelectedEntry();
    if (!entry)
        return false;
    OpenEntry(entry);
    return true;
}

void CDeviceExplorer::OnReturn(HWND window)
{
    ExplorerEntry* entry = GetSelectedEntry();
    if (!entry)
        return;
    if (entry->kind == ENTRY_FILE)
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    else
        OpenEntry(entry);
}

bool CDeviceExplorer::OnOK(HWND, WPARAM, LPARAM)
{
    ExplorerEntry* entry = GetSelectedEntry();
    if (!entry || entry->kind != ENTRY_FILE)
        return false;
    CopyText(chosenFile, entry->name);
    CopyText(chosenDisplayName, entry->displayName);
    return true;
}

void CDeviceExplorer::MeasureItem(HWND, LPARAM lParam)
{
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(rowHeight);
}

void CDeviceExplorer::DrawItem(HWND, LPARAM lParam)
{
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!draw || draw->CtlType != ODT_LISTVIEW)
        return;
    auto* entry = reinterpret_cast<ExplorerEntry*>(draw->itemData);
    HDC dc = draw->hDC;
    const COLORREF oldText = GetTextColor(dc);
    const COLORREF oldBack = GetBkColor(dc);
    if (draw->itemState & ODS_SELECTED) {
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        FillRect(dc, &draw->rcItem, highlightBrush);
    }
    if (entry) {
        if (HICON icon = entry->GetIcon(currentFolder))
            DrawIconEx(dc, draw->rcItem.left + 1, draw->rcItem.top + 1, icon, 0, 0, 0, nullptr, DI_NORMAL);
        if (entry->displayName) {
            RECT text{textLeft, draw->rcItem.top + 1, draw->rcItem.right, draw->rcItem.bottom};
            DrawTextW(dc, entry->displayName, -1, &text, DT_VCENTER | DT_SINGLELINE);
        }
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}
