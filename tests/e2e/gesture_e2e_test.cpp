// The editor's context gestures and the colour tree with real input on an X desktop: the right
// button on a row of the part list, tap-and-hold on the preview, and the tree's lines at each
// zoom of the frame.
#include <QColor>
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "e2e/editor_driver.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"

namespace {

using Entries = std::vector<std::string>;

class Gestures : public e2e::EditorDesktop {
protected:
    // The current item's origin on the screen: just under the part list, as the canvas places it.
    QPoint Origin()
    {
        const QRect list = Screen().ControlRect(1006);
        return {list.x() + 3, list.y() + list.height() + 4};
    }
    // The middle of the aqua battery's bar, clear of the texts drawn over it.
    QPoint OnTheBar()
    {
        const auto skin = std::unique_ptr<CVantelSkin>(
            LoadSkin(testsupport::ToDevicePath(ModuleFolder() / "skins" / "aqua.skin.ini").c_str()));
        if (!skin) {
            ADD_FAILURE() << "the bundled aqua does not open here";
            return {};
        }
        const ItemStyle& battery = *skin->GetBatteryStyle();
        const RECT bar = battery.indicatorRect;
        std::vector<RECT> above{battery.textRect};
        if (battery.GetLabelVisible())
            above.push_back(battery.labelRect);
        const QPoint o = Origin();
        for (int y = bar.top + 1; y < bar.bottom - 1; ++y) {
            for (int x = bar.left + 2; x < bar.right - 2; ++x) {
                bool covered = false;
                for (const RECT& a : above)
                    covered = covered || (x >= a.left && x < a.right && y >= a.top && y < a.bottom);
                if (!covered)
                    return {o.x() + x, o.y() + y};
            }
        }
        ADD_FAILURE() << "no free point on the bar";
        return o;
    }
    std::vector<std::string> MoveArgs(QPoint device) const
    {
        const QPoint p = At(area_, device.x(), device.y());
        return {"mousemove", std::to_string(p.x()), std::to_string(p.y())};
    }
    static int Mark(const e2e::Look& look)
    {
        const auto list = look.Control(1006);
        return list ? list->value("mark").toInt() : -2;
    }
};

TEST_F(Gestures, TheRightButtonOnARowSelectsItAndShowsItsMenu)
{
    StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));
    ASSERT_EQ(Mark(Screen()), 0) << "the icon is not the current part";
    // The label's row, not selected: its own menu ("Edit label"), and the row becomes current.
    const auto row = Screen().Row(1006, 3);
    ASSERT_TRUE(row.has_value());
    const QRect r = e2e::RectOf(*row);
    RightTapRect(r.adjusted(r.width() / 2, 0, 0, 0));
    const e2e::Look look = WaitFor([](const e2e::Look& l) { return l.MenuEntry("Geometry").has_value(); }, "a menu");
    EXPECT_EQ(look.MenuHolding("Geometry"), (Entries{"Bold", "-", "Geometry", "Customize color", "Edit label"}));
    EXPECT_EQ(Mark(look), 3);
    Key("Escape");
    WaitForMainWindow();
    // Then the bar's row: the menu follows the pointer again.
    const QRect bar = e2e::RectOf(*Screen().Row(1006, 1));
    RightTapRect(bar.adjusted(bar.width() / 2, 0, 0, 0));
    const e2e::Look second =
        WaitFor([](const e2e::Look& l) { return l.MenuEntry("Tune zones").has_value(); }, "the bar's menu");
    EXPECT_EQ(Mark(second), 1);
    Key("Escape");
    WaitForMainWindow();
}

TEST_F(Gestures, AHoldOnThePreviewShowsThePartsMenuAndADragIsNoHold)
{
    StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));
    const QPoint grip = OnTheBar();
    ASSERT_FALSE(HasFailure());

    // Held still on the bar: the bar becomes the current part, and its menu opens once the
    // stylus lifts.
    Press(area_, grip.x(), grip.y());
    WaitFor([](const e2e::Look& l) { return Mark(l) == 1; }, "the bar picked by the press");
    Xdotool({"sleep", "1"}); // the hold: longer than half a second, still
    Release();
    const e2e::Look held =
        WaitFor([](const e2e::Look& l) { return l.MenuEntry("Tune zones").has_value(); }, "the bar's menu");
    EXPECT_EQ(held.MenuHolding("Geometry"), (Entries{"Tune zones", "-", "Geometry"}));
    EXPECT_EQ(Mark(held), 1);
    Keep(Screenshot(), "held-on-the-bar");
    Key("Escape");
    WaitForMainWindow();

    // A press that moves, then stays still longer than a hold, is a drag: no menu, the bar moved.
    const QImage unmoved = Screenshot();
    std::vector<std::string> args = MoveArgs(grip);
    args.insert(args.end(), {"mousedown", "1"});
    for (int i = 1; i <= 4; ++i) {
        const std::vector<std::string> step = MoveArgs(grip + QPoint(2 * i, i));
        args.insert(args.end(), step.begin(), step.end());
    }
    args.insert(args.end(), {"sleep", "1", "mouseup", "1"});
    Xdotool(args);
    const e2e::Look dragged = WaitForMainWindow();
    EXPECT_FALSE(dragged.MenuShown());
    EXPECT_NE(e2e::Difference(Screenshot(), unmoved), "") << "the drag did not move the bar";
}

TEST_F(Gestures, TheColourTreeDrawsInsideItsFrameAtEveryZoom)
{
    for (const char* zoom : {"1", "2", "3"}) {
        e2e::Process& editor = StartEditor({"--zoom", zoom, "--no-panel"});
        ASSERT_TRUE(OpenSkin("aqua"));
        ASSERT_TRUE(ChooseFromMainMenu({"Edit colors"}));
        const e2e::Look look =
            WaitFor([](const e2e::Look& l) { return l.Control(1018).has_value(); }, "the colour tree");
        const QRect tree = look.ControlRect(1018);
        const QImage shot = Screenshot();
        Keep(shot, std::string("colour-tree-zoom-") + zoom);
        // The band of 4 pixels around the frame holds nothing of the tree: the dialog's white.
        int outside = 0;
        for (int y = tree.top() - 4; y <= tree.bottom() + 4; ++y) {
            for (int x = tree.left() - 4; x <= tree.right() + 4; ++x) {
                if (!tree.contains(x, y) && shot.valid(x, y) && QColor(shot.pixel(x, y)) != QColor(Qt::white))
                    ++outside;
            }
        }
        EXPECT_EQ(outside, 0) << "pixels of the tree outside its frame at zoom " << zoom;
        // Done, then the main window's cancel, which ends the editor.
        TapRect(look.Done());
        WaitForMainWindow();
        SoftKey(2);
        if (!WaitForExit(editor, 3000)) {
            WaitForTop("Save skin?");
            PressButton(7); // No
            ASSERT_TRUE(WaitForExit(editor, 10000));
        }
    }
}

} // namespace
