// List views in a running dialog: state changes and their notifications in order, taps on
// rows and checkboxes, keys and the wheel, columns and owner-drawn rows.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/user/common_controls.h"
#include "controls_session.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"
#include "support/control_support.h"

namespace {

using namespace controltest;

class ListView : public ControlTest {};

// Expects an empty list: each insertion has to return its own index i, so rows left from before
// would fail the assertion. A failed ASSERT leaves just this helper, and the calling test carries
// on with whatever rows there are.
void FillPartList(HWND list)
{
    // A wParam of 0 applies the whole of lParam instead of a masked part. The three flags are
    // 0x04, 0x20 and 0x40, which add up to the 0x64 a test reads back.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
    RECT client{};
    GetClientRect(list, &client);
    WCHAR header[] = u"";
    // The width is the client width less the breadth of a scroll bar, so a vertical bar can appear
    // without covering the column. The test of row bounds computes the same width for its check.
    LVCOLUMNW column{
        LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, client.right - GetSystemMetrics(SM_CXHSCROLL), header, 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    const char16_t* rows[] = {u"Icon", u"Indicator", u"Text indicator", u"Text label"};
    for (int i = 0; i < 4; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(rows[i]);
        // Gives the rows the parameters 100 to 103, so a notification about row 1 can be told by
        // its 101.
        item.lParam = 100 + i;
        ASSERT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), i);
    }
}

// Changes just the state bits named in mask; the others stay as they are. The row travels in
// wParam, not in the item, and -1 stands for all rows. The tests pass 3 for LVIS_FOCUSED (1) with
// LVIS_SELECTED (2). The result is that of the message: false when the row does not exist or the
// owner refuses the change.
LRESULT SetState(HWND list, int row, UINT state, UINT mask)
{
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    return SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Works through one list step by step, so each step relies on the state the one before it left.
// The record is cleared before a step whose notifications are counted.
TEST_F(ListView, StateChangesNotifyInsideTheMessageInOrder)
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

        // State image 2 is a checked box. The image index sits in bits 12 to 15, so the change
        // from image 1 to image 2 is reported as 0x1000 to 0x2000.
        ASSERT_TRUE(SetState(list, 1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK));
        auto notes = Only(s.heard, WM_NOTIFY);
        // An ASSERT, because the lines below index into notes.
        ASSERT_EQ(notes.size(), 2u); // arrived before the message returned
        EXPECT_EQ(notes[0].code, LVN_ITEMCHANGING);
        EXPECT_EQ(notes[1].code, LVN_ITEMCHANGED);
        EXPECT_EQ(notes[1].item, 1);
        EXPECT_EQ(notes[1].newState, 0x2000u);
        EXPECT_EQ(notes[1].oldState, 0x1000u);
        EXPECT_EQ(notes[1].param, 101);
        // Read with the full mask, so it also shows that checking the box neither selected nor
        // focused the row.
        EXPECT_EQ(notes[1].seen, 0x2000);

        // The same state again changes nothing and says nothing.
        s.heard.clear();
        SetState(list, 1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
        // Even LVN_ITEMCHANGING stays away: no code filter is given here, so a lone question to
        // the owner would fail this too.
        EXPECT_TRUE(Only(s.heard, WM_NOTIFY).empty());

        // Selecting another row: the old one gives up selection and focus first.
        SetState(list, 0, 3, 3);
        // The message returns the previous mark. Setting 0 here is what makes the next call, which
        // sets 2, return 0.
        SendMessageW(list, LVM_SETSELECTIONMARK, 0, 0);
        s.heard.clear();
        SetState(list, 2, 3, 3);
        EXPECT_EQ(SendMessageW(list, LVM_SETSELECTIONMARK, 0, 2), 0);
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), 2);
        // Leaving out LVN_ITEMCHANGING gives one entry for each changed row, in the order the
        // changes were made.
        notes = Only(s.heard, WM_NOTIFY, {LVN_ITEMCHANGED});
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].item, 0);
        // The mask drops the state image bits, such as the 0x1000 of an unchecked row, which are
        // no part of this check.
        EXPECT_EQ(notes[0].newState & 3u, 0u);
        EXPECT_EQ(notes[1].item, 2);
        EXPECT_EQ(notes[1].newState & 3u, 3u);
        EXPECT_EQ(notes[1].seen & 3, 3);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, 3), 0);
        // Starting from -1 searches from the first row on, so row 0 would be found first if it had
        // kept its selection.
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);

        // Index -1 reaches every row.
        s.heard.clear();
        SetState(list, -1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
        EXPECT_EQ(Only(s.heard, WM_NOTIFY, {LVN_ITEMCHANGED}).size(), 3u); // row 1 was checked already
        // The list has rows 0 to 3, so row 9 has to be refused.
        EXPECT_FALSE(SetState(list, 9, 3, 3));
    };
    RunDialog(s, kPartListDialog);
}

