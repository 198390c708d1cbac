#include "ui/tune_zones_dialog.h"

#include "platform/user/common_controls.h"
#include "platform/user/controls.h"
#include "skin/item_style.h"

namespace {
constexpr int kRedField = 1031;
constexpr int kRedArrows = 1033;
constexpr int kYellowField = 1037;
constexpr int kYellowArrows = 1038;
constexpr int kAllZones = 1086;
} // namespace

CTuneZonesDialog::CTuneZonesDialog(CResFactory* f, UINT dialogId, UINT menuBarId) : CModalDialog(f, dialogId, menuBarId)
{
}

void CTuneZonesDialog::OnInitDialog(HWND window)
{
    CDialog::OnInitDialog(window);
    if (style) {
        SetDlgItemInt(window, kRedField, static_cast<UINT>(style->GetRedLimit()), FALSE);
        SetDlgItemInt(window, kYellowField, static_cast<UINT>(style->GetYellowLimit()), FALSE);
        CheckDlgButton(window, kAllZones, style->GetAllZones() ? BST_CHECKED : BST_UNCHECKED);
    }
    SendDlgItemMessageW(window, kRedArrows, UDM_SETRANGE, 0, MAKELPARAM(100, 0));
    SendDlgItemMessageW(window, kYellowArrows, UDM_SETRANGE, 0, MAKELPARAM(100, 0));
}

bool CTuneZonesDialog::OnOK(HWND window, WPARAM, LPARAM)
{
    // Thresholds are stored as typed: the indicator copes with any value and any order.
    if (style) {
        style->SetAllZones(IsDlgButtonChecked(window, kAllZones) == BST_CHECKED);
        style->SetRedLimit(static_cast<int>(GetDlgItemInt(window, kRedField, nullptr, FALSE)));
        style->SetYellowLimit(static_cast<int>(GetDlgItemInt(window, kYellowField, nullptr, FALSE)));
    }
    return true;
}
