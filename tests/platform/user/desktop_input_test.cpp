// What the window layer adds for the desktop: keys of a desktop keyboard as WM_KEYDOWN to the
// dialog that has the focus, with GetKeyState during the key, and a watch of a host file that
// posts a message when the file is written, replaced, removed or made again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/file_watch.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Checks keys and file watches inside a running dialog, whose procedure logs what it receives into
// vectors owned by the fixture. SetUp points the globals below at those vectors and TearDown
// clears them again, so the procedure tests each pointer before use. Run queues a test's body and
// then opens the dialog, so the body works inside the modal loop. One test sends Qt key events and
// compares the log; the other changes a file on disk and counts the messages that follow.
struct KeySeen {
    WPARAM key;
    LPARAM param;
    bool shift;
    bool control;
};
std::vector<KeySeen>* keysSeen = nullptr;
std::vector<WPARAM>* watchMessages = nullptr;
std::vector<UINT>* commandsSeen = nullptr;
constexpr UINT kWatchMessage = WM_APP + 1;

INT_PTR KeyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return FALSE; // the focus stays on the dialog itself
    case WM_KEYDOWN:
        // The modifiers are read while the message is being handled, because GetKeyState describes
        // the key state at that moment; a negative value means the key is down.
        if (keysSeen)
            keysSeen->push_back({wParam, lParam, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0});
        return TRUE;
    case WM_COMMAND:
        // Logged before the dialog may end, so a command that closes it still shows up in the
        // list.
        if (commandsSeen)
            commandsSeen->push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default:
        // wParam carries the id that WatchFile returned, which is what the watch test compares.
        if (message == kWatchMessage && watchMessages)
            watchMessages->push_back(wParam);
        return FALSE;
    }
}

// clang-format off
const ControlTemplate kControls[] = {
    {u"BUTTON", u"Go", 1003, BS_PUSHBUTTON | WS_TABSTOP, 0, 3, 40, 40, 14},
};
// clang-format on
const DialogTemplate kDialog = {WS_POPUP | WS_CAPTION, u"Keys", u"MS Shell Dlg", 8, 130, 58, kControls,
                                std::size(kControls)};

class DesktopInput : public guitest::WindowTest {
protected:
    void SetUp() override
    {
        guitest::WindowTest::SetUp();
        ASSERT_TRUE(guitest::Application());
        gdi::SetScreenScale(2);
        keysSeen = &keys;
        watchMessages = &watched;
        commandsSeen = &commands;
    }
    void TearDown() override
    {
        keysSeen = nullptr;
        watchMessages = nullptr;
        commandsSeen = nullptr;
        guitest::WindowTest::TearDown();
    }
    // Runs a dialog without owner, as the editor's main window runs, with body inside its loop.
    void Run(const std::function<void(HWND)>& body)
    {
        // Queued before the dialog opens, because the call below does not return until the dialog
        // has ended. A failed ASSERT in body leaves only body, so the dialog is still closed
        // afterwards.
        guitest::Later([&] {
            HWND dialog = GetForegroundWindow();
            body(dialog);
            // The body may have ended the dialog itself.
            if (IsWindow(dialog))
                EndDialog(dialog, IDCANCEL);
        });
        DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, KeyProc, 0);
    }
    static void Settle()
    {
        // The condition never holds, so this waits the full six settle periods, giving a surplus
        // message time to arrive.
        guitest::WaitFor([] { return false; }, 6 * user::kFileWatchSettleMs);
    }

    std::vector<KeySeen> keys;
    std::vector<WPARAM> watched;
    std::vector<UINT> commands;
};

