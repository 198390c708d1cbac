// The single-line text editor of "Edit label" and "Save as...".
#pragma once

#include "ui/dialog.h"

class CEditDialog : public CModalDialog<CEditDialog> {
public:
    CEditDialog(CResFactory* factory, UINT dialogResourceId, UINT menuBarResourceId, int editControlId);

    // Copies at most 199 characters and a terminator.
    void SetText(const WCHAR* text);
    // The buffer: the starting text before the run, the entered text after OK.
    const WCHAR* GetText() const { return text; }

    bool OnOK(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void OnInitDialog(HWND hwnd) override;

    static constexpr int kTextSize = 200;

private:
    WCHAR text[kTextSize] = {0};
    int editControlId;
};
