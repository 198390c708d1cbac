// Dialogs from templates and the program's resources, as the device's dialog manager offers
// them: FindResourceW / LoadResource over the program's resource table, a modal loop per dialog
// (DialogBoxIndirectParamW) that nests, EndDialog, and the dialog's default keys.
//
// Templates are the layer's own compact form (DialogTemplate below), kept as data in the
// program's resources; positions and sizes are dialog units, turned into pixels by the screen
// profile (QVGA: x = DU * 6 / 4, y = DU * 13 / 8, rounded; VGA twice that).
#pragma once

#include <cstddef>

#include "platform/user/window.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using HRSRC = struct HRSRC__*;
using HGLOBAL = void*;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Dialog styles.
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_CENTER = 0x0800;

// One control of a template: its class ("BUTTON", "STATIC", "EDIT", "COMBOBOX", …), text, id,
// style (WS_CHILD and WS_VISIBLE are implied) and place in dialog units.
struct ControlTemplate {
    const WCHAR* className;
    const WCHAR* text;
    int id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
};

struct DialogTemplate {
    DWORD style;
    const WCHAR* caption; // null: none
    const WCHAR* fontFace;
    int fontPoints;
    short cx, cy;
    const ControlTemplate* controls;
    std::size_t controlCount;
};
using LPCDLGTEMPLATEW = const DialogTemplate*;

// A soft-key menu bar's resource: its commands from left to right.
struct MenuBarButton {
    int command;
    const WCHAR* text;
};
struct MenuBarTemplate {
    const MenuBarButton* buttons;
    std::size_t buttonCount;
};

// Resource types: the layer's templates, menu bars, and raw data under a named type.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);
inline const LPCWSTR RT_MENU = MAKEINTRESOURCEW(4);
inline const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);

// One entry of a program's resources: type and name are either an integer (MAKEINTRESOURCEW)
// or a text; data points at a DialogTemplate (RT_DIALOG), a MenuBarTemplate (RT_MENU) or bytes.
struct ResourceEntry {
    LPCWSTR type;
    LPCWSTR name;
    const void* data;
    DWORD size;
};

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Runs the dialog modally: the owner is disabled while it runs, WM_INITDIALOG carries param,
// and the call returns the value given to EndDialog, or -1 when the dialog cannot be made.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC procedure,
                                LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);

namespace user {

// The platform's start-up code registers the program's resources for its instance handle; a
// second table adds to the first.
void RegisterResources(HINSTANCE instance, const ResourceEntry* entries, std::size_t count);

} // namespace user
