// The file picker of "Change icon": one folder of the device at a time, with the shell's small
// icons and display names; taps walk into folders and back up, OK confirms a file.
#pragma once

#include "platform/user/common_controls.h"
#include "ui/dialog.h"

struct PtrArray;

// Kinds of row.
inline constexpr int ENTRY_FILE = 0;
inline constexpr int ENTRY_FOLDER = 1;
inline constexpr int ENTRY_PARENT = 4;

// One row of the listing. Both texts come from DupText (an empty text is null) and are owned,
// as is the icon.
struct ExplorerEntry {
    ExplorerEntry(const WCHAR* name, const WCHAR* displayName, int kind, HICON icon = nullptr);
    ~ExplorerEntry();
    ExplorerEntry(const ExplorerEntry&) = delete;
    ExplorerEntry& operator=(const ExplorerEntry&) = delete;

    // The small shell icon of folder\name, asked for on the first call; null when the shell has
    // none.
    HICON GetIcon(const WCHAR* folder);

    WCHAR* name;        // as the folder search gives it, without the folder
    WCHAR* displayName; // shown and sorted by
    int kind;
    HICON icon;
};

// Parent first, then folders, then files; within a kind by display name, letter case ignored.
int CompareEntries(const ExplorerEntry* a, const ExplorerEntry* b);

class CDeviceExplorer : public CModalDialog<CDeviceExplorer> {
public:
    CDeviceExplorer(CResFactory* factory, UINT dialogResourceId, UINT menuBarResourceId);
    ~CDeviceExplorer() override;

    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnNotify(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    bool OnOK(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void OnInitDialog(HWND hwnd) override;
    virtual void MeasureItem(HWND hwnd, LPARAM measure);
    virtual void DrawItem(HWND hwnd, LPARAM draw);

    // Lists currentFolder anew: "..", when the folder has a parent, and every entry that is not
    // hidden, sorted.
    void Refresh();
    // The entry of the list's selection mark, or null.
    ExplorerEntry* GetSelectedEntry();
    // Enters a folder or goes up for "..", and lists again: true. A file, or a folder whose path
    // would not fit currentFolder, changes nothing: false.
    bool OpenEntry(ExplorerEntry* entry);

    static constexpr int kPathSize = 260;
    // Set by the caller before DoModal (a trailing backslash is dropped); the folder listed.
    WCHAR currentFolder[kPathSize] = {0};
    // After OK: the confirmed file, which lies in currentFolder, and its display name.
    WCHAR chosenFile[kPathSize] = {0};
    WCHAR chosenDisplayName[kPathSize] = {0};

    PtrArray* entries;          // owned, with its entries; the parent entry is not among them
    HWND list = nullptr;        // control 1000
    HWND pathField = nullptr;   // control 1001
    ExplorerEntry* parentEntry; // owned; made once, holds the folder icon
    int rowHeight;
    int textLeft;
    HBRUSH highlightBrush; // owned

private:
    void DiscardEntries();
    void AddRow(ExplorerEntry* entry);
    // Enter in the list: a folder or ".." opens, a file is confirmed as OK would.
    void OnReturn(HWND hwnd);
};
