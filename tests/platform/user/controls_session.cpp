// The dialog that runs the common controls for their tests.
#include "controls_session.h"

#include <QAbstractScrollArea>
#include <QTest>
#include <algorithm>

#include "platform/user/window_impl.h"

namespace controltest {
namespace {

// Runs a modal dialog around a test's body and records, in order, what its controls report.
// RunDialog points this global at the caller's Session, and the dialog procedure reads it on each
// message. Commands, context menus, scrolls and notifications pass through onHeard into heard,
// which tests then filter with Only. Only one dialog may run at a time, since a nested run would
// replace the pointer and leave it null.
Session* session = nullptr;

INT_PTR DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A non-zero answer ends the handling here, so that message reaches neither onHeard nor heard.
    if (session->extra) {
        if (const INT_PTR taken = session->extra(dialog, message, wParam, lParam))
            return taken;
    }
    Heard h;
    h.message = message;
    switch (message) {
    case WM_INITDIALOG:
        // Posted, not called directly, so that body starts from the modal loop once initialisation
        // is over.
        PostMessageW(dialog, WM_APP, 0, 0);
        return TRUE;
    case WM_APP:
        session->body(dialog);
        EndDialog(dialog, IDOK);
        return TRUE;
    case WM_COMMAND:
        h.id = LOWORD(wParam);
        h.code = HIWORD(wParam);
        break;
    case WM_CONTEXTMENU:
        h.id = GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        h.id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        h.code = LOWORD(wParam);
        h.position = HIWORD(wParam);
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        h.id = static_cast<int>(header->idFrom);
        h.code = header->code;
        if (header->code == LVN_ITEMCHANGED || header->code == LVN_ITEMCHANGING) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            h.item = change->iItem;
            h.newState = change->uNewState;
            h.oldState = change->uOldState;
            h.param = change->lParam;
        } else if (header->code == NM_CLICK && GetDlgItem(dialog, h.id) &&
                   user::WindowOf(header->hwndFrom)->className == u"SysListView32") {
            // NM_CLICK comes from other control classes too, hence the class test before lParam is
            // read as an NMITEMACTIVATE.
            h.item = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
        } else if (header->code == TVN_SELCHANGEDW) {
            const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
            h.param = change->itemNew.lParam;
            h.action = change->action;
        }
        break;
    }
    default:
        return FALSE;
    }
    // Called before the copy is stored, so whatever it writes into h, such as seen, is kept in the
    // record.
    if (session->onHeard)
        session->onHeard(dialog, h);
    session->heard.push_back(h);
    // The editor's dialogs answer TRUE for the notifications they take, which refuses nothing.
    return TRUE;
}

} // namespace

// Runs a dialog holding the controls; body runs inside its modal loop.
void RunDialog(Session& s, std::vector<ControlTemplate> controls)
{
    guitest::ShowScreen();
    const DialogTemplate dialog{WS_CAPTION | WS_SYSMENU, u"Controls",    u"Tahoma", 8, 160, 150,
                                controls.data(),         controls.size()};
    // Set before the dialog is created, because WM_INITDIALOG already reads it.
    session = &s;
    const INT_PTR ended = DialogBoxIndirectParamW(nullptr, &dialog, nullptr, DialogProcedure, 0);
    session = nullptr;
    ASSERT_EQ(ended, IDOK);
}

std::vector<Heard> Only(const std::vector<Heard>& all, UINT message, std::vector<UINT> codes)
{
    std::vector<Heard> out;
    for (const Heard& h : all) {
        if (h.message != message)
            continue;
        // An empty codes list lets every code of the message through.
        if (!codes.empty() && std::find(codes.begin(), codes.end(), h.code) == codes.end())
            continue;
        out.push_back(h);
    }
    return out;
}

QWidget* WidgetOf(HWND dialog, int id)
{
    user::Window* window = user::WindowOf(GetDlgItem(dialog, id));
    return window ? window->Widget() : nullptr;
}

// The cast is unchecked: the id must name an existing control whose widget is a scroll area.
QWidget* ViewportOf(HWND dialog, int id) { return static_cast<QAbstractScrollArea*>(WidgetOf(dialog, id))->viewport(); }

void Tap(QWidget* widget, QPoint at)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace controltest
