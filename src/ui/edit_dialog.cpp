#include "ui/edit_dialog.h"

#include "app/res_factory.h"
#include "platform/crt/wide.h"
#include "platform/user/controls.h"

namespace {
constexpr int kNameLabel = 1000;
}

CEditDialog::CEditDialog(CResFactory* f, UINT dialogId, UINT menuBarId, int editId)
    : CModalDialog(f, dialogId, menuBarId), editControlId(editId)
{
}

void CEditDialog::SetText(const WCHAR* source)
{
    // The buffer keeps what fits; a longer text is cut at 199 characters.
    std::size_t n = 0;
    for (; source && source[n] && n < kTextSize - 1; ++n)
        text[n] = source[n];
    text[n] = 0;
}

void CEditDialog::OnInitDialog(HWND window)
{
    CDialog::OnInitDialog(window);
    // What the user types is what the buffer can keep.
    SendDlgItemMessageW(window, editControlId, EM_LIMITTEXT, kTextSize - 1, 0);
    SetDlgItemTextW(window, editControlId, text);
    // The label keeps the template's "Name" when the language file has no text for it.
    if (const WCHAR* label = factory ? factory->GetString(kNameLabel) : nullptr)
        SetDlgItemTextW(window, kNameLabel, label);
}

bool CEditDialog::OnOK(HWND window, WPARAM, LPARAM)
{
    GetDlgItemTextW(window, editControlId, text, kTextSize);
    return true;
}
