// Trackbars in a running dialog: real input sends the device's scroll codes.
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

class Trackbar : public ControlTest {};

TEST_F(Trackbar, RealInputSendsTheDevicesScrollCodes)
{
    Session s;
    // Asks the bar for its position while the dialog is hearing the scroll and keeps the answer in
    // seen. The checks below can then tell whether the bar had already moved when its parent was
    // told.
    s.onHeard = [](HWND dialog, Heard& h) {
        if (h.message == WM_HSCROLL)
            h.seen = SendMessageW(GetDlgItem(dialog, 1073), TBM_GETPOS, 0, 0);
    };
    s.body = [&](HWND dialog) {
        HWND bar = GetDlgItem(dialog, 1073);
        // The range is packed with the minimum in the low word and the maximum in the high word,
        // here 0 to 255.
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
        SendMessageW(bar, TBM_SETTICFREQ, 1, 0);
        // A page of 1 moves as far as a line, so in the key table only the scroll code tells the
        // two apart.
        SendMessageW(bar, TBM_SETPAGESIZE, 0, 1);
        SendMessageW(bar, TBM_SETPOS, TRUE, 128);
        EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 128);
        // A position beyond the range is held at its end: 999 becomes 255.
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
        // Each row starts where the one before it ended, so the order matters: 128 goes to 127 and
        // back three times, then Home gives 0 and End gives 255.
        const KeyCase keys[] = {
            {Qt::Key_Left, TB_LINEUP, 127},   {Qt::Key_Right, TB_LINEDOWN, 128}, {Qt::Key_Up, TB_LINEUP, 127},
            {Qt::Key_Down, TB_LINEDOWN, 128}, {Qt::Key_PageUp, TB_PAGEUP, 127},  {Qt::Key_PageDown, TB_PAGEDOWN, 128},
            {Qt::Key_Home, TB_TOP, 0},        {Qt::Key_End, TB_BOTTOM, 255},
        };
        for (const KeyCase& k : keys) {
            s.heard.clear();
            QTest::keyClick(widget, k.key);
            const auto scrolls = Only(s.heard, WM_HSCROLL);
            // One key click makes two messages, the move itself and then TB_ENDTRACK.
            ASSERT_EQ(scrolls.size(), 2u) << "key " << k.key;
            EXPECT_EQ(scrolls[0].code, k.code);
            EXPECT_EQ(scrolls[0].id, 1073);
            EXPECT_EQ(scrolls[0].seen, k.position); // the position is set before the parent hears
            EXPECT_EQ(scrolls[1].code, TB_ENDTRACK);
        }

        // Holding the stylus in the channel pages on, and is no tap-and-hold.
        SendMessageW(bar, TBM_SETPOS, TRUE, 0);
        s.heard.clear();
        // At position 0 the thumb rests at the left end, so a point three pixels from the right
        // edge lies in the channel beyond it.
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() - 3, widget->height() / 2));
        QTest::qWait(700);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() - 3, widget->height() / 2));
        // How many pages fit into the wait depends on timing, so only a lower bound is checked.
        // Two are enough to show that the hold repeats.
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
        // The channel starts half a thumb in, so at the minimum the thumb's centre stands exactly
        // on the channel's start.
        EXPECT_EQ(channel.left, (thumb.right - thumb.left) / 2);
        // The press lands on the thumb's centre, so it grabs the thumb and does not page.
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint((thumb.left + thumb.right) / 2, middle));
        QTest::mouseMove(widget, QPoint(widget->width() / 2, middle));
        // The last pixel of the bar is as far as the drag can go inside it and must give the full
        // 255.
        QTest::mouseMove(widget, QPoint(widget->width() - 1, middle));
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() - 1, middle));
        scrolls = Only(s.heard, WM_HSCROLL);
        ASSERT_EQ(scrolls.size(), 4u);
        EXPECT_EQ(scrolls[0].code, TB_THUMBTRACK);
        // Half way along a range of 0 to 255 is about 128; the bounds of 100 and 160 leave room
        // for rounding and for the width of the thumb.
        EXPECT_GT(scrolls[0].seen, 100);
        EXPECT_LT(scrolls[0].seen, 160);
        // While tracking, the message carries the position itself, and it must agree with what
        // TBM_GETPOS answers at that moment.
        EXPECT_EQ(scrolls[0].position, scrolls[0].seen);
        EXPECT_EQ(scrolls[1].code, TB_THUMBTRACK);
        EXPECT_EQ(scrolls[1].seen, 255);
        EXPECT_EQ(scrolls[2].code, TB_THUMBPOSITION);
        EXPECT_EQ(scrolls[2].position, 255);
        EXPECT_EQ(scrolls[3].code, TB_ENDTRACK);

        // Disabled, it takes no input.
        EnableWindow(bar, FALSE);
        s.heard.clear();
        // The bar stands at 255, so Home or a tap at the left end would move it if either were
        // accepted. That gives the unchanged 255 below its meaning.
        QTest::keyClick(widget, Qt::Key_Home);
        Tap(widget, QPoint(2, middle));
        EXPECT_TRUE(Only(s.heard, WM_HSCROLL).empty());
        EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 255);
    };
    // RunDialog comes last because the session needs its hooks set before the dialog runs. The id
    // 1073 in the template is the one that the hooks look up.
    RunDialog(s, {{u"msctls_trackbar32", u"", 1073, TBS_NOTICKS | WS_TABSTOP, 0, 34, 54, 81, 15}});
}

} // namespace