// The owner's answer to LVN_ITEMCHANGING decides: a nonzero result stops the change before it is
// made, and then no LVN_ITEMCHANGED follows.
TEST_F(ListView, ARefusedChangeKeepsTheState)
{
    Session s;
    s.extra = [](HWND dialog, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
        if (message != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->code != LVN_ITEMCHANGING)
            return 0;
        // A dialog procedure's return value says only whether it handled the message. The answer
        // for the list goes through DWL_MSGRESULT, and counts because TRUE is returned after it.
        SetWindowLongW(dialog, DWL_MSGRESULT, TRUE);
        return TRUE;
    };
    s.body = [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        FillPartList(list);
        EXPECT_FALSE(SetState(list, 1, 3, 3));
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, 3), 0);
        // The record was not cleared after the list was filled, so this holds for the insertions
        // as well as for the refused change.
        EXPECT_TRUE(Only(s.heard, WM_NOTIFY, {LVN_ITEMCHANGED}).empty());
    };
    RunDialog(s, kPartListDialog);
}

// The second tap of a double tap (the same place, within the desktop's double-click time) selects
// the row under it (or toggles its checkbox) like any tap, and is NM_DBLCLK when lifted: an owner
// acting on NM_CLICK acts once. Taps further apart in time or place are clicks each.
TEST_F(ListView, TheSecondTapOfADoubleTapIsADoubleClick)
{
    Session s;
    s.body = [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        FillPartList(list);
        QWidget* view = ViewportOf(dialog, kList);
        // The rectangle is input and output: left names the part wanted and top the column, then
        // the message overwrites all four fields with the bounds.
        RECT row1{LVIR_BOUNDS, 0, 0, 0};
        ASSERT_TRUE(SendMessageW(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&row1)));
        // Half the row's width lies well to the right of the checkbox; half a small icon's width,
        // used for the other point, lies on it.
        const QPoint text(row1.right / 2, (row1.top + row1.bottom) / 2);
        const QPoint box(GetSystemMetrics(SM_CXSMICON) / 2, text.y());
        // A tap at a given event time, in milliseconds.
        const auto tapAt = [view](QPoint at, ulong time) {
            // The release reports no button held, because the button set of a mouse event
            // describes the state after it.
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                // The time comes from the test, not the clock, so a slow machine cannot turn a
                // double tap into two clicks.
                event.setTimestamp(time);
                QApplication::sendEvent(view, &event);
            }
        };
        // Takes the clicks heard since the last call and empties the record, so each expectation
        // covers just the taps made right before it.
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
        // It comes 100 ms after the second tap, yet is a click: the second tap closed its pair and
        // cannot also open one.
        EXPECT_EQ(codes(), (std::vector<UINT>{NM_CLICK}));
        // Too late, or elsewhere: clicks.
        tapAt(text, 10800);
        // The first of these taps comes 500 ms after the third tap, which is too late. This one
        // follows it by 100 ms but lands 40 pixels to the right, so place alone keeps them apart.
        tapAt(QPoint(text.x() + 40, text.y()), 10900);
        EXPECT_EQ(codes(), (std::vector<UINT>{NM_CLICK, NM_CLICK}));
        // On a checkbox both taps toggle: it ends as it was.
        const LRESULT before = SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK);
        // More than nine seconds after the last tap, so this one opens a new pair.
        tapAt(box, 20000);
        tapAt(box, 20100);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), before);
        EXPECT_EQ(codes(), (std::vector<UINT>{NM_CLICK, NM_DBLCLK}));
    };
    RunDialog(s, kPartListDialog);
}

