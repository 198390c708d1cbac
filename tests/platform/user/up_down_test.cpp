// Up-down controls in a running dialog: the buddy field, wrapping, refused steps, repeats.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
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

class UpDown : public ControlTest {};

// UDS_AUTOBUDDY pairs the control with the window created just before it, so in the templates
// below the edit must come directly ahead of its arrows.
const DWORD kZoneUpDown = UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;

TEST_F(UpDown, AttachesToTheFieldBeforeItAndWrapsAround)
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
        // The field was 25 units wide in the template. The arrows take their width out of the
        // field, so the pair still ends where the field alone used to.
        EXPECT_EQ(a.right, f.left + user::DialogUnitsToPixelsX(25));
        EXPECT_EQ(a.top, f.top);
        EXPECT_EQ(a.bottom, f.bottom);
        EXPECT_EQ(SendMessageW(arrows, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(field));

        // The upper limit is in the low word and the lower limit in the high word, the reverse of
        // a trackbar's TBM_SETRANGE. This range is 0 to 100.
        SendMessageW(arrows, UDM_SETRANGE, 0, MAKELPARAM(100, 0));
        SetDlgItemInt(dialog, 1031, 100, FALSE);
        QWidget* widget = WidgetOf(dialog, 1033);
        // The upper half of the control steps up and the lower half down, so a quarter and three
        // quarters of the height hit the middle of each arrow.
        const QPoint up(widget->width() / 2, widget->height() / 4);
        const QPoint down(widget->width() / 2, widget->height() * 3 / 4);
        // Up from 100 wraps to 0, down from 0 wraps back to 100, and the next step down is an
        // ordinary one to 99.
        Tap(widget, up);
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 0u);
        Tap(widget, down);
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 100u);
        Tap(widget, down);
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 99u);
        // The step asks first, then reports the position, then the release ends it.
        auto heard = Only(s.heard, WM_VSCROLL);
        // Three taps give two messages each, the position and the end, so entries 4 and 5 belong
        // to the last tap.
        ASSERT_EQ(heard.size(), 6u);
        EXPECT_EQ(heard[4].code, SB_THUMBPOSITION);
        EXPECT_EQ(heard[4].position, 99);
        EXPECT_EQ(heard[5].code, SB_ENDSCROLL);
        EXPECT_EQ(Only(s.heard, WM_NOTIFY, {UDN_DELTAPOS}).size(), 3u);

        // Holding an arrow keeps stepping, after a pause, one by one, each step reported.
        SetDlgItemInt(dialog, 1031, 10, FALSE);
        // The taps above have already left entries in the list, so the steps of the hold are
        // counted from here.
        const std::size_t before = Only(s.heard, WM_VSCROLL, {SB_THUMBPOSITION}).size();
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, up);
        // From 10 the field passes 11 and 12 to reach 13, which takes three steps. More may follow
        // before the release, so the size is checked as a minimum and only the first three values
        // are compared.
        EXPECT_TRUE(guitest::WaitFor([&] { return GetDlgItemInt(dialog, 1031, nullptr, FALSE) >= 13u; }));
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, up);
        const auto steps = Only(s.heard, WM_VSCROLL, {SB_THUMBPOSITION});
        ASSERT_GE(steps.size(), before + 3);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(steps[before + i].position, static_cast<int>(11 + i));
        EXPECT_TRUE(Only(s.heard, WM_CONTEXTMENU).empty()); // a held arrow is no tap-and-hold

        // The arrow keys in the field step it; a typed number is where the step starts.
        SetDlgItemInt(dialog, 1031, 42, FALSE);
        // The key goes to the edit and not to the arrows; UDS_ARROWKEYS makes the pair act on it.
        // The 42 was written straight into the field, so the step must read the text and not a
        // position remembered from before.
        QTest::keyClick(WidgetOf(dialog, 1031), Qt::Key_Up);
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 43u);
        QTest::keyClick(WidgetOf(dialog, 1031), Qt::Key_Down);
        QTest::keyClick(WidgetOf(dialog, 1031), Qt::Key_Down);
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 41u);
        // The low word holds the position. The high word of UDM_GETPOS reports an error, so it is
        // cut off here.
        EXPECT_EQ(LOWORD(SendMessageW(arrows, UDM_GETPOS, 0, 0)), 41);

        // Without UDS_WRAP the ends hold.
        HWND x = GetDlgItem(dialog, 1040);
        // The limits are 0 and 640, and this control lacks UDS_WRAP, so up from 640 must stay at
        // 640.
        SendMessageW(x, UDM_SETRANGE, 0, MAKELPARAM(640, 0));
        SetDlgItemInt(dialog, 1014, 640, TRUE);
        QWidget* xWidget = WidgetOf(dialog, 1040);
        Tap(xWidget, QPoint(xWidget->width() / 2, 2));
        EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, 1014, nullptr, TRUE)), 640);
        // A value already outside the range is pulled back to it by the step: down from -10 gives
        // 0, not -11. The field is read as signed so that a wrong negative result would show.
        SetDlgItemInt(dialog, 1014, static_cast<UINT>(-10), TRUE);
        Tap(xWidget, QPoint(xWidget->width() / 2, xWidget->height() - 2));
        EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, 1014, nullptr, TRUE)), 0);

        // A disabled field keeps its arrows working.
        EnableWindow(field, FALSE);
        SetDlgItemInt(dialog, 1031, 5, FALSE);
        // Disabling the field affects its own input only; the arrows still write the new number
        // into it.
        Tap(widget, up);
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 6u);
    };
    // The arrows' own coordinates in the template do not last, because attaching to the buddy
    // moves them beside it.
    RunDialog(s, {
                     {u"EDIT", u"", 1031, ES_NUMBER | WS_BORDER | WS_TABSTOP, 0, 68, 8, 25, 12},
                     {u"msctls_updown32", u"", 1033, kZoneUpDown, 0, 0, 140, 11, 12},
                     {u"EDIT", u"", 1014, ES_NUMBER | WS_BORDER | WS_TABSTOP, 0, 12, 40, 25, 14},
                     {u"msctls_updown32", u"", 1040, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS,
                      0, 0, 140, 11, 14},
                 });
}

TEST_F(UpDown, TheParentCanRefuseAStep)
{
    Session s;
    // A dialog procedure hands back a message's result through DWL_MSGRESULT, and its return value
    // says only that the message was handled. Both are needed here: the nonzero result is what
    // refuses the step.
    s.extra = [](HWND dialog, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
        // The message is tested first because lParam points to an NMHDR only for WM_NOTIFY.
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
        // An accepted step would have shown 8.
        EXPECT_EQ(GetDlgItemInt(dialog, 1031, nullptr, FALSE), 7u);
    };
    RunDialog(s, {
                     {u"EDIT", u"", 1031, ES_NUMBER | WS_BORDER, 0, 68, 8, 25, 12},
                     {u"msctls_updown32", u"", 1033, kZoneUpDown, 0, 0, 140, 11, 12},
                 });
}

} // namespace
