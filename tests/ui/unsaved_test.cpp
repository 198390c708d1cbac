// Unsaved changes in the main window: the question before the document is replaced or the
// editor ends on the desktop, the draft that follows the document, and its recovery at start.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/device/desktop.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "ui/drafts.h"
#include "ui/main_window_fixture.h"

namespace {

// A box as it came up: its caption and its text.
struct Box {
    std::u16string caption;
    std::u16string text;
};

class Unsaved : public MainWindow {
protected:
    static std::string Bytes(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The bundled aqua skin as work/mine.skin.ini.
    fs::path Mine()
    {
        fs::create_directories(dir / "work");
        const fs::path file = dir / "work" / "mine.skin.ini";
        fs::copy_file(dir / "skins" / "aqua.skin.ini", file, fs::copy_options::overwrite_existing);
        return file;
    }
    std::u16string MinePath() const { return dir.DevicePath("work") + u"\\mine.skin.ini"; }
    // One change of the document, as a key press on the canvas makes it.
    static void Change(HWND window) { SendMessageW(window, WM_KEYDOWN, VK_RIGHT, 0); }
    // Answers each box that comes up over window with the next button, keeping what it showed.
    void AnswerBoxes(HWND window, std::vector<int> buttons)
    {
        answers = std::move(buttons);
        if (answering)
            return;
        answering = [this, window] {
            HWND top = GetForegroundWindow();
            if (top && top != window && !answers.empty()) {
                Box box;
                WCHAR caption[200] = {0};
                GetWindowTextW(top, caption, 200);
                box.caption = caption;
                for (user::Window* child : user::WindowOf(top)->children)
                    if (child->className == u"STATIC")
                        box.text = child->Text();
                boxes.push_back(box);
                const int button = answers.front();
                answers.erase(answers.begin());
                SendMessageW(top, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), 0), 0);
            }
            if (!stopped)
                guitest::Later([this] { answering(); }, 20);
        };
        guitest::Later([this] { answering(); }, 20);
    }
    void TearDown() override
    {
        stopped = true;
        MainWindow::TearDown();
    }

    std::vector<int> answers;
    bool stopped = false;
    std::function<void()> answering;
    std::vector<Box> boxes;
};

// Without changes nothing is asked; with them, Yes saves, No lets them go (and their draft),
// Cancel keeps them and says why.
TEST_F(Unsaved, SettlingAsksOnlyOverUnsavedChangesAndEachAnswerDoesWhatItSays)
{
    struct Case {
        int button;
        bool goesOn;
        bool saved;
        bool modifiedAfter;
    };
    for (const Case c :
         {Case{IDYES, true, true, false}, Case{IDNO, true, false, true}, Case{IDCANCEL, false, false, true}}) {
        SCOPED_TRACE(c.button);
        boxes.clear();
        const fs::path file = Mine();
        const std::string before = Bytes(file);
        Run([&](CGarbwiseDialog& dialog, HWND window) {
            const device::EditorHooks& hooks = device::CurrentEditorHooks();
            ASSERT_TRUE(hooks.open(MinePath()).opened);
            EXPECT_EQ(hooks.settleChanges(), u"") << "asked without a change";
            EXPECT_TRUE(boxes.empty());

            Change(window);
            ASSERT_TRUE(dialog.IsModified());
            // The draft is written within a second of the change.
            ASSERT_TRUE(guitest::WaitFor([&] { return fs::exists(drafts::FileFor(MinePath())); }, 10000));
            AnswerBoxes(window, {c.button});
            const std::u16string why = hooks.settleChanges();
            EXPECT_EQ(why.empty(), c.goesOn) << testsupport::U8(why);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, u"Save changes to mine.skin.ini?");
            EXPECT_EQ(boxes[0].text, MinePath());
            EXPECT_EQ(Bytes(file) != before, c.saved);
            EXPECT_EQ(dialog.IsModified(), c.modifiedAfter);
            // The draft stays only while the changes may still be wanted.
            EXPECT_EQ(fs::exists(drafts::FileFor(MinePath())), c.button == IDCANCEL);
        });
    }
}

