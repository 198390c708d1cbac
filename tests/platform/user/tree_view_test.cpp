// Tree views in a running dialog: every change of the caret notifies inside it.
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

class TreeView : public ControlTest {};

// Makes a square icon with one colour in every pixel. The value holds alpha in its top byte, so
// 0xFF00FF00 is opaque green. The caller must destroy the icon.
HICON SolidIcon(int size, std::uint32_t pixel)
{
    return gdi::MakeIcon(size, size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size, pixel));
}

// Finds the caret item first and then fetches that item's parameter. It returns -1 when there is
// no caret or the fetch fails, so items in these tests should not use -1 as their parameter.
LPARAM CaretParam(HWND tree)
{
    TVITEMW item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item.hItem || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return item.lParam;
}

TEST_F(TreeView, EverySelectionChangeNotifiesInsideIt)
{
    Session s;
    // Reads the caret from the tree while the notification is still being handled. When seen
    // equals the parameter in the notification, the caret had already moved before the dialog was
    // told.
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

        // The last two arguments are the image index and the item's parameter: Label shows image 1
        // and carries 11. The parameters 11, 12 and 21 identify the items in the notifications
        // below.
        HTREEITEM text = InsertTreeItem(tree, TVI_ROOT, u"Text", 0, 0);
        HTREEITEM label = InsertTreeItem(tree, text, u"Label", 1, 11);
        HTREEITEM value = InsertTreeItem(tree, text, u"Value", 1, 12);
        // Text is opened so that Label and Value are visible rows, which the arrow key and the tap
        // further down depend on. Indicator and Red zone stay closed for the collapsed-branch
        // check.
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(text));
        HTREEITEM indicator = InsertTreeItem(tree, TVI_ROOT, u"Indicator", 0, 0);
        HTREEITEM red = InsertTreeItem(tree, indicator, u"Red zone", 0, 0);
        InsertTreeItem(tree, red, u"Color 1", 1, 21);
        ASSERT_TRUE(text && label && value && indicator && red);
        // A filled tree still has no caret until something selects an item, so the first selection
        // below counts as a change.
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
        // The parameter comes from the notification and seen from asking the tree itself; both
        // must name Label.
        EXPECT_EQ(changes[0].param, 11);
        EXPECT_EQ(changes[0].seen, 11);
        EXPECT_EQ(changes[0].action, TVC_UNKNOWN);

        // The folder picture is drawn; image 1, which the list does not hold, shows nothing.
        auto* widget = static_cast<QTreeWidget*>(WidgetOf(dialog, 1018));
        const QImage textIcon = widget->topLevelItem(0)->icon(0).pixmap(size, size).toImage();
        const QImage labelIcon = widget->topLevelItem(0)->child(0)->icon(0).pixmap(size, size).toImage();
        // The icon was made at half the list's size, so the bottom right pixel is green only if
        // the picture was scaled up to fill the whole image.
        EXPECT_EQ(textIcon.pixel(size - 1, size - 1), 0xFF00FF00u);
        EXPECT_EQ(qAlpha(labelIcon.pixel(size / 2, size / 2)), 0);

        // The keys and the stylus move the caret with notifications that say so.
        s.heard.clear();
        widget->setFocus();
        // Label holds the caret, so one step down reaches Value, whose parameter is 12.
        QTest::keyClick(widget, Qt::Key_Down);
        changes = Only(s.heard, WM_NOTIFY, {TVN_SELCHANGEDW});
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].param, 12);
        EXPECT_EQ(changes[0].action, TVC_BYKEYBOARD);
        s.heard.clear();
        // The row's rectangle is in the viewport's coordinates, so the tap has to go to the
        // viewport and not to the tree widget around it.
        const QRect labelRow = widget->visualItemRect(widget->topLevelItem(0)->child(0));
        Tap(widget->viewport(), labelRow.center());
        changes = Only(s.heard, WM_NOTIFY, {TVN_SELCHANGEDW});
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].param, 11);
        EXPECT_EQ(changes[0].action, TVC_BYMOUSE);

        // Selecting an item inside a collapsed branch opens the branch.
        s.heard.clear();
        // The handle of "Color 1" was not kept when it was inserted, so it is fetched here as the
        // first child of the red branch.
        HTREEITEM color =
            reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(red)));
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(color));
        EXPECT_EQ(CaretParam(tree), 21);
        // The state mask asks for TVIS_EXPANDED alone, which is why the result can be compared for
        // equality without other state bits getting in the way.
        TVITEMW state{TVIF_STATE | TVIF_HANDLE, red, 0, TVIS_EXPANDED, nullptr, 0, 0, 0, 0, 0};
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&state));
        EXPECT_EQ(state.state, TVIS_EXPANDED);
        // Collapsing it moves the caret up to the branch, with a notification.
        SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(red));
        // The caret cannot stay on a row that is no longer shown, so it passes from "Color 1" to
        // the branch that hid it.
        EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), red);
        // Counted since the last clear: one change for selecting "Color 1" and one for the
        // collapse.
        EXPECT_EQ(Only(s.heard, WM_NOTIFY, {TVN_SELCHANGEDW}).size(), 2u);

        // The wheel scrolls a tree taller than its window.
        for (int i = 0; i < 20; ++i)
            InsertTreeItem(tree, TVI_ROOT, u"More", 0, 0);
        QApplication::processEvents(); // the tree lays its rows out at the next turn
        QWidget* view = widget->viewport();
        // An angle of -120 is one notch of the wheel towards the user, which scrolls down. The
        // pixel delta is left empty, so only the angle can cause the movement.
        QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const int before = widget->verticalScrollBar()->value();
        QApplication::sendEvent(view, &wheel);
        EXPECT_GT(widget->verticalScrollBar()->value(), before);

        // The tree still refers to the list at this point, and destroying it succeeds all the
        // same. The second call fails because the handle no longer names a list.
        EXPECT_TRUE(ImageList_Destroy(images));
        EXPECT_FALSE(ImageList_Destroy(images));
    };
    // The height of 80 dialog units is far too small for the twenty extra rows, so the wheel has
    // something to scroll.
    RunDialog(s, {{u"SysTreeView32", u"", 1018,
                   TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP |
                       WS_BORDER | WS_TABSTOP,
                   0, 3, 3, 130, 80}});
}

