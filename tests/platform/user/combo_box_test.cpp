// Drop-down combo boxes in a running dialog: quiet messages, notifying choices.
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

class ComboBox : public ControlTest {};

TEST_F(ComboBox, MessagesAreQuietAndTheUsersChoiceNotifies)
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

} // namespace