// The draft holds the document's text while it differs from its file, and goes once it no
// longer does (an undo back to the file, a save).
TEST_F(Unsaved, TheDraftFollowsTheDocument)
{
    Mine();
    Run([&](CGarbwiseDialog& dialog, HWND window) {
        const device::EditorHooks& hooks = device::CurrentEditorHooks();
        ASSERT_TRUE(hooks.open(MinePath()).opened);
        const std::string draft = drafts::FileFor(MinePath());
        EXPECT_EQ(draft.rfind((dir / "state" / "garbwise" / "drafts").string(), 0), 0u) << draft;
        Change(window);
        ASSERT_TRUE(guitest::WaitFor([&] { return fs::exists(draft); }, 10000));
        std::optional<drafts::Draft> read = drafts::Read(draft);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->skinPath, MinePath());
        EXPECT_EQ(read->text, SkinText(dialog.GetSkin()));

        hooks.undo();
        EXPECT_FALSE(dialog.IsModified());
        EXPECT_TRUE(guitest::WaitFor([&] { return !fs::exists(draft); }, 10000)) << "undone to the file, kept";

        hooks.redo();
        ASSERT_TRUE(guitest::WaitFor([&] { return fs::exists(draft); }, 10000));
        AnswerBoxes(window, {IDYES});
        EXPECT_EQ(hooks.settleChanges(), u"");
        EXPECT_FALSE(fs::exists(draft)) << "saved, kept";
    });
}

// A draft newer than its skin is offered at start: Yes opens the skin with the draft's text
// as unsaved changes (under its old path when the file is gone), No removes the draft.
TEST_F(Unsaved, ADraftIsOfferedAtStartAndRecoveredExactly)
{
    struct Case {
        const char* name;
        bool removeSkin;
        int button;
    };
    for (const Case c :
         {Case{"recovered", false, IDYES}, Case{"skin gone", true, IDYES}, Case{"declined", false, IDNO}}) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const fs::path file = Mine();
        std::unique_ptr<CVantelSkin> edited(LoadSkin(MinePath().c_str()));
        ASSERT_TRUE(edited);
        edited->GetBatteryStyle()->labelBold = !edited->GetBatteryStyle()->labelBold;
        const std::u16string text = SkinText(edited.get());
        ASSERT_TRUE(drafts::Write(MinePath(), text));
        // The skin as it was before the draft was written.
        fs::last_write_time(file, fs::last_write_time(file) - std::chrono::seconds(10));
        if (c.removeSkin)
            fs::remove(file);
        Run([&](CGarbwiseDialog& dialog, HWND window) {
            AnswerBoxes(window, {c.button});
            // The window shows (the message it posts itself at its start, here at once).
            SendMessageW(window, CGarbwiseDialog::kDesktopStartedMessage, 0, 0);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, u"Recover unsaved changes to mine.skin.ini?");
            EXPECT_EQ(boxes[0].text.find(u"no longer exists") != std::u16string::npos, c.removeSkin);
            if (c.button == IDNO) {
                EXPECT_EQ(dialog.GetSkin(), nullptr);
                EXPECT_FALSE(fs::exists(drafts::FileFor(MinePath())));
                return;
            }
            ASSERT_TRUE(guitest::WaitFor([&] { return dialog.GetSkin() != nullptr; }, 10000));
            EXPECT_EQ(std::u16string(dialog.GetSkinPath()), MinePath());
            EXPECT_TRUE(dialog.IsModified());
            EXPECT_EQ(SkinText(dialog.GetSkin()), text);
            // Saved, it writes the file the draft's document makes.
            AnswerBoxes(window, {IDYES});
            EXPECT_EQ(device::CurrentEditorHooks().settleChanges(), u"");
            const fs::path probe = dir / "probe.skin.ini";
            ASSERT_EQ(SaveSkin(testsupport::ToDevicePath(probe).c_str(), edited.get()), 1);
            EXPECT_EQ(Bytes(file), Bytes(probe));
        });
        drafts::Remove(MinePath());
    }
}

} // namespace