TEST_F(TreeView, TheConnectorLinesStayInsideTheFrameInBothProfiles)
{
    // The colour dialog's tree, with more rows than it shows: the lines of the cut row run on.
    const DWORD colorTree = TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER;
    // Both scales are tried because lines and row heights round differently in each. The scale is
    // set before the session so that the dialog is laid out with it.
    for (const int scale : {1, 2}) {
        gdi::SetScreenScale(scale);
        Session s;
        // Starts at -1 so that a body that did not run cannot pass for a clean result; the count
        // is set to 0 just before the pixels are examined.
        int outside = -1;
        s.body = [&](HWND dialog) {
            HWND tree = GetDlgItem(dialog, 1018);
            // Four opened branches with three leaves each make 16 rows, more than the 47 units of
            // height can show.
            for (const char16_t* name : {u"Text", u"Indicator", u"Background", u"Frame"}) {
                HTREEITEM branch = InsertTreeItem(tree, TVI_ROOT, name, 0, 0);
                for (const char16_t* leaf : {u"Label", u"Value", u"Shadow"})
                    InsertTreeItem(tree, branch, leaf, 0, 0);
                SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(branch));
            }
            // The window rectangle is in screen coordinates, so it can index the rendered screen
            // directly.
            RECT frame{};
            GetWindowRect(tree, &frame);
            const QImage screen = user::Screen::Get().Render();
            // Nothing else lies within 8 pixels around the tree: all of it is the dialog's white.
            outside = 0;
            for (int y = frame.top - 8; y < frame.bottom + 8; ++y) {
                for (int x = frame.left - 8; x < frame.right + 8; ++x) {
                    // The right and bottom edges of a rectangle are exclusive: the pixel at
                    // frame.right already counts as outside.
                    const bool inside = x >= frame.left && x < frame.right && y >= frame.top && y < frame.bottom;
                    if (!inside && screen.pixel(x, y) != qRgb(255, 255, 255))
                        ++outside;
                }
            }
        };
        // The tree's offset of 10 units keeps the 8-pixel ring within the dialog even at scale 1,
        // where it comes to 15 pixels across and 16 down.
        RunDialog(s, {{u"SysTreeView32", u"", 1018, colorTree, 0, 10, 10, 130, 47}});
        EXPECT_EQ(outside, 0) << "pixels drawn outside the tree at scale " << scale;
    }
    // The scale is shared by the whole process, so it is put back to 2 for the tests that run
    // afterwards.
    gdi::SetScreenScale(2);
}

} // namespace
