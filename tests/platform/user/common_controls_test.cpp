// The common controls inside a running dialog: the messages the editor sends, the notifications
// they cause and their order, and real keyboard and mouse input on the controls' widgets.
#include "platform/user/common_controls.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QGraphicsView>
#include <QComboBox>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"

namespace {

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
Session* session = nullptr;

INT_PTR DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (session->extra) {
        if (const INT_PTR taken = session->extra(dialog, message, wParam, lParam))
            return taken;
    }
    Heard h;
    h.message = message;
    switch (message) {
    case WM_INITDIALOG:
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
    if (session->onHeard)
        session->onHeard(dialog, h);
    session->heard.push_back(h);
    // The editor's dialogs answer TRUE for the notifications they take, which refuses nothing.
    return TRUE;
}

// The screen shown in an active desktop window, as the device frame shows it, so that the
// controls can take the keyboard focus.
void ShowScreen()
{
    ASSERT_TRUE(user::EnsureApplication());
    static QGraphicsView* view = nullptr;
    if (!view) {
        view = new QGraphicsView(user::Screen::Get().Scene());
        view->show();
    }
    QApplication::setActiveWindow(view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    view->setFocus();
}

// Runs a dialog holding the controls; body runs inside its modal loop.
void RunDialog(Session& s, std::vector<ControlTemplate> controls)
{
    ShowScreen();
    const DialogTemplate dialog{WS_CAPTION | WS_SYSMENU, u"Controls",    u"Tahoma", 8, 160, 150,
                                controls.data(),         controls.size()};
    session = &s;
    const INT_PTR ended = DialogBoxIndirectParamW(nullptr, &dialog, nullptr, DialogProcedure, 0);
    session = nullptr;
    ASSERT_EQ(ended, IDOK);
}

std::vector<Heard> Only(const std::vector<Heard>& all, UINT message, std::vector<UINT> codes = {})
{
    std::vector<Heard> out;
    for (const Heard& h : all) {
        if (h.message != message)
            continue;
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

QWidget* ViewportOf(HWND dialog, int id) { return static_cast<QAbstractScrollArea*>(WidgetOf(dialog, id))->viewport(); }

void Tap(QWidget* widget, QPoint at)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// ---- List view ------------------------------------------------------------------------------

constexpr int kList = 1006;
const DWORD kPartListStyle =
    LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | WS_BORDER | WS_TABSTOP;

void FillPartList(HWND list)
{
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
    RECT client{};
    GetClientRect(list, &client);
    WCHAR header[] = u"";
    LVCOLUMNW column{
        LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, client.right - GetSystemMetrics(SM_CXHSCROLL), header, 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    const char16_t* rows[] = {u"Icon", u"Indicator", u"Text indicator", u"Text label"};
    for (int i = 0; i < 4; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(rows[i]);
        item.lParam = 100 + i;
        ASSERT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), i);
    }
}

LRESULT SetState(HWND list, int row, UINT state, UINT mask)
{
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    return SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

const std::vector<ControlTemplate> kPartListDialog = {
    {u"COMBOBOX", u"", 1003, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 2, 2, 155, 81},
    {u"SysListView32", u"", kList, kPartListStyle, 0, 2, 31, 155, 46},
};

TEST(ListView, StateChangesNotifyInsideTheMessageInOrder)
{
    Session s;
    s.onHeard = [](HWND dialog, Heard& h) {
        // What the editor's painter reads inside the notification: the new state is in place.
        if (h.code == LVN_ITEMCHANGED)
            h.seen = SendMessageW(GetDlgItem(dialog, kList), LVM_GETITEMSTATE, h.item, 0xFFFF);
    };
    s.body = [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        FillPartList(list);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
        EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0x64);
        // Rows of a checkbox list start unchecked (state image 1).
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
        s.heard.clear();

        ASSERT_TRUE(SetState(list, 1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK));
        auto notes = Only(s.heard, WM_NOTIFY);
        ASSERT_EQ(notes.size(), 2u); // arrived before the message returned
        EXPECT_EQ(notes[0].code, LVN_ITEMCHANGING);
        EXPECT_EQ(notes[1].code, LVN_ITEMCHANGED);
        EXPECT_EQ(notes[1].item, 1);
        EXPECT_EQ(notes[1].newState, 0x2000u);
        EXPECT_EQ(notes[1].oldState, 0x1000u);
        EXPECT_EQ(notes[1].param, 101);
        EXPECT_EQ(notes[1].seen, 0x2000);

        // The same state again changes nothing and says nothing.
        s.heard.clear();
        SetState(list, 1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
        EXPECT_TRUE(Only(s.heard, WM_NOTIFY).empty());

        // Selecting another row: the old one gives up selection and focus first.
        SetState(list, 0, 3, 3);
        SendMessageW(list, LVM_SETSELECTIONMARK, 0, 0);
        s.heard.clear();
        SetState(list, 2, 3, 3);
        EXPECT_EQ(SendMessageW(list, LVM_SETSELECTIONMARK, 0, 2), 0);
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), 2);
        notes = Only(s.heard, WM_NOTIFY, {LVN_ITEMCHANGED});
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].item, 0);
        EXPECT_EQ(notes[0].newState & 3u, 0u);
        EXPECT_EQ(notes[1].item, 2);
        EXPECT_EQ(notes[1].newState & 3u, 3u);
        EXPECT_EQ(notes[1].seen & 3, 3);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, 3), 0);
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);

        // Index -1 reaches every row.
        s.heard.clear();
        SetState(list, -1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
        EXPECT_EQ(Only(s.heard, WM_NOTIFY, {LVN_ITEMCHANGED}).size(), 3u); // row 1 was checked already
        EXPECT_FALSE(SetState(list, 9, 3, 3));
    };
    RunDialog(s, kPartListDialog);
}