// One dialog for taps and keys in turn. The later steps depend on the earlier ones: Space acts on
// the row the tap focused, and the disabled list is checked against the state Space left.
TEST_F(ListView, TapsToggleCheckboxesSelectRowsAndClick)
{
    Session s;
    // The mark is read while the owner is being told of the click, so a list that moved it only
    // afterwards would be caught.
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
        // LVN_ITEMCHANGING is filtered out, which leaves the change of the checkbox and then the
        // click.
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].code, LVN_ITEMCHANGED);
        EXPECT_EQ(notes[0].newState & LVIS_STATEIMAGEMASK, 0x2000u);
        EXPECT_EQ(notes[1].code, NM_CLICK);
        EXPECT_EQ(notes[1].item, 2);
        // The checkbox alone changed: the row is not selected.
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_SELECTED), 0);
        // Even if the two taps pair up as a double tap, the second one toggles like the first.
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
        // The box was last left unchecked by the second tap, and the tap on the text did not touch
        // it, so Space takes it to image 2.
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
        QTest::keyClick(WidgetOf(dialog, kList), Qt::Key_Down);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 3, 3), 3);
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), 3);

        // A tap below the rows clears the selection and still clicks, on no row.
        s.heard.clear();
        // Two pixels above the lower edge of the viewport, where the four rows no longer reach.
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
        // Row 2 is still checked from the Space key; a tap that got through would have set it back
        // to image 1.
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
        EXPECT_TRUE(Only(s.heard, WM_NOTIFY, {LVN_ITEMCHANGED, NM_CLICK}).empty());
    };
    RunDialog(s, kPartListDialog);
}

// The list starts without rows here, since FillPartList is not called. Focus and scrolling need
// neither columns nor checkboxes.
TEST_F(ListView, TabReachesItAndTheWheelScrollsIt)
{
    Session s;
    s.body = [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, 1003);
        HWND list = GetDlgItem(dialog, kList);
        SetFocus(combo);
        EXPECT_EQ(GetFocus(), combo);
        // Sent to the widget that really has the focus, which need not be the combo's outermost
        // widget.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(GetFocus(), list);

        // Thirty rows are more than the list can show, so there is something to scroll.
        for (int i = 0; i < 30; ++i) {
            WCHAR text[] = u"row";
            LVITEMW item{LVIF_TEXT, i, 0, 0, 0, text, 0, 0, 0, 0};
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
        QWidget* view = ViewportOf(dialog, kList);
        // An angle of -120 is one notch of a common wheel turned towards the user, which scrolls
        // down.
        QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        // How far one notch scrolls is left open; the top row merely has to move.
        EXPECT_GT(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
    };
    RunDialog(s, kPartListDialog);
}

// A sortParam of 1 sorts ascending and -1 descending, as it multiplies the sign of the difference.
// With a = 4, b = 1 and sortParam 1 the result is 3, so a goes after b.
int ByParam(LPARAM a, LPARAM b, LPARAM sortParam) { return sortParam * static_cast<int>(a - b); }

TEST_F(ListView, ItemsColumnsRectsSortingAndDeleting)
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
        // With LVIF_PARAM alone the rows keep their texts while their parameters become 4, 3, 2,
        // 1, the reverse of the order wanted.
        item.mask = LVIF_PARAM;
        for (int i = 0; i < 4; ++i) {
            item.iItem = i;
            item.lParam = 4 - i;
            SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        SendMessageW(list, LVM_SETSELECTIONMARK, 0, 0); // the row with parameter 4
        // The 1 in wParam is handed to ByParam as sortParam. Sorting turns the rows round: "Text
        // label", with parameter 1, comes first and "Icon", with 4, last, so the mark moves from
        // row 0 to row 3.
        EXPECT_TRUE(SendMessageW(list, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(ByParam)));
        for (int i = 0; i < 4; ++i) {
            item.iItem = i;
            // Cleared so that a value left from the row before cannot pass for the one read.
            item.lParam = 0;
            ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
            EXPECT_EQ(item.lParam, i + 1);
        }
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), 3);
        WCHAR text[8];
        // The 8 is the size of the buffer with its terminator, so seven characters of "Text label"
        // fit.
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
        // The client area measured at WM_INITDIALOG has to be the final one, or a column sized
        // then would be wrong once the dialog is shown.
        EXPECT_EQ(atInit.right, client.right);
        EXPECT_EQ(atInit.bottom, client.bottom);
        // Inside the one-pixel border.
        RECT outer{};
        GetWindowRect(list, &outer);
        EXPECT_EQ(client.right, outer.right - outer.left - 2);
        // The first row starts at 0, so its bottom is also its height.
        EXPECT_EQ(r1.bottom - r1.top, r0.bottom);
        RECT bad{LVIR_BOUNDS, 0, 0, 0};
        EXPECT_FALSE(SendMessageW(list, LVM_GETSUBITEMRECT, 4, reinterpret_cast<LPARAM>(&bad)));
        // Four rows fit the part list without scrolling.
        EXPECT_LE(r0.bottom * 4, client.bottom);

        EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), -1);
        // The loop above left iItem at 3, a row that existed until the deletion.
        EXPECT_FALSE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    };
    RunDialog(s, kPartListDialog);
}

