// The main window's desktop half: undo and redo restoring the document byte for byte, keys on
// the canvas, following the open file on disk, and the hooks the desktop frame calls.
#include <gtest/gtest.h>

#include <QTest>
#include <fstream>
#include <sstream>
#include <vector>

#include "items/vantel_item.h"
#include "platform/device/desktop.h"
#include "platform/gdi/gdi.h"
#include "platform/user/common_controls.h"
#include "platform/user/file_watch.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "ui/main_window_fixture.h"

namespace {

// The tests drive a live dialog through window messages, key clicks and the desktop hooks, then
// judge it by three things: the bytes a save would write, the number of history steps and the
// modified flag. For the disk tests OpenOutside opens a private copy, ChangeOutside rewrites it
// and AnswerBoxes keeps polling for message boxes while Settle or WaitFor runs the event loop. The
// poll and the texts it collects live in the fixture, so a test can stop the one and count the
// other.
class Desktop : public MainWindow {
protected:
    // SendMessageW returns only when the handler is done. A command that opens a modal dialog
    // therefore blocks here, and whatever answers the dialog has to be queued with guitest::Later
    // beforehand.
    static void Command(HWND window, int id)
    {
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    }
    // The press and release go straight to the widget behind window, not to whichever widget has
    // the focus. Tests where the focus matters set it themselves.
    static void Key(HWND window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(guitest::WidgetOf(window), key, modifiers);
    }
    static std::string Bytes(const fs::path& file)
    {
        // Binary mode keeps line ends as stored, which the byte comparisons rely on. A file that
        // cannot be opened gives an empty string rather than an error.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // What "Save" would write for the document shown, as bytes of a file.
    std::string Saved(CGarbwiseDialog& dialog)
    {
        // SaveSkin is called directly on a probe file, not through the Save command, so taking a
        // snapshot touches neither the open file nor the step marked as saved. The probe is
        // overwritten on the next call.
        EXPECT_EQ(SaveSkin(dir.DevicePath("probe.skin.ini").c_str(), dialog.GetSkin()), 1);
        return Bytes(dir / "probe.skin.ini");
    }
    // A point of the current item where a tap picks the part.
    static POINT PointOf(CGarbwiseDialog& dialog, int part, RECT r)
    {
        // Parts can overlap, so the corner of the rectangle may belong to another part. The scan
        // goes row by row and takes the first point that hits: for {10, 5, 12, 7} it tries (10,5),
        // (11,5), (10,6), (11,6), since right and bottom are exclusive.
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                if (dialog.HitTestPart(x, y) == part)
                    return POINT{x, y};
        // ADD_FAILURE marks the test failed but does not leave the function, so a point still has
        // to be returned.
        ADD_FAILURE() << "part " << part << " cannot be picked";
        return POINT{r.left, r.top};
    }
    // The bundled aqua skin copied outside the skins folder, opened through the frame's hook.
    fs::path OpenOutside(HWND window)
    {
        fs::create_directories(dir / "work");
        const fs::path file = dir / "work" / "mine.skin.ini";
        // Without copy options an existing target is an error, so this helper can run once per
        // test directory.
        fs::copy_file(dir / "skins" / "aqua.skin.ini", file);
        // The same file has two names here: the device path, which the hook and the label use, and
        // the host path, which is returned for the test's own file operations.
        const std::u16string path = dir.DevicePath("work") + u"\\mine.skin.ini";
        EXPECT_TRUE(device::CurrentEditorHooks().open(path).opened);
        EXPECT_EQ(Label(window), path);
        EXPECT_EQ(device::CurrentEditorHooks().skinPath(), path);
        return file;
    }
    // Writes the file as another program would: a changed copy of what it holds, replaced
    // through a rename as careful editors do.
    void ChangeOutside(const fs::path& file, const std::function<void(CVantelSkin*)>& change)
    {
        const std::u16string path = testsupport::ToDevicePath(file);
        // A second skin object is loaded from the file, so the change reaches the dialog only
        // through the disk. The file must hold a readable skin at this point, and the caller owns
        // the loaded object.
        CVantelSkin* other = LoadSkin(path.c_str());
        change(other);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(SaveSkin(path.c_str(), other), 1);
        delete other;
    }
    // Answers every message box that comes up over window with button, keeping their texts.
    void AnswerBoxes(HWND window, int button)
    {
        // The function returns at once and the poll runs from the event loop. It takes a
        // foreground window other than window for a message box, so an ordinary dialog must not be
        // left open while it runs.
        answering = [this, window, button] {
            HWND top = GetForegroundWindow();
            if (top && top != window)
                boxes.push_back(AnswerBox(button));
            // The poll queues itself again only while answering is set. After a test clears it,
            // one turn that was already queued can still run, which a following Settle lets pass.
            if (answering)
                guitest::Later(answering, 20);
        };
        guitest::Later(answering, 20);
    }
    // Lets the watch's coalesced message and any box it brings arrive.
    static void Settle()
    {
        // The condition is never true, so WaitFor simply runs the event loop until its time is up.
        // Six settle periods leave room for the delayed message and for what it sets off.
        guitest::WaitFor([] { return false; }, 6 * user::kFileWatchSettleMs);
    }

    // The poll started by AnswerBoxes; empty means it should stop.
    std::function<void()> answering;
    // Texts in order of arrival, so the size tells how often the user was asked. Only a test
    // clears it.
    std::vector<std::u16string> boxes;
};

TEST_F(Desktop, UndoAndRedoRestoreTheDocumentByteForByteAcrossADragADialogAndAMenuCommand)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        const device::EditorHooks& hooks = device::CurrentEditorHooks();
        EXPECT_FALSE(hooks.canUndo());
        EXPECT_FALSE(hooks.modified());
        // steps[i] is the document at history step i. Step 0 is the file as opened, so a fresh
        // history has size 1 and not 0.
        std::vector<std::string> steps{Saved(dialog)};