TEST(ListView, ARefusedChangeKeepsTheState)
{
    Session s;
    s.extra = [](HWND dialog, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
        if (message != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->code != LVN_ITEMCHANGING)
            return 0;
        SetWindowLongW(dialog, DWL_MSGRESULT, TRUE);
        return TRUE;
    };
    s.body = [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        FillPartList(list);
        EXPECT_FALSE(SetState(list, 1, 3, 3));
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, 3), 0);
        EXPECT_TRUE(Only(s.heard, WM_NOTIFY, {LVN_ITEMCHANGED}).empty());
    };
    RunDialog(s, kPartListDialog);
}

// The second tap of a double tap (the same place, within the desktop's double-click time) selects
// the row under it (or toggles its checkbox) like any tap, and is NM_DBLCLK when lifted: an owner
// acting on NM_CLICK acts once. Taps further apart in time or place are clicks each.
TEST(ListView, TheSecondTapOfADoubleTapIsADoubleClick)
{
    Session s;
    s.body = [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        FillPartList(list);
        QWidget* view = ViewportOf(dialog, kList);
        RECT row1{LVIR_BOUNDS, 0, 0, 0};
        ASSERT_TRUE(SendMessageW(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&row1)));
        const QPoint text(row1.right / 2, (row1.top + row1.bottom) / 2);
        const QPoint box(GetSystemMetrics(SM_CXSMICON) / 2, text.y());
        // A tap at a given event time, in milliseconds.
        const auto tapAt = [view](QPoint at, ulong time) {
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                event.setTimestamp(time);
                QApplication::sendEvent(view, &event);
            }
        };
        const auto codes = [&s] {
            std::vector<UINT> out;
            for (const Heard& h : Only(s.heard, WM_NOTIFY, {NM_CLICK, NM_DBLCLK}))
                out.push_back(h.code);
            s.heard.clear();
            return out;
        };
        s.heard.clear();
        tapAt(text, 10000);
        tapAt(text, 10200);
        EXPECT_EQ(codes(), (std::vector<UINT>{NM_CLICK, NM_DBLCLK}));
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), 1);
        // A third tap starts a new pair.
        tapAt(text, 10300);
        EXPECT_EQ(codes(), (std::vector<UINT>{NM_CLICK}));
        // Too late, or elsewhere: clicks.
        tapAt(text, 10800);
        tapAt(QPoint(text.x() + 40, text.y()), 10900);
        EXPECT_EQ(codes(), (std::vector<UINT>{NM_CLICK, NM_CLICK}));
        // On a checkbox both taps toggle: it ends as it was.
        const LRESULT before = SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK);
        tapAt(box, 20000);
        tapAt(box, 20100);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), before);
        EXPECT_EQ(codes(), (std::vector<UINT>{NM_CLICK, NM_DBLCLK}));
    };
    RunDialog(s, kPartListDialog);
}

