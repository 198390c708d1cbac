// A dialog that runs the common controls for their tests: what the dialog heard from them, in
// order, and the input helpers the tests share.
#pragma once

#include <QPoint>
#include <functional>
#include <vector>

#include "platform/user/common_controls.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "support/gui_support.h"

class QWidget;

namespace controltest {

// What the dialog heard, in order.
struct Heard {
    UINT message = 0;
    int id = 0;
    UINT code = 0;     // notification code, command code or scroll code
    int item = -1;     // list row of LVN_* and NM_CLICK
    UINT newState = 0; // LVN_*
    UINT oldState = 0; // LVN_*
    LPARAM param = 0;  // row or tree-item parameter
    int position = 0;  // WM_HSCROLL: TBM_GETPOS inside the notification; high word otherwise
    UINT action = 0;   // TVN_SELCHANGEDW
    LRESULT seen = 0;  // a value read back inside the notification, see each test
};

struct Session {
    std::function<void(HWND)> body;
    std::function<void(HWND, Heard&)> onHeard; // inspect the control from inside the notification
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> extra;
    std::vector<Heard> heard;
};

// Runs a dialog holding the controls; body runs inside its modal loop. The dialog ends with
// IDOK once body returns.
void RunDialog(Session& s, std::vector<ControlTemplate> controls);
// The messages heard of one kind, and of the given codes when there are any.
std::vector<Heard> Only(const std::vector<Heard>& all, UINT message, std::vector<UINT> codes = {});
QWidget* WidgetOf(HWND dialog, int id);
QWidget* ViewportOf(HWND dialog, int id);
void Tap(QWidget* widget, QPoint at);

// The main window's part list and the combo box above it.
inline constexpr int kList = 1006;
inline constexpr DWORD kPartListStyle =
    LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | WS_BORDER | WS_TABSTOP;

inline const std::vector<ControlTemplate> kPartListDialog = {
    {u"COMBOBOX", u"", 1003, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 2, 2, 155, 81},
    {u"SysListView32", u"", kList, kPartListStyle, 0, 2, 31, 155, 46},
};

// A test of the controls: it fails when a window outlives it.
class ControlTest : public guitest::WindowTest {};

} // namespace controltest