        // A drag of the bar, in several moves: one step.
        const POINT at = PointOf(dialog, 1, dialog.GetCurrentItem()->GetIndicatorRect());
        // The moves are measured from the button press: the last one puts the bar 7 right and 5
        // down in total. The paint in between makes the intermediate state visible without closing
        // the step.
        Stylus(window, WM_LBUTTONDOWN, at.x, at.y);
        Stylus(window, WM_MOUSEMOVE, at.x + 3, at.y + 2);
        Paint(window);
        Stylus(window, WM_MOUSEMOVE, at.x + 7, at.y + 5);
        Stylus(window, WM_LBUTTONUP, at.x + 7, at.y + 5);
        steps.push_back(Saved(dialog));
        EXPECT_EQ(dialog.HistorySize(), 2);

        // A dialog's OK: "Edit label".
        guitest::Later([] {
            // This runs inside the dialog's own message loop, while the command sent below is
            // still waiting for the dialog to end.
            HWND edit = GetForegroundWindow();
            SetDlgItemTextW(edit, 1002, u"Undone");
            Command(edit, IDOK);
        });
        Command(window, 111);
        EXPECT_EQ(std::u16string(dialog.GetCurrentItem()->GetStyle()->GetLabel()), u"Undone");
        steps.push_back(Saved(dialog));

        // A menu command: "Bold" on the value text, and "Apply to indicators".
        dialog.SelectPart(2);
        // The command acts on the selected part. Selecting it is not an edit, so it adds no step
        // to the count checked below.
        Command(window, 107);
        steps.push_back(Saved(dialog));
        Command(window, 108);
        steps.push_back(Saved(dialog));
        // Five is the opened file plus drag, label, bold and apply. The loops below index steps by
        // this count, so the test stops here if it is off.
        ASSERT_EQ(dialog.HistorySize(), 5);
        // Neighbouring snapshots must differ. Otherwise a command without effect would let the
        // undo and redo comparisons pass without proving anything.
        for (std::size_t i = 1; i < steps.size(); ++i)
            EXPECT_NE(steps[i], steps[i - 1]) << "step " << i << " changed nothing";
        EXPECT_TRUE(hooks.modified());

        // The history stands at step 4, so the first undo must give steps[3] and the fourth
        // steps[0].
        for (int i = 3; i >= 0; --i) {
            ASSERT_TRUE(hooks.canUndo());
            hooks.undo();
            EXPECT_EQ(Saved(dialog), steps[static_cast<std::size_t>(i)]) << "after undo to step " << i;
        }
        EXPECT_FALSE(hooks.canUndo());
        EXPECT_FALSE(hooks.modified()) << "back at the file as opened";
        for (std::size_t i = 1; i < steps.size(); ++i) {
            ASSERT_TRUE(hooks.canRedo());
            hooks.redo();
            EXPECT_EQ(Saved(dialog), steps[i]) << "after redo to step " << i;
        }
        EXPECT_FALSE(hooks.canRedo());