TEST(ListView, TapsToggleCheckboxesSelectRowsAndClick)
{
    Session s;
    s.onHeard = [](HWND dialog, Heard& h) {
        if (h.code == NM_CLICK)
            h.seen = SendMessageW(GetDlgItem(dialog, kList), LVM_GETSELECTIONMARK, 0, 0);
    };
    s.body = [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        FillPartList(list);
        QWidget* view = ViewportOf(dialog, kList);
        RECT row2{LVIR_BOUNDS, 0, 0, 0};
        ASSERT_TRUE(SendMessageW(list, LVM_GETSUBITEMRECT, 2, reinterpret_cast<LPARAM>(&row2)));
        const int middle = (row2.top + row2.bottom) / 2;
        const int box = GetSystemMetrics(SM_CXSMICON) / 2;
        s.heard.clear();

        Tap(view, QPoint(box, middle));
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
        auto notes = Only(s.heard, WM_NOTIFY, {LVN_ITEMCHANGED, NM_CLICK});
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].code, LVN_ITEMCHANGED);
        EXPECT_EQ(notes[0].newState & LVIS_STATEIMAGEMASK, 0x2000u);
        EXPECT_EQ(notes[1].code, NM_CLICK);
        EXPECT_EQ(notes[1].item, 2);
        // The checkbox alone changed: the row is not selected.
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_SELECTED), 0);
        Tap(view, QPoint(box, middle));
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));

        // A tap on the text selects and focuses the row and marks it before NM_CLICK arrives.
        s.heard.clear();
        Tap(view, QPoint(row2.right / 2, middle));
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, 3), 3);
        notes = Only(s.heard, WM_NOTIFY, {NM_CLICK});
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].seen, 2);
        EXPECT_EQ(GetFocus(), list);

        // Space toggles the focused row's checkbox; the arrows move the selection.
        QTest::keyClick(WidgetOf(dialog, kList), Qt::Key_Space);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
        QTest::keyClick(WidgetOf(dialog, kList), Qt::Key_Down);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 3, 3), 3);
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), 3);

        // A tap below the rows clears the selection and still clicks, on no row.
        s.heard.clear();
        Tap(view, QPoint(10, view->height() - 2));
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
        notes = Only(s.heard, WM_NOTIFY, {NM_CLICK});
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].item, -1);

        // Disabled, it takes no taps.
        EnableWindow(list, FALSE);
        EXPECT_FALSE(WidgetOf(dialog, kList)->isEnabled());
        s.heard.clear();
        Tap(view, QPoint(box, middle));
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
        EXPECT_TRUE(Only(s.heard, WM_NOTIFY, {LVN_ITEMCHANGED, NM_CLICK}).empty());
    };
    RunDialog(s, kPartListDialog);
}

TEST(ListView, TabReachesItAndTheWheelScrollsIt)
{
    Session s;
    s.body = [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, 1003);
        HWND list = GetDlgItem(dialog, kList);
        SetFocus(combo);
        EXPECT_EQ(GetFocus(), combo);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(GetFocus(), list);

        for (int i = 0; i < 30; ++i) {
            WCHAR text[] = u"row";
            LVITEMW item{LVIF_TEXT, i, 0, 0, 0, text, 0, 0, 0, 0};
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
        QWidget* view = ViewportOf(dialog, kList);
        QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        EXPECT_GT(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
    };
    RunDialog(s, kPartListDialog);
}

int ByParam(LPARAM a, LPARAM b, LPARAM sortParam) { return sortParam * static_cast<int>(a - b); }

TEST(ListView, ItemsColumnsRectsSortingAndDeleting)
{
    Session s;
    RECT atInit{};
    s.extra = [&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        // The editor sizes the column from the client width before the dialog is shown.
        if (message == WM_INITDIALOG)
            GetClientRect(GetDlgItem(dialog, kList), &atInit);
        return 0;
    };
    s.body = [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        FillPartList(list);
        // Rows sorted by the owner's comparison of their parameters; the mark follows its row.
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        for (int i = 0; i < 4; ++i) {
            item.iItem = i;
            item.lParam = 4 - i;
            SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        SendMessageW(list, LVM_SETSELECTIONMARK, 0, 0); // the row with parameter 4
        EXPECT_TRUE(SendMessageW(list, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(ByParam)));
        for (int i = 0; i < 4; ++i) {
            item.iItem = i;
            item.lParam = 0;
            ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
            EXPECT_EQ(item.lParam, i + 1);
        }
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), 3);
        WCHAR text[8];
        LVITEMW read{LVIF_TEXT, 0, 0, 0, 0, text, 8, 0, 0, 0};
        ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)));
        EXPECT_EQ(std::u16string(text), u"Text la"); // cut to the buffer

        // Row bounds: consecutive rows of one height, as wide as the column.
        RECT r0{LVIR_BOUNDS, 0, 0, 0};
        RECT r1{LVIR_BOUNDS, 0, 0, 0};
        ASSERT_TRUE(SendMessageW(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&r0)));
        ASSERT_TRUE(SendMessageW(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&r1)));
        RECT client{};
        GetClientRect(list, &client);
        EXPECT_EQ(r0.left, 0);
        EXPECT_EQ(r0.top, 0);
        EXPECT_EQ(r1.top, r0.bottom);
        EXPECT_EQ(r0.right, client.right - GetSystemMetrics(SM_CXHSCROLL));
        EXPECT_EQ(atInit.right, client.right);
        EXPECT_EQ(atInit.bottom, client.bottom);
        // Inside the one-pixel border.
        RECT outer{};
        GetWindowRect(list, &outer);
        EXPECT_EQ(client.right, outer.right - outer.left - 2);
        EXPECT_EQ(r1.bottom - r1.top, r0.bottom);
        RECT bad{LVIR_BOUNDS, 0, 0, 0};
        EXPECT_FALSE(SendMessageW(list, LVM_GETSUBITEMRECT, 4, reinterpret_cast<LPARAM>(&bad)));
        // Four rows fit the part list without scrolling.
        EXPECT_LE(r0.bottom * 4, client.bottom);

        EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), -1);
        EXPECT_FALSE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    };
    RunDialog(s, kPartListDialog);
}

