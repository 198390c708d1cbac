#include "ui/dialog.h"

#include "app/res_factory.h"
#include "platform/shell/shell_ui.h"

CDialog::CDialog(CResFactory* f, UINT dialogId, UINT menuBarId)
    : factory(f), dialogResourceId(static_cast<WORD>(dialogId)), menuBarResourceId(menuBarId)
{
}

bool CDialog::RunTemplate(HWND owner, DLGPROC procedure)
{
    HINSTANCE instance = factory ? factory->hInstance : nullptr;
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(dialogResourceId), RT_DIALOG);
    const auto* dialogTemplate = static_cast<LPCDLGTEMPLATEW>(LoadResource(instance, found));
    if (!dialogTemplate)
        return false;
    const INT_PTR result = DialogBoxIndirectParamW(instance, dialogTemplate, owner, procedure, 0);
    // The window and its menu bar are gone: their handles must not be used again.
    hwnd = nullptr;
    menuBar = nullptr;
    return result == 1;
}

INT_PTR CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint(window, wParam, lParam);
        return 0;
    case WM_NOTIFY:
        return OnNotify(window, wParam, lParam) ? 1 : 0;
    case WM_INITDIALOG:
        OnInitDialog(window);
        return 1;
    case WM_COMMAND:
        return OnCommand(window, wParam, lParam) ? 1 : 0;
    case WM_HSCROLL:
        OnHScroll(window, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

void CDialog::OnPaint(HWND, WPARAM, LPARAM) {}

bool CDialog::OnNotify(HWND, WPARAM, LPARAM) { return true; }

bool CDialog::OnCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDOK:
        if (OnOK(window, wParam, lParam))
            EndDialog(window, IDOK);
        return true;
    case IDCANCEL:
        EndDialog(window, IDCANCEL);
        return true;
    default:
        return false;
    }
}

bool CDialog::OnOK(HWND, WPARAM, LPARAM) { return false; }

void CDialog::OnHScroll(HWND, WPARAM, LPARAM) {}

void CDialog::OnInitDialog(HWND window)
{
    SHINITDLGINFO init{};
    init.dwMask = SHIDIM_FLAGS;
    init.hDlg = window;
    init.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
    SHInitDialog(&init);
    hwnd = window;

    if (!menuBarResourceId || !factory)
        return;
    SHMENUBARINFO bar{};
    bar.cbSize = sizeof(bar);
    bar.hwndParent = window;
    bar.dwFlags = SHCMBF_HMENU;
    bar.nToolBarId = menuBarResourceId;
    bar.hInstRes = factory->hInstance;
    if (!SHCreateMenuBar(&bar))
        return;
    menuBar = bar.hwndMB;

    // The cancel key's caption comes from the language file.
    const WCHAR* caption = factory->GetString(1);
    if (!caption)
        return;
    TBBUTTONINFOW button{};
    button.cbSize = sizeof(button);
    button.dwMask = TBIF_TEXT | TBIF_COMMAND;
    button.idCommand = IDCANCEL;
    button.pszText = const_cast<LPWSTR>(caption);
    SendMessageW(menuBar, TB_SETBUTTONINFO, IDCANCEL, reinterpret_cast<LPARAM>(&button));
}