        // A save marks the step shown; undo leaves it modified again, redo comes back to it.
        guitest::Later([] { AnswerBox(IDYES); });
        // The save brings up a question, answered Yes by the call queued just before. The saved
        // mark now sits on step 4.
        Command(window, 100);
        EXPECT_FALSE(hooks.modified());
        hooks.undo();
        EXPECT_TRUE(hooks.modified());
        hooks.redo();
        EXPECT_FALSE(hooks.modified());

        // A change after an undo drops the steps that could be redone.
        hooks.undo();
        // Two undos go from step 4 to step 2. The next change becomes step 3 and replaces the old
        // steps 3 and 4, leaving steps 0 to 3, hence a size of 4. The saved step is among those
        // dropped, so the document counts as modified.
        hooks.undo();
        dialog.SelectPart(3);
        Command(window, 107);
        EXPECT_FALSE(hooks.canRedo());
        EXPECT_EQ(dialog.HistorySize(), 4);
        EXPECT_TRUE(hooks.modified());

        // Opening another skin starts a new history.
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        EXPECT_EQ(dialog.HistorySize(), 1);
        EXPECT_FALSE(hooks.canUndo());
    });
}

TEST_F(Desktop, ACheckboxIsAStepAndUndoKeepsTheItemAndThePart)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        dialog.SelectItem(4);
        dialog.SelectPart(1);
        Paint(window);
        const std::string before = Saved(dialog);
        const bool shown = dialog.GetCurrentItem()->GetStyle()->GetIndicatorVisible();
        LVITEMW item{};
        item.stateMask = LVIS_STATEIMAGEMASK;
        // State image 1 is an empty box and 2 a checked one, so a part that is shown gets 1 and is
        // switched off, and a hidden one gets 2. The message goes to row 1 of the list, the row of
        // the selected part.
        item.state = INDEXTOSTATEIMAGEMASK(shown ? 1 : 2);
        SendMessageW(GetDlgItem(window, 1006), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
        Paint(window);
        EXPECT_EQ(dialog.GetCurrentItem()->GetStyle()->GetIndicatorVisible(), !shown);
        EXPECT_EQ(dialog.HistorySize(), 2);
        ASSERT_TRUE(dialog.Undo());
        EXPECT_EQ(Saved(dialog), before);
        // A start index other than 0 is used so that an undo which fell back to the first item
        // would be noticed.
        EXPECT_EQ(dialog.GetCurrentIndex(), 4);
        EXPECT_EQ(dialog.CurrentPart(), 1);
        // The list must follow the document back too, not keep the state set by the message.
        EXPECT_EQ(dialog.IsPartChecked(1), shown);
    });
}