TEST(ListView, OwnerDrawnRowsArePaintedByTheParent)
{
    constexpr int kRowHeight = 20;
    std::vector<DRAWITEMSTRUCT> drawn;
    int measured = 0;
    Session s;
    s.extra = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
        if (message == WM_MEASUREITEM) {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            EXPECT_EQ(measure->CtlType, ODT_LISTVIEW);
            measure->itemHeight = kRowHeight;
            ++measured;
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            const auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            drawn.push_back(*draw);
            HBRUSH brush = CreateSolidBrush((draw->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(255, 0, 0));
            RECT inner = draw->rcItem;
            inner.bottom -= 1; // a white line between rows
            FillRect(draw->hDC, &inner, brush);
            DeleteObject(brush);
            return TRUE;
        }
        return 0;
    };
    s.body = [&](HWND dialog) {
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"",
                                    WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED |
                                        LVS_NOCOLUMNHEADER,
                                    0, 0, 200, 100, dialog, reinterpret_cast<HMENU>(1000), nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(measured, 1); // asked when made
        WCHAR name[] = u"Test";
        LVCOLUMNW column{LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, 180, name, 0, 0};
        SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        for (int i = 0; i < 3; ++i) {
            WCHAR text[] = u"row";
            LVITEMW item{LVIF_TEXT | LVIF_PARAM, i, 0, 0, 0, text, 0, 0, 500 + i, 0};
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        SetState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
        QWidget* view = static_cast<QAbstractScrollArea*>(user::WindowOf(list)->Widget())->viewport();
        const QImage picture = view->grab().toImage();
        EXPECT_EQ(measured, 2); // and once more before the first paint
        ASSERT_EQ(drawn.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(drawn[i].CtlType, ODT_LISTVIEW);
            EXPECT_EQ(drawn[i].CtlID, 1000u);
            EXPECT_EQ(drawn[i].itemID, static_cast<UINT>(i));
            EXPECT_EQ(drawn[i].itemData, static_cast<ULONG_PTR>(500 + i));
            EXPECT_EQ(drawn[i].hwndItem, list);
            EXPECT_EQ(drawn[i].rcItem.top, i * kRowHeight);
            EXPECT_EQ(drawn[i].rcItem.right, 180);
        }
        EXPECT_EQ(drawn[0].itemState & ODS_SELECTED, 0u);
        EXPECT_EQ(drawn[1].itemState & ODS_SELECTED, 0u); // not focused, and the selection is not always shown
        // The owner's pixels are on the screen, exactly: red rows, white gaps and background.
        EXPECT_EQ(picture.pixel(5, 5), qRgb(255, 0, 0));
        EXPECT_EQ(picture.pixel(179, kRowHeight - 2), qRgb(255, 0, 0));
        EXPECT_EQ(picture.pixel(5, kRowHeight - 1), qRgb(255, 255, 255));
        EXPECT_EQ(picture.pixel(185, 5), qRgb(255, 255, 255));
        EXPECT_EQ(picture.pixel(5, 3 * kRowHeight + 5), qRgb(255, 255, 255));

        // With the focus the selected row is drawn selected.
        SetFocus(list);
        drawn.clear();
        const QImage focused = view->grab().toImage();
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_NE(drawn[1].itemState & ODS_SELECTED, 0u);
        EXPECT_EQ(focused.pixel(5, kRowHeight + 5), qRgb(0, 0, 255));
        DestroyWindow(list);
    };
    RunDialog(s, {});
}

// ---- Combo box ------------------------------------------------------------------------------

TEST(ComboBox, MessagesAreQuietAndTheUsersChoiceNotifies)
{
    Session s;
    s.onHeard = [](HWND dialog, Heard& h) {
        if (h.message == WM_COMMAND && h.code == CBN_SELCHANGE)
            h.seen = SendMessageW(GetDlgItem(dialog, 1003), CB_GETCURSEL, 0, 0);
    };
    s.body = [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, 1003);
        const char16_t* names[] = {u"Battery", u"Memory", u"Store", u"Brightness", u"Card", u"Storage"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i])), i); // unsorted
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 3, 0), 3);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
        EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 9, 0), CB_ERR);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        EXPECT_TRUE(Only(s.heard, WM_COMMAND, {CBN_SELCHANGE}).empty());
        WCHAR text[32];
        EXPECT_EQ(GetWindowTextW(combo, text, 32), 7);
        EXPECT_EQ(std::u16string(text), u"Battery");
        // The box is one line tall; the template's height is the dropped list's.
        RECT box{};
        GetWindowRect(combo, &box);
        EXPECT_LT(box.bottom - box.top, user::DialogUnitsToPixelsY(81) / 2);

        auto* widget = static_cast<QComboBox*>(WidgetOf(dialog, 1003));
        // A tap opens the list; a tap on an entry chooses it.
        Tap(widget, QPoint(10, widget->height() / 2));
        EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        QTest::qWait(20);
        QAbstractItemView* view = widget->view();
        const QRect entry = view->visualRect(view->model()->index(4, 0));
        Tap(view->viewport(), entry.center());
        EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 4);
        EXPECT_EQ(GetFocus(), combo); // the box keeps the focus that the tap gave it
        auto commands = Only(s.heard, WM_COMMAND, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP});
        ASSERT_EQ(commands.size(), 3u);
        EXPECT_EQ(commands[0].code, CBN_DROPDOWN);
        auto changes = Only(s.heard, WM_COMMAND, {CBN_SELCHANGE});
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].id, 1003);
        EXPECT_EQ(changes[0].seen, 4);
        EXPECT_EQ(Only(s.heard, WM_COMMAND, {CBN_CLOSEUP}).size(), 1u);

        // The stylus held on the box opens the list; it is no tap-and-hold on the box.
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(10, widget->height() / 2));
        EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        QTest::qWait(700);
        EXPECT_TRUE(Only(s.heard, WM_CONTEXTMENU).empty());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(-50, -50));
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);

        // Alt+Down opens it too; Down on the closed box steps to the next entry.
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        s.heard.clear();
        QTest::keyClick(widget, Qt::Key_Down);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 5);
        changes = Only(s.heard, WM_COMMAND, {CBN_SELCHANGE});
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].seen, 5);

        EnableWindow(combo, FALSE);
        EXPECT_FALSE(widget->isEnabled());
    };
    RunDialog(s, kPartListDialog);
}