// The parent supplies the row height when asked by WM_MEASUREITEM and paints each row on
// WM_DRAWITEM. The picture is then compared pixel by pixel with what it painted, first without the
// focus and then with it.
TEST_F(ListView, OwnerDrawnRowsArePaintedByTheParent)
{
    constexpr int kRowHeight = 20;
    std::vector<DRAWITEMSTRUCT> drawn;
    int measured = 0;
    Session s;
    s.extra = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
        if (message == WM_MEASUREITEM) {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            EXPECT_EQ(measure->CtlType, ODT_LISTVIEW);
            // The height goes back through the structure; the TRUE returned below only says that
            // the message was handled.
            measure->itemHeight = kRowHeight;
            ++measured;
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            const auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            // Copied, because the structure behind lParam is the sender's and is only good during
            // the message. The checks run after painting is over.
            drawn.push_back(*draw);
            HBRUSH brush = CreateSolidBrush((draw->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(255, 0, 0));
            RECT inner = draw->rcItem;
            // FillRect leaves out the right and bottom edges. Row 0 is thus painted from y 0 to 18
            // and x 0 to 179, and y 19 keeps the background.
            inner.bottom -= 1; // a white line between rows
            FillRect(draw->hDC, &inner, brush);
            DeleteObject(brush);
            return TRUE;
        }
        return 0;
    };
    s.body = [&](HWND dialog) {
        // The parent is asked for the row height inside this call, so the handler has to be in
        // place already. Without a column header the first row begins at y 0.
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"",
                                    WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED |
                                        LVS_NOCOLUMNHEADER,
                                    0, 0, 200, 100, dialog, reinterpret_cast<HMENU>(1000), nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(measured, 1); // asked when made
        WCHAR name[] = u"Test";
        // A column of 180 in a list 200 wide leaves a strip of background at the right, which the
        // pixel at x 185 probes.
        LVCOLUMNW column{LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, 180, name, 0, 0};
        SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        for (int i = 0; i < 3; ++i) {
            WCHAR text[] = u"row";
            LVITEMW item{LVIF_TEXT | LVIF_PARAM, i, 0, 0, 0, text, 0, 0, 500 + i, 0};
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        SetState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
        QWidget* view = static_cast<QAbstractScrollArea*>(user::WindowOf(list)->Widget())->viewport();
        // Grabbing paints the viewport before it returns, so drawn is complete on the next line.
        // Pixel positions in the picture are those of the rows.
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
        // The last column and last line of the first row that the owner paints: x 179 and y 18.
        EXPECT_EQ(picture.pixel(179, kRowHeight - 2), qRgb(255, 0, 0));
        EXPECT_EQ(picture.pixel(5, kRowHeight - 1), qRgb(255, 255, 255));
        EXPECT_EQ(picture.pixel(185, 5), qRgb(255, 255, 255));
        // The three rows end at y 60, so y 65 is below them.
        EXPECT_EQ(picture.pixel(5, 3 * kRowHeight + 5), qRgb(255, 255, 255));

        // With the focus the selected row is drawn selected.
        SetFocus(list);
        // Without this the second picture's entries would be added to the first three, and any
        // painting set off by the focus change would count too.
        drawn.clear();
        const QImage focused = view->grab().toImage();
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_NE(drawn[1].itemState & ODS_SELECTED, 0u);
        // At y 25, inside the selected row, which the parent paints blue once it is told
        // ODS_SELECTED.
        EXPECT_EQ(focused.pixel(5, kRowHeight + 5), qRgb(0, 0, 255));
        DestroyWindow(list);
    };
    RunDialog(s, {});
}

} // namespace