TEST_F(Desktop, ArrowKeysMoveAndResizeTheSelectedPartWithTheMinimumAndOneStepPerRun)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        ItemStyle* style = dialog.GetCurrentItem()->GetStyle();
        // A tap on the bar selects it and gives the canvas the keyboard.
        const POINT at = PointOf(dialog, 1, dialog.GetCurrentItem()->GetIndicatorRect());
        // Press and release at the same point select the part without moving it, so no history
        // step comes from the tap.
        Stylus(window, WM_LBUTTONDOWN, at.x, at.y);
        Stylus(window, WM_LBUTTONUP, at.x, at.y);
        ASSERT_EQ(dialog.CurrentPart(), 1);
        const RECT start = style->indicatorRect;
        const std::string opened = Saved(dialog);

        Key(window, Qt::Key_Right);
        Key(window, Qt::Key_Right, Qt::ShiftModifier);
        Key(window, Qt::Key_Up);
        Key(window, Qt::Key_Down, Qt::ShiftModifier);
        // A plain arrow moves by 1 and Shift makes it 10: right 1 + 10 = 11, and down -1 + 10 = 9.
        EXPECT_EQ(style->indicatorRect.left, start.left + 11);
        EXPECT_EQ(style->indicatorRect.top, start.top + 9);
        EXPECT_EQ(style->indicatorRect.right - style->indicatorRect.left, start.right - start.left);
        EXPECT_EQ(style->indicatorRect.bottom - style->indicatorRect.top, start.bottom - start.top);
        EXPECT_EQ(dialog.HistorySize(), 2) << "one run of moves, one step";
        const std::string moved = Saved(dialog);

        // Control resizes from the right and bottom edges, down to 10 x 3 and no further.
        Key(window, Qt::Key_Right, Qt::ControlModifier);
        // Control turns the arrows from moving to resizing, which also ends the run of moves and
        // starts a new step.
        EXPECT_EQ(style->indicatorRect.right - style->indicatorRect.left, start.right - start.left + 1);
        // The 40 rounds ask for 400 off the width and 40 off the height, so the later presses push
        // against the minimum.
        for (int i = 0; i < 40; ++i) {
            Key(window, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
            Key(window, Qt::Key_Up, Qt::ControlModifier);
        }
        EXPECT_EQ(style->indicatorRect.right - style->indicatorRect.left, 10);
        EXPECT_EQ(style->indicatorRect.bottom - style->indicatorRect.top, 3);
        EXPECT_EQ(style->indicatorRect.left, start.left + 11) << "the left and top edges stay";
        EXPECT_EQ(style->indicatorRect.top, start.top + 9);
        // A part at its minimum height must still be able to grow, here from 3 to 4.
        Key(window, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(style->indicatorRect.bottom - style->indicatorRect.top, 4);
        EXPECT_EQ(dialog.HistorySize(), 3) << "one run of resizes, one step";

        // Ctrl+Z on the canvas undoes a run at a time; Ctrl+Y and Ctrl+Shift+Z redo.
        Key(window, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Saved(dialog), moved);
        Key(window, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Saved(dialog), opened);
        Key(window, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Saved(dialog), moved);
        Key(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(dialog.HistoryIndex(), 2);

        // The icon moves by key and keeps its image's size.
        style = dialog.GetCurrentItem()->GetStyle();
        dialog.SelectPart(0);
        SetFocus(window);
        // Whether the icon is visible depends on the skin's data. The checks on the bar have
        // already run when the test is skipped here.
        if (!style->iconVisible)
            GTEST_SKIP() << "the icon is hidden in this skin";
        const RECT icon = dialog.GetCurrentItem()->GetIconRect();
        // Resize keys must leave the icon's rectangle untouched; only the plain arrow afterwards
        // moves it, by 1 to the left.
        Key(window, Qt::Key_Right, Qt::ControlModifier);
        Key(window, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        const RECT same = dialog.GetCurrentItem()->GetIconRect();
        EXPECT_TRUE(EqualRect(&icon, &same));
        Key(window, Qt::Key_Left);
        const RECT moved1 = dialog.GetCurrentItem()->GetIconRect();
        EXPECT_EQ(moved1.left, icon.left - 1);
        EXPECT_EQ(moved1.right - moved1.left, icon.right - icon.left);
    });
}

TEST_F(Desktop, PageKeysSwitchTheCurrentItemWithinTheList)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        SetFocus(window);
        // At the first item Page Up stays at 0 and does not wrap to the last.
        Key(window, Qt::Key_PageUp);
        EXPECT_EQ(dialog.GetCurrentIndex(), 0);
        Key(window, Qt::Key_PageDown);
        Key(window, Qt::Key_PageDown);
        EXPECT_EQ(dialog.GetCurrentIndex(), 2);
        EXPECT_EQ(SendDlgItemMessageW(window, 1003, CB_GETCURSEL, 0, 0), 2);
        // From index 2, six presses would reach 8; the index stops at the last item, 5.
        for (int i = 0; i < 6; ++i)
            Key(window, Qt::Key_PageDown);
        EXPECT_EQ(dialog.GetCurrentIndex(), 5);
        Key(window, Qt::Key_PageUp);
        EXPECT_EQ(dialog.GetCurrentIndex(), 4);
        EXPECT_EQ(dialog.HistorySize(), 1) << "switching items changes nothing";
    });
}