// ---- Tree view and image lists --------------------------------------------------------------

HICON SolidIcon(int size, std::uint32_t pixel)
{
    return gdi::MakeIcon(size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size, pixel));
}

HTREEITEM Add(HWND tree, HTREEITEM parent, const char16_t* text, int image, LPARAM param)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(text);
    insert.item.iImage = image;
    insert.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

LPARAM CaretParam(HWND tree)
{
    TVITEMW item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item.hItem || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return item.lParam;
}

TEST(TreeView, EverySelectionChangeNotifiesInsideIt)
{
    Session s;
    s.onHeard = [](HWND dialog, Heard& h) {
        if (h.code == TVN_SELCHANGEDW)
            h.seen = CaretParam(GetDlgItem(dialog, 1018));
    };
    s.body = [&](HWND dialog) {
        HWND tree = GetDlgItem(dialog, 1018);
        const int size = GetSystemMetrics(SM_CXSMICON);
        HIMAGELIST images = ImageList_Create(size, GetSystemMetrics(SM_CYSMICON), ILC_MASK | ILC_COLOR, 4, 0);
        HICON folder = SolidIcon(size / 2, 0xFF00FF00); // scaled to the list's size when added
        EXPECT_EQ(ImageList_AddIcon(images, folder), 0);
        DestroyIcon(folder); // the list keeps its own copy
        EXPECT_EQ(ImageList_GetImageCount(images), 1);
        EXPECT_EQ(SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images)), 0);

        HTREEITEM text = Add(tree, TVI_ROOT, u"Text", 0, 0);
        HTREEITEM label = Add(tree, text, u"Label", 1, 11);
        HTREEITEM value = Add(tree, text, u"Value", 1, 12);
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(text));
        HTREEITEM indicator = Add(tree, TVI_ROOT, u"Indicator", 0, 0);
        HTREEITEM red = Add(tree, indicator, u"Red zone", 0, 0);
        Add(tree, red, u"Color 1", 1, 21);
        ASSERT_TRUE(text && label && value && indicator && red);
        EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
        EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(label)),
                  reinterpret_cast<LRESULT>(value));
        EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(label)),
                  reinterpret_cast<LRESULT>(text));
        EXPECT_TRUE(Only(s.heard, WM_NOTIFY, {TVN_SELCHANGEDW}).empty()); // inserting selects nothing

        ASSERT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(label)));
        auto changes = Only(s.heard, WM_NOTIFY, {TVN_SELCHANGEDW});
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].id, 1018);
        EXPECT_EQ(changes[0].param, 11);
        EXPECT_EQ(changes[0].seen, 11);
        EXPECT_EQ(changes[0].action, TVC_UNKNOWN);

        // The folder picture is drawn; image 1, which the list does not hold, shows nothing.
        auto* widget = static_cast<QTreeWidget*>(WidgetOf(dialog, 1018));
        const QImage textIcon = widget->topLevelItem(0)->icon(0).pixmap(size, size).toImage();
        const QImage labelIcon = widget->topLevelItem(0)->child(0)->icon(0).pixmap(size, size).toImage();
        EXPECT_EQ(textIcon.pixel(size - 1, size - 1), 0xFF00FF00u);
        EXPECT_EQ(qAlpha(labelIcon.pixel(size / 2, size / 2)), 0);

        // The keys and the stylus move the caret with notifications that say so.
        s.heard.clear();
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Down);
        changes = Only(s.heard, WM_NOTIFY, {TVN_SELCHANGEDW});
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].param, 12);
        EXPECT_EQ(changes[0].action, TVC_BYKEYBOARD);
        s.heard.clear();
        const QRect labelRow = widget->visualItemRect(widget->topLevelItem(0)->child(0));
        Tap(widget->viewport(), labelRow.center());
        changes = Only(s.heard, WM_NOTIFY, {TVN_SELCHANGEDW});
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].param, 11);
        EXPECT_EQ(changes[0].action, TVC_BYMOUSE);

        // Selecting an item inside a collapsed branch opens the branch.
        s.heard.clear();
        HTREEITEM color =
            reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(red)));
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(color));
        EXPECT_EQ(CaretParam(tree), 21);
        TVITEMW state{TVIF_STATE | TVIF_HANDLE, red, 0, TVIS_EXPANDED, nullptr, 0, 0, 0, 0, 0};
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&state));
        EXPECT_EQ(state.state, TVIS_EXPANDED);
        // Collapsing it moves the caret up to the branch, with a notification.
        SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(red));
        EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), red);
        EXPECT_EQ(Only(s.heard, WM_NOTIFY, {TVN_SELCHANGEDW}).size(), 2u);

        // The wheel scrolls a tree taller than its window.
        for (int i = 0; i < 20; ++i)
            Add(tree, TVI_ROOT, u"More", 0, 0);
        QApplication::processEvents(); // the tree lays its rows out at the next turn
        QWidget* view = widget->viewport();
        QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const int before = widget->verticalScrollBar()->value();
        QApplication::sendEvent(view, &wheel);
        EXPECT_GT(widget->verticalScrollBar()->value(), before);

        EXPECT_TRUE(ImageList_Destroy(images));
        EXPECT_FALSE(ImageList_Destroy(images));
    };
    RunDialog(s, {{u"SysTreeView32", u"", 1018,
                   TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP |
                       WS_BORDER | WS_TABSTOP,
                   0, 3, 3, 130, 80}});
}