TEST_F(DesktopInput, KeysReachTheFocusedDialogWithTheirCodesAndModifiers)
{
    Run([&](HWND dialog) {
        SetFocus(dialog);
        QWidget* widget = guitest::WidgetOf(dialog);
        struct Case {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            WPARAM code;
        };
        const Case cases[] = {
            {Qt::Key_Left, Qt::NoModifier, 0x25},
            {Qt::Key_Up, Qt::ShiftModifier, 0x26},
            {Qt::Key_Right, Qt::ControlModifier, 0x27},
            {Qt::Key_Down, Qt::NoModifier, 0x28},
            {Qt::Key_PageUp, Qt::NoModifier, 0x21},
            {Qt::Key_PageDown, Qt::NoModifier, 0x22},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 'Z'},
        };
        for (const Case& c : cases)
            QTest::keyClick(widget, c.key, c.modifiers);
        // Must hold before the loop, which uses the same index for both lists. It also shows that
        // key releases add no entry.
        ASSERT_EQ(keys.size(), std::size(cases));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // For example, Up with Shift must be logged as 0x26 with shift true and control false.
            EXPECT_EQ(keys[i].key, cases[i].code) << i;
            EXPECT_EQ(keys[i].shift, (cases[i].modifiers & Qt::ShiftModifier) != 0) << i;
            EXPECT_EQ(keys[i].control, (cases[i].modifiers & Qt::ControlModifier) != 0) << i;
            EXPECT_EQ(keys[i].param, 1) << "one press, not a repeat";
        }

        // A held key repeats with bit 30 set.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
        // Built by hand because its last argument marks an auto-repeat, where keyClick sends a
        // fresh press. sendEvent delivers at once, so the entry can be checked on the next line.
        QApplication::sendEvent(widget, &repeat);
        ASSERT_EQ(keys.size(), std::size(cases) + 1);
        // The low word is the repeat count, 1, and bit 30 says the key was already down: together
        // 0x40000001.
        EXPECT_EQ(keys.back().param, 1 | (LPARAM{1} << 30));

        // A key the focused button leaves over is not the dialog's; Enter is never a key of the
        // window (a dialog without owner takes it as nothing, one over another as OK).
        HWND button = GetDlgItem(dialog, 1003);
        SetFocus(button);
        // Eight entries by now: seven cases and the repeat.
        const std::size_t before = keys.size();
        QTest::keyClick(guitest::WidgetOf(button), Qt::Key_PageDown);
        EXPECT_EQ(keys.size(), before);
        SetFocus(dialog);
        QTest::keyClick(widget, Qt::Key_Return);
        EXPECT_EQ(keys.size(), before);
        // The list has been filling since the dialog opened, so this covers the whole test: Enter
        // produced no IDOK, which would also have closed the dialog.
        EXPECT_TRUE(commands.empty());
    });
}

TEST_F(DesktopInput, AWatchedFileTellsOfWritesReplacementsRemovalAndReturnOnceEach)
{
    testsupport::ScratchDir dir;
    const fs::path file = dir / "watched.skin.ini";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // watch begins.
    std::ofstream(file) << "one";
    Run([&](HWND dialog) {
        // The watch is given the device path, while the steps below change the same file through
        // its host path.
        const std::u16string path = dir.DevicePath("watched.skin.ini");
        const int id = user::WatchFile(dialog, path.c_str(), kWatchMessage);
        ASSERT_NE(id, 0);
        // A folder that does not exist gives 0 instead of an id.
        EXPECT_EQ(user::WatchFile(dialog, u"\\no\\such\\folder\\x.skin.ini", kWatchMessage), 0);

        struct Step {
            const char* what;
            std::function<void()> act;
        };
        // The order matters, as each step starts from the state the last one left: the file must
        // exist to be removed, and be gone to be made again.
        const Step steps[] = {
            {"written in place, in three writes",
             [&] {
                 // Each pass truncates, writes and closes the file, yet all three together must
                 // yield a single message.
                 for (const char* text : {"a", "ab", "abc"})
                     std::ofstream(file, std::ios::trunc) << text;
             }},
            {"replaced by a rename",
             [&] {
                 std::ofstream(dir / "new.tmp") << "replaced";
                 // The path now names a different file, so the next step shows that the watch
                 // follows the path and not the file it first saw.
                 fs::rename(dir / "new.tmp", file);
             }},
            {"written again after the rename", [&] { std::ofstream(file, std::ios::trunc) << "again"; }},
            {"removed", [&] { fs::remove(file); }},
            {"made again", [&] { std::ofstream(file) << "back"; }},
        };
        for (const Step& step : steps) {
            watched.clear();
            step.act();
            // Waits for the first message; the pause after it is what would let a second one in.
            EXPECT_TRUE(guitest::WaitFor([&] { return !watched.empty(); })) << step.what;
            Settle();
            // Comparing whole lists checks count and id together: two messages would give {id, id}
            // and fail.
            EXPECT_EQ(watched, std::vector<WPARAM>{static_cast<WPARAM>(id)}) << step.what << ": one message";
        }
        // Nothing arrives once the watch has ended.
        user::StopWatchingFile(id);
        // Emptied after the watch has ended, so that only messages from the write below could
        // count.
        watched.clear();
        std::ofstream(file, std::ios::trunc) << "after";
        Settle();
        EXPECT_TRUE(watched.empty());
    });
}

} // namespace