TEST_F(Desktop, KeysLeftOverByAFocusedControlDoNotMoveThePart)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        dialog.SelectPart(1);
        const RECT start = dialog.GetCurrentItem()->GetStyle()->indicatorRect;
        SetFocus(GetDlgItem(window, 1001));
        // The key goes to the control itself. If the control does not use it, it may travel up to
        // the parent window, which must not take it for a canvas key while another control has the
        // focus.
        QTest::keyClick(guitest::WidgetOf(GetDlgItem(window, 1001)), Qt::Key_Right);
        const RECT now = dialog.GetCurrentItem()->GetStyle()->indicatorRect;
        EXPECT_TRUE(EqualRect(&start, &now));
    });
}

TEST_F(Desktop, AChangeOutsideReloadsTheFileKeepingTheItemAndPartAndOwnSavesAreIgnored)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        const fs::path file = OpenOutside(window);
        dialog.SelectItem(3);
        dialog.SelectPart(2);
        Paint(window);
        // The document is unmodified, so no box is expected. The poll runs to record one if it
        // comes, which the empty check further down depends on.
        AnswerBoxes(window, IDOK);

        ChangeOutside(file, [](CVantelSkin* skin) { skin->GetBrightnessStyle()->textRect = RECT{1, 2, 61, 22}; });
        // The style is read anew at each check, since a reload may replace the whole document and
        // leave an older pointer dangling.
        ASSERT_TRUE(guitest::WaitFor([&] { return dialog.GetCurrentItem()->GetStyle()->textRect.right == 61; }));
        EXPECT_EQ(dialog.GetCurrentIndex(), 3);
        EXPECT_EQ(dialog.CurrentPart(), 2);
        EXPECT_FALSE(dialog.IsModified());
        EXPECT_EQ(dialog.HistorySize(), 2) << "the reload is a step that undo can take back";

        // The editor's own save comes back from the watch and is not taken for a change.
        answering = nullptr;
        Settle();
        EXPECT_TRUE(boxes.empty());
        dialog.SelectPart(1);
        SetFocus(window);
        Key(window, Qt::Key_Down);
        ASSERT_TRUE(dialog.IsModified());
        guitest::Later([] { AnswerBox(IDYES); });
        Command(window, 100);
        EXPECT_FALSE(dialog.IsModified());
        // Taken after the save, so a reload wrongly triggered by that save would show as one more
        // step.
        const int steps = dialog.HistorySize();
        AnswerBoxes(window, IDOK);
        Settle();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(dialog.HistorySize(), steps);
        EXPECT_FALSE(dialog.IsModified());
        answering = nullptr;
        Settle();
    });
}

TEST_F(Desktop, AChangeOutsideWithUnsavedEditsAsksAndKeepsThemOnNo)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        const fs::path file = OpenOutside(window);
        dialog.SelectPart(1);
        SetFocus(window);
        Key(window, Qt::Key_Right);
        ASSERT_TRUE(dialog.IsModified());
        const std::string edited = Saved(dialog);

        AnswerBoxes(window, IDNO);
        ChangeOutside(file, [](CVantelSkin* skin) { skin->GetBatteryStyle()->labelRect = RECT{0, 0, 99, 9}; });
        ASSERT_TRUE(guitest::WaitFor([&] { return !boxes.empty(); }));
        answering = nullptr;
        Settle();
        // Exactly one question: answering No must not make the watch ask again about the same
        // content.
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_NE(boxes[0].find(u"changed outside the editor"), std::u16string::npos);
        EXPECT_EQ(Saved(dialog), edited);
        EXPECT_TRUE(dialog.IsModified());

        // Undoing to the opened step does not make it saved: the file holds something else.
        dialog.Undo();
        EXPECT_TRUE(dialog.IsModified());
        // Brings the edit back, so the next outside change again meets the edited document.
        dialog.Redo();

        // The same question answered Yes takes the file.
        boxes.clear();
        AnswerBoxes(window, IDYES);
        ChangeOutside(file, [](CVantelSkin* skin) { skin->GetBatteryStyle()->labelRect = RECT{0, 0, 77, 9}; });
        ASSERT_TRUE(guitest::WaitFor([&] { return dialog.GetSkin()->GetBatteryStyle()->labelRect.right == 77; }));
        answering = nullptr;
        Settle();
        EXPECT_EQ(boxes.size(), 1U);
        EXPECT_FALSE(dialog.IsModified());
    });
}