// ---- Trackbar -------------------------------------------------------------------------------

TEST(Trackbar, RealInputSendsTheDevicesScrollCodes)
{
    Session s;
    s.onHeard = [](HWND dialog, Heard& h) {
        if (h.message == WM_HSCROLL)
            h.seen = SendMessageW(GetDlgItem(dialog, 1073), TBM_GETPOS, 0, 0);
    };
    s.body = [&](HWND dialog) {
        HWND bar = GetDlgItem(dialog, 1073);
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
        SendMessageW(bar, TBM_SETTICFREQ, 1, 0);
        SendMessageW(bar, TBM_SETPAGESIZE, 0, 1);
        SendMessageW(bar, TBM_SETPOS, TRUE, 128);
        EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 128);
        SendMessageW(bar, TBM_SETPOS, TRUE, 999);
        EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 255);
        SendMessageW(bar, TBM_SETPOS, TRUE, 128);
        EXPECT_TRUE(Only(s.heard, WM_HSCROLL).empty()); // messages are not moves

        QWidget* widget = WidgetOf(dialog, 1073);
        widget->setFocus();
        struct KeyCase {
            Qt::Key key;
            WORD code;
            int position;
        };
        const KeyCase keys[] = {
            {Qt::Key_Left, TB_LINEUP, 127},   {Qt::Key_Right, TB_LINEDOWN, 128}, {Qt::Key_Up, TB_LINEUP, 127},
            {Qt::Key_Down, TB_LINEDOWN, 128}, {Qt::Key_PageUp, TB_PAGEUP, 127},  {Qt::Key_PageDown, TB_PAGEDOWN, 128},
            {Qt::Key_Home, TB_TOP, 0},        {Qt::Key_End, TB_BOTTOM, 255},
        };
        for (const KeyCase& k : keys) {
            s.heard.clear();
            QTest::keyClick(widget, k.key);
            const auto scrolls = Only(s.heard, WM_HSCROLL);
            ASSERT_EQ(scrolls.size(), 2u) << "key " << k.key;
            EXPECT_EQ(scrolls[0].code, k.code);
            EXPECT_EQ(scrolls[0].id, 1073);
            EXPECT_EQ(scrolls[0].seen, k.position); // the position is set before the parent hears
            EXPECT_EQ(scrolls[1].code, TB_ENDTRACK);
        }

        // Holding the stylus in the channel pages on, and is no tap-and-hold.
        SendMessageW(bar, TBM_SETPOS, TRUE, 0);
        s.heard.clear();
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() - 3, widget->height() / 2));
        QTest::qWait(700);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() - 3, widget->height() / 2));
        EXPECT_GE(Only(s.heard, WM_HSCROLL, {TB_PAGEDOWN}).size(), 2u);
        EXPECT_TRUE(Only(s.heard, WM_CONTEXTMENU).empty());

        // A click in the channel pages toward it; dragging the thumb tracks, then the release
        // reports the position and the end.
        SendMessageW(bar, TBM_SETPOS, TRUE, 0);
        s.heard.clear();
        const int middle = widget->height() / 2;
        Tap(widget, QPoint(widget->width() - 3, middle));
        auto scrolls = Only(s.heard, WM_HSCROLL);
        ASSERT_EQ(scrolls.size(), 2u);
        EXPECT_EQ(scrolls[0].code, TB_PAGEDOWN);
        EXPECT_EQ(scrolls[0].seen, 1);
        EXPECT_EQ(scrolls[1].code, TB_ENDTRACK);

        SendMessageW(bar, TBM_SETPOS, TRUE, 0);
        s.heard.clear();
        RECT thumb{};
        SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        EXPECT_EQ(thumb.left, 0);
        RECT channel{};
        SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        EXPECT_EQ(channel.left, (thumb.right - thumb.left) / 2);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint((thumb.left + thumb.right) / 2, middle));
        QTest::mouseMove(widget, QPoint(widget->width() / 2, middle));
        QTest::mouseMove(widget, QPoint(widget->width() - 1, middle));
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() - 1, middle));
        scrolls = Only(s.heard, WM_HSCROLL);
        ASSERT_EQ(scrolls.size(), 4u);
        EXPECT_EQ(scrolls[0].code, TB_THUMBTRACK);
        EXPECT_GT(scrolls[0].seen, 100);
        EXPECT_LT(scrolls[0].seen, 160);
        EXPECT_EQ(scrolls[0].position, scrolls[0].seen);
        EXPECT_EQ(scrolls[1].code, TB_THUMBTRACK);
        EXPECT_EQ(scrolls[1].seen, 255);
        EXPECT_EQ(scrolls[2].code, TB_THUMBPOSITION);
        EXPECT_EQ(scrolls[2].position, 255);
        EXPECT_EQ(scrolls[3].code, TB_ENDTRACK);

        // Disabled, it takes no input.
        EnableWindow(bar, FALSE);
        s.heard.clear();
        QTest::keyClick(widget, Qt::Key_Home);
        Tap(widget, QPoint(2, middle));
        EXPECT_TRUE(Only(s.heard, WM_HSCROLL).empty());
        EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 255);
    };
    RunDialog(s, {{u"msctls_trackbar32", u"", 1073, TBS_NOTICKS | WS_TABSTOP, 0, 34, 54, 81, 15}});
}

