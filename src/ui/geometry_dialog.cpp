#include "ui/geometry_dialog.h"

#include <initializer_list>

#include "platform/shell/shell_ui.h"
#include "platform/user/common_controls.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"

GeometryExchangeRecord GeometryExchange;

namespace {

constexpr int kX = 1014;
constexpr int kY = 1016;
constexpr int kWidth = 1039;
constexpr int kHeight = 1045;
constexpr int kArrows[] = {1040, 1049, 1043, 1046};
constexpr int kFieldSize = 16;

LONG SignedNumber(HWND dialog, int id) { return static_cast<LONG>(GetDlgItemInt(dialog, id, nullptr, TRUE)); }

// Position + size as the device adds them, wrapping in 32 bits rather than overflowing.
LONG Add(LONG a, LONG b) { return static_cast<LONG>(static_cast<DWORD>(a) + static_cast<DWORD>(b)); }

// X and Y take a minus before the digits, and nothing else: whatever else is typed or pasted
// is dropped, and the caret stays where the user was typing.
void KeepSignedNumber(HWND dialog, int id)
{
    WCHAR text[kFieldSize] = {0};
    WCHAR kept[kFieldSize] = {0};
    GetDlgItemTextW(dialog, id, text, kFieldSize);
    int n = 0;
    int caretShift = 0;
    for (int i = 0; text[i]; ++i) {
        const WCHAR c = text[i];
        if ((c >= u'0' && c <= u'9') || (c == u'-' && n == 0))
            kept[n++] = c;
        else
            ++caretShift;
    }
    if (caretShift == 0)
        return;
    DWORD caret = 0;
    SendDlgItemMessageW(dialog, id, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
    SetDlgItemTextW(dialog, id, kept);
    const DWORD at = caret > static_cast<DWORD>(caretShift) ? caret - caretShift : 0;
    SendDlgItemMessageW(dialog, id, EM_SETSEL, at, static_cast<LPARAM>(at));
}

} // namespace

INT_PTR GeometryDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        const GeometryExchangeRecord& g = GeometryExchange;
        SetDlgItemInt(dialog, kX, static_cast<UINT>(g.left), TRUE);
        SetDlgItemInt(dialog, kY, static_cast<UINT>(g.top), TRUE);
        SetDlgItemInt(dialog, kWidth, static_cast<UINT>(g.right - g.left), TRUE);
        SetDlgItemInt(dialog, kHeight, static_cast<UINT>(g.bottom - g.top), TRUE);
        if (!g.sizeEditable) {
            EnableWindow(GetDlgItem(dialog, kWidth), FALSE);
            EnableWindow(GetDlgItem(dialog, kHeight), FALSE);
        }
        for (int id : kArrows)
            SendDlgItemMessageW(dialog, id, UDM_SETRANGE, 0, MAKELPARAM(640, 0));
        for (int id : {kX, kY, kWidth, kHeight})
            SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, kFieldSize - 1, 0);
        return 1;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            GeometryExchangeRecord& g = GeometryExchange;
            g.left = SignedNumber(dialog, kX);
            g.top = SignedNumber(dialog, kY);
            g.right = Add(SignedNumber(dialog, kWidth), g.left);
            g.bottom = Add(SignedNumber(dialog, kHeight), g.top);
            EndDialog(dialog, IDOK);
            SHSipPreference(dialog, SIP_DOWN);
            return 1;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            SHSipPreference(dialog, SIP_DOWN);
            return 1;
        case kX:
        case kY:
            if (HIWORD(wParam) == EN_CHANGE)
                KeepSignedNumber(dialog, LOWORD(wParam));
            return 0;
        default:
            return 0;
        }
    default:
        return 0;
    }
}