TEST_F(Desktop, AChangeWhileADialogRunsWaitsForItsEnd)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        const fs::path file = OpenOutside(window);
        const CVantelSkin* before = dialog.GetSkin();
        // Starts as true so that the check after the command fails if the queued code never ran.
        bool replacedMeanwhile = true;
        guitest::Later([&] {
            HWND edit = GetForegroundWindow();
            ChangeOutside(file, [](CVantelSkin* skin) { skin->GetBatteryStyle()->labelRect = RECT{0, 0, 55, 9}; });
            // Runs the event loop while the dialog is still open, giving the watch's message the
            // chance to arrive at the moment it must be held back.
            Settle();
            // The dialog edits the document's style: it is not replaced under it.
            replacedMeanwhile = dialog.GetSkin() != before;
            EXPECT_FALSE(dialog.CanUndo());
            SetDlgItemTextW(edit, 1002, u"Mine");
            // The first poll comes 20 ms later and OK is sent before that, so the poll meets the
            // message box and not this dialog.
            AnswerBoxes(window, IDNO);
            Command(edit, IDOK);
        });
        Command(window, 111);
        answering = nullptr;
        Settle();
        EXPECT_FALSE(replacedMeanwhile);
        // The held-back change finds unsaved edits and asks. The answer No keeps the label just
        // entered and the document modified.
        ASSERT_EQ(boxes.size(), 1U) << "the change is taken up once the dialog has ended";
        EXPECT_EQ(std::u16string(dialog.GetCurrentItem()->GetStyle()->GetLabel()), u"Mine");
        EXPECT_TRUE(dialog.IsModified());
    });
}

TEST_F(Desktop, ARemovedOrUnreadableFileIsReportedOnceAndTheSkinStaysOpen)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        const fs::path file = OpenOutside(window);
        const std::string original = Bytes(file);
        const std::string shown = Saved(dialog);
        AnswerBoxes(window, IDOK);

        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the wait begins.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a skin at all\n";
        ASSERT_TRUE(guitest::WaitFor([&] { return boxes.size() == 1; }));
        EXPECT_NE(boxes[0].find(u"no longer reads as a skin"), std::u16string::npos);
        // Other broken content and then a removal both fall within the problem already reported,
        // so the count must stay at 1.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "still not a skin\n";
        Settle();
        fs::remove(file);
        Settle();
        EXPECT_EQ(boxes.size(), 1U) << "said once while the file stays broken";
        EXPECT_EQ(Saved(dialog), shown);
        EXPECT_TRUE(dialog.IsModified()) << "the file no longer holds the skin";

        // The file back as it was: nothing to ask, and the skin is saved again.
        std::ofstream(file, std::ios::binary) << original;
        // The bytes match the skin shown again, so the modified flag clears without a question.
        // This also ends the reported problem, which is why the removal below is announced as a
        // new one.
        ASSERT_TRUE(guitest::WaitFor([&] { return !dialog.IsModified(); }));
        EXPECT_EQ(boxes.size(), 1U);

        // Removing it now is a new problem, said once.
        fs::remove(file);
        ASSERT_TRUE(guitest::WaitFor([&] { return boxes.size() == 2; }));
        EXPECT_NE(boxes[1].find(u"was removed"), std::u16string::npos);
        answering = nullptr;
        Settle();
        EXPECT_NE(dialog.GetSkin(), nullptr);
        EXPECT_EQ(Saved(dialog), shown);
    });
}