// ---- Up-down --------------------------------------------------------------------------------

const DWORD kZoneUpDown = UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;

TEST(UpDown, AttachesToTheFieldBeforeItAndWrapsAround)
{
    Session s;
    s.body = [&](HWND dialog) {
        HWND field = GetDlgItem(dialog, 1031);
        HWND arrows = GetDlgItem(dialog, 1033);
        // Beside the field's right edge, inside the field's old width, as tall as it.
        RECT f{};
        RECT a{};
        GetWindowRect(field, &f);
        GetWindowRect(arrows, &a);
        EXPECT_EQ(a.left, f.right);
        EXPECT_EQ(a.right, f.left + user::DialogUnitsToPixelsX(25));
        EXPECT_EQ(a.top, f.top);
        EXPECT_EQ(a.bottom, f.bottom);
        EXPECT_EQ(SendMessageW(arrows, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(field));

        SendMessageW(arrows, UDM_SETRANGE, 0, MAKELPARAM(100, 0));
        SetDlgItemInt(dialog, 1031, 100, FALSE);
        QWidget* widget = WidgetOf(dialog, 1033);
        const QPoint up(widget->width() / 2, widget->height() / 4);
        const QPoint down(widget->width() / 2, widget->height() * 3 / 4);
        Tap(widget, up);
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 0u);
        Tap(widget, down);
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 100u);
        Tap(widget, down);
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 99u);
        // The step asks first, then reports the position, then the release ends it.
        auto heard = Only(s.heard, WM_VSCROLL);
        ASSERT_EQ(heard.size(), 6u);
        EXPECT_EQ(heard[4].code, SB_THUMBPOSITION);
        EXPECT_EQ(heard[4].position, 99);
        EXPECT_EQ(heard[5].code, SB_ENDSCROLL);
        EXPECT_EQ(Only(s.heard, WM_NOTIFY, {UDN_DELTAPOS}).size(), 3u);

        // Holding an arrow keeps stepping, after a pause.
        SetDlgItemInt(dialog, 1031, 10, FALSE);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, up);
        QTest::qWait(900);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, up);
        const UINT held = GetDlgItemInt(dialog, 1031, nullptr, FALSE);
        EXPECT_GE(held, 13u);
        EXPECT_LE(held, 20u);
        EXPECT_TRUE(Only(s.heard, WM_CONTEXTMENU).empty()); // a held arrow is no tap-and-hold

        // The arrow keys in the field step it; a typed number is where the step starts.
        SetDlgItemInt(dialog, 1031, 42, FALSE);
        QTest::keyClick(WidgetOf(dialog, 1031), Qt::Key_Up);
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 43u);
        QTest::keyClick(WidgetOf(dialog, 1031), Qt::Key_Down);
        QTest::keyClick(WidgetOf(dialog, 1031), Qt::Key_Down);
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 41u);
        EXPECT_EQ(LOWORD(SendMessageW(arrows, UDM_GETPOS, 0, 0)), 41);

        // Without UDS_WRAP the ends hold.
        HWND x = GetDlgItem(dialog, 1040);
        SendMessageW(x, UDM_SETRANGE, 0, MAKELPARAM(640, 0));
        SetDlgItemInt(dialog, 1014, 640, TRUE);
        QWidget* xWidget = WidgetOf(dialog, 1040);
        Tap(xWidget, QPoint(xWidget->width() / 2, 2));
        EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, 1014, nullptr, TRUE)), 640);
        SetDlgItemInt(dialog, 1014, static_cast<UINT>(-10), TRUE);
        Tap(xWidget, QPoint(xWidget->width() / 2, xWidget->height() - 2));
        EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, 1014, nullptr, TRUE)), 0);

        // A disabled field keeps its arrows working.
        EnableWindow(field, FALSE);
        SetDlgItemInt(dialog, 1031, 5, FALSE);
        Tap(widget, up);
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 6u);
    };
    RunDialog(s, {
                     {u"EDIT", u"", 1031, ES_NUMBER | WS_BORDER | WS_TABSTOP, 0, 68, 8, 25, 12},
                     {u"msctls_updown32", u"", 1033, kZoneUpDown, 0, 0, 140, 11, 12},
                     {u"EDIT", u"", 1014, ES_NUMBER | WS_BORDER | WS_TABSTOP, 0, 12, 40, 25, 14},
                     {u"msctls_updown32", u"", 1040, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS,
                      0, 0, 140, 11, 14},
                 });
}

