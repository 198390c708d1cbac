// The Pocket PC shell's services for dialogs: full-screen dialogs with the Done button in the
// title bar (SHInitDialog), soft-key menu bars from menu resources (SHCreateMenuBar) whose
// buttons take TB_SETBUTTONINFO, and the soft input panel (SHSipPreference).
#pragma once

#include "platform/user/window.h"

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};

inline constexpr DWORD SHIDIM_FLAGS = 0x0001;
inline constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
inline constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
inline constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
inline constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
inline constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;

// Sizes the dialog to the screen between the title bar and the soft-key bar and shows the Done
// button for it in the title bar. FALSE for a window that is not a dialog.
BOOL SHInitDialog(SHINITDLGINFO* info);

struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
};

inline constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
inline constexpr DWORD SHCMBF_HIDDEN = 0x0002;
inline constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;
inline constexpr DWORD SHCMBF_COLORBK = 0x0008;
inline constexpr DWORD SHCMBF_HMENU = 0x0010;

// Makes the soft-key bar of the dialog from the menu-bar resource nToolBarId and answers its
// window in hwndMB. FALSE when the resource is missing. Partly supported: the bar shows the
// resource's commands as soft keys; bitmaps and colours are ignored.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);

// The menu bar's buttons.
inline constexpr UINT TB_SETBUTTONINFOW = 0x0440;
inline constexpr UINT TB_SETBUTTONINFO = TB_SETBUTTONINFOW;
inline constexpr UINT TB_GETBUTTONINFOW = 0x043F;
inline constexpr DWORD TBIF_TEXT = 0x00000002;
inline constexpr DWORD TBIF_COMMAND = 0x00000020;
inline constexpr DWORD TBIF_BYINDEX = 0x80000000;

struct TBBUTTONINFOW {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    DWORD_PTR lParam;
    LPWSTR pszText;
    int cchText;
};

enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };

// A desktop keyboard has no input panel to raise or lower: accepted, and nothing changes.
BOOL SHSipPreference(HWND window, SIPSTATE state);