// After a reported problem the watch keeps quiet, but an explicit Reload says it again while
// the file stays broken, and takes the file once it reads as a skin.
TEST_F(Desktop, AnExplicitReloadAfterAReportedProblem)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        const fs::path file = OpenOutside(window);
        AnswerBoxes(window, IDYES);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a skin at all\n";
        ASSERT_TRUE(guitest::WaitFor([&] { return boxes.size() == 1; }));
        // With the file unreadable the reload returns false and leaves the document alone. The
        // poll picks up the message as the second box.
        EXPECT_FALSE(dialog.ReloadSkin(true));
        ASSERT_TRUE(guitest::WaitFor([&] { return boxes.size() == 2; }));
        EXPECT_NE(boxes[1].find(u"no longer reads as a skin"), std::u16string::npos);

        // A skin in the file again, another than the one shown: the watch asks (the shown skin
        // is unsaved now) and Yes takes it; a Reload then finds nothing new.
        ChangeOutside(dir / "skins" / "aqua.skin.ini", [](CVantelSkin* skin) {
            skin->GetBatteryStyle()->labelRect = RECT{0, 0, 77, 9};
        });
        fs::copy_file(dir / "skins" / "aqua.skin.ini", file, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(guitest::WaitFor([&] { return dialog.GetSkin()->GetBatteryStyle()->labelRect.right == 77; }));
        EXPECT_FALSE(dialog.IsModified());
        // The box count before the explicit reload. With file and document equal, the reload must
        // succeed without adding to it.
        const std::size_t said = boxes.size();
        EXPECT_TRUE(dialog.ReloadSkin(true));
        EXPECT_EQ(boxes.size(), said);
        EXPECT_EQ(dialog.GetSkin()->GetBatteryStyle()->labelRect.right, 77);
    });
}

// A removed file that comes back with other content is taken up by the watch: it follows the
// name, not the removed file.
TEST_F(Desktop, AWatchedFileRemovedAndComingBackChangedIsTakenUp)
{
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        const fs::path file = OpenOutside(window);
        AnswerBoxes(window, IDYES);
        fs::remove(file);
        ASSERT_TRUE(guitest::WaitFor([&] { return boxes.size() == 1; }));
        EXPECT_NE(boxes[0].find(u"was removed"), std::u16string::npos);
        // The watched file is gone, so there is nothing for ChangeOutside to load there; the
        // bundled skin is changed and copied to the old name instead.
        ChangeOutside(dir / "skins" / "aqua.skin.ini", [](CVantelSkin* skin) {
            skin->GetBatteryStyle()->labelRect = RECT{0, 0, 66, 9};
        });
        fs::copy_file(dir / "skins" / "aqua.skin.ini", file);
        ASSERT_TRUE(guitest::WaitFor([&] { return dialog.GetSkin()->GetBatteryStyle()->labelRect.right == 66; }));
        EXPECT_FALSE(dialog.IsModified());
        EXPECT_NE(dialog.GetSkin(), nullptr);
    });
}

TEST_F(Desktop, TheHooksDrawTheCurrentItemAtTheOriginAndAreClearedWithTheWindow)
{
    Run([&](CGarbwiseDialog& dialog, HWND) {
        const device::EditorHooks& hooks = device::CurrentEditorHooks();
        // No skin has been opened yet, so the hook must report that nothing was drawn.
        EXPECT_FALSE(hooks.drawCurrentItem(nullptr));
        EXPECT_EQ(hooks.skinPath(), u"");
        // A failed open shows a message box, which has to be answered from the queue because the
        // call below waits for it.
        guitest::Later([] { AnswerBox(IDOK); });
        EXPECT_FALSE(hooks.open(u"\\no\\such\\file.skin.ini").opened);
        ASSERT_TRUE(Open(dialog, "skins\\aqua.skin.ini"));
        const RECT bounds = hooks.currentItemBounds();
        const RECT inWindow = dialog.GetCurrentItem()->GetBounds();
        const POINT origin = dialog.GetCurrentItem()->GetOrigin();
        // The hook's bounds are the window bounds shifted by the item's origin: a left edge at 45
        // with the origin at 40 gives 5.
        EXPECT_EQ(bounds.left, inWindow.left - origin.x);
        EXPECT_EQ(bounds.bottom, inWindow.bottom - origin.y);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, bounds.right + 1, bounds.bottom + 1);
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_TRUE(hooks.drawCurrentItem(dc));
        // A bitmap cannot be deleted while it is selected into a device context, so the old one is
        // put back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        // Drawing at (0,0) must not leave the item moved: its own origin in the window has to be
        // the same afterwards.
        const POINT after = dialog.GetCurrentItem()->GetOrigin();
        EXPECT_EQ(after.x, origin.x);
        EXPECT_EQ(after.y, origin.y);
    });
    // Checked after Run has ended and with the hooks fetched anew: an empty function tells the
    // frame that there is no editor window to call.
    EXPECT_FALSE(static_cast<bool>(device::CurrentEditorHooks().open));
}

} // namespace