TEST(UpDown, TheParentCanRefuseAStep)
{
    Session s;
    s.extra = [](HWND dialog, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
        if (message != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->code != UDN_DELTAPOS)
            return 0;
        SetWindowLongW(dialog, DWL_MSGRESULT, TRUE);
        return TRUE;
    };
    s.body = [&](HWND dialog) {
        SendMessageW(GetDlgItem(dialog, 1033), UDM_SETRANGE, 0, MAKELPARAM(100, 0));
        SetDlgItemInt(dialog, 1031, 7, FALSE);
        QWidget* widget = WidgetOf(dialog, 1033);
        Tap(widget, QPoint(widget->width() / 2, 2));
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 7u);
    };
    RunDialog(s, {
                     {u"EDIT", u"", 1031, ES_NUMBER | WS_BORDER, 0, 68, 8, 25, 12},
                     {u"msctls_updown32", u"", 1033, kZoneUpDown, 0, 0, 140, 11, 12},
                 });
}

TEST(CommonControls, StartUpAndClassNames)
{
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX),
                              ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    EXPECT_TRUE(InitCommonControlsEx(&init));
    // Class names compare without regard to case, as on the device.
    for (const char16_t* name :
         {u"COMBOBOX", u"SysListView32", u"systreeview32", u"msctls_trackbar32", u"MSCTLS_UPDOWN32"})
        EXPECT_NE(user::FindControlClass(name), nullptr);
    EXPECT_EQ(ImageList_Create(0, 16, ILC_MASK, 4, 0), nullptr);
    EXPECT_EQ(ImageList_AddIcon(nullptr, nullptr), -1);
}

} // namespace
