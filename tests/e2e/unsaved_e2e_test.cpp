// Unsaved work on the desktop, with real input: a second start's hand-over and its exit status,
// Reload and Open Recent, the desktop's ways out, and a kill -9 followed by a start that
// recovers the changes byte for byte.
#include <signal.h>

#include <fstream>

#include "e2e/editor_driver.h"

namespace fs = std::filesystem;

namespace {

using e2e::Bytes;
using e2e::kCancel;
using e2e::kNo;
using e2e::kOk;
using e2e::kYes;

class Unsaved : public e2e::SkinsDesktop {
protected:
    // The open skin's label ends with this file name.
    bool Shows(const std::string& name)
    {
        const e2e::Look look = Screen();
        return look.Control(1007) &&
               look.Control(1007)->value("text").toString().endsWith(QString::fromStdString(name + ".skin.ini"));
    }
    // A change of the open skin: the text label of the battery item in bold.
    void Change()
    {
        ASSERT_TRUE(ChooseFromPartMenu(3, "Bold"));
        WaitForMainWindow();
    }
    // The frame's title, as the window manager shows it.
    std::string Title() { return Xdotool({"getwindowname", std::to_string(FrameWindow())}); }
    std::vector<fs::path> Drafts() const
    {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(StateFolder() / "garbwise" / "drafts", error))
            if (entry.path().extension() == ".draft")
                found.push_back(entry.path());
        return found;
    }
    bool WaitForDraft()
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (!Drafts().empty())
                return true;
            usleep(50 * 1000);
        }
        return false;
    }
};

// A second start with unsaved changes in the first: the first asks, the second waits as long
// as the user takes, then ends with 1 on Cancel (the skin and its changes stay) and with 0 once
// the skin was opened (after Yes, which saved; after No, which did not). Without changes it
// hands over at once.
TEST_F(Unsaved, AHandOverAsksAndTheSecondStartEndsWithTheOutcome)
{
    StartEditor({"--zoom", "2", "--no-panel", SkinFile("aqua").string()});
    ASSERT_TRUE(Shows("aqua"));
    Change();
    struct Step {
        int button;
        const char* handed; // the skin the second start names
        const char* shownAfter;
        int exitCode;
    };
    for (const Step step :
         {Step{kCancel, "classic", "aqua", 1}, Step{kYes, "classic", "classic", 0}, Step{kNo, "aqua", "aqua", 0}}) {
        SCOPED_TRACE(step.button);
        if (step.button == kNo)
            Change();
        e2e::Process& second = Launch({SkinFile(step.handed).string()});
        const std::string open = step.button == kNo ? "classic" : "aqua";
        WaitForTop(QString::fromStdString("Save changes to " + open + ".skin.ini?"));
        Keep(Screenshot(), "asked-" + std::to_string(step.button));
        EXPECT_FALSE(WaitForExit(second, 0)) << "the second start did not wait for the answer";
        PressButton(step.button);
        ASSERT_TRUE(WaitForExit(second, 15000)) << "the second start did not end after the answer";
        EXPECT_EQ(second.exitCode, step.exitCode) << second.Output();
        WaitForMainWindow();
        EXPECT_TRUE(Shows(step.shownAfter));
        if (step.button == kCancel) {
            EXPECT_NE(second.Output().find("cancelled"), std::string::npos) << second.Output();
            EXPECT_NE(Title().find("aqua.skin.ini*"), std::string::npos) << "the changes were lost";
        }
        if (step.button == kYes) {
            EXPECT_NE(Bytes(SkinFile("aqua")), Pristine("aqua")) << "Yes did not save";
        }
        if (step.button == kNo) {
            EXPECT_EQ(Bytes(SkinFile("classic")), Pristine("classic")) << "No saved";
        }
    }
    // Nothing unsaved: handed over without a question.
    const e2e::RunResult quiet = Run({SkinFile("classic").string()});
    EXPECT_TRUE(quiet.finished);
    EXPECT_EQ(quiet.exitCode, 0) << quiet.output;
    WaitForMainWindow();
    EXPECT_TRUE(Shows("classic"));
}

// Reload (F5) and Open Recent ask the same question; Cancel keeps the changes, No lets them go.
TEST_F(Unsaved, ReloadAndOpenRecentAskFirst)
{
    StartEditor({"--zoom", "2", "--no-panel", SkinFile("classic").string()});
    ASSERT_TRUE(Shows("classic"));
    const e2e::RunResult aqua = Run({SkinFile("aqua").string()});
    ASSERT_EQ(aqua.exitCode, 0) << aqua.output;
    WaitFor([this](const e2e::Look&) { return Shows("aqua"); }, "aqua open");
    Change();

    Focus(FrameWindow());
    Key("F5");
    WaitForTop("Save changes to aqua.skin.ini?");
    PressButton(kCancel);
    WaitForMainWindow();
    EXPECT_NE(Title().find("aqua.skin.ini*"), std::string::npos) << "Cancel lost the changes";
    Key("F5");
    WaitForTop("Save changes to aqua.skin.ini?");
    PressButton(kNo);
    WaitForMainWindow();
    WaitFor([this](const e2e::Look&) { return Title().find('*') == std::string::npos; }, "the file read again");
    EXPECT_EQ(Bytes(SkinFile("aqua")), Pristine("aqua"));

    // File > Open Recent > 2 (classic, opened before aqua).
    Change();
    Focus(FrameWindow());
    Key("alt+f");
    Key("r");
    Key("2");
    WaitForTop("Save changes to aqua.skin.ini?");
    PressButton(kYes);
    WaitForMainWindow();
    WaitFor([this](const e2e::Look&) { return Shows("classic"); }, "classic open");
    EXPECT_NE(Bytes(SkinFile("aqua")), Pristine("aqua")) << "Yes did not save";
}

// The desktop's ways out ask only over unsaved changes, with Cancel; a dialog open over the main
// window is cancelled first. (The device's Done keeps its own "Save skin?".)
TEST_F(Unsaved, TheDesktopsWaysOutAskOnlyOverUnsavedChanges)
{
    {
        SCOPED_TRACE("nothing unsaved, the close button");
        e2e::Process& editor = StartEditor({"--zoom", "2", "--no-panel", SkinFile("aqua").string()});
        RequestClose(FrameWindow());
        EXPECT_TRUE(WaitForExit(editor, 15000)) << "closing an editor with nothing unsaved did not end it";
        EXPECT_EQ(editor.exitCode, 0);
    }
    {
        SCOPED_TRACE("Ctrl+Q, Cancel; the close button, No");
        e2e::Process& editor = StartEditor({"--zoom", "2", "--no-panel", SkinFile("aqua").string()});
        Change();
        Focus(FrameWindow());
        Key("ctrl+q");
        WaitForTop("Save changes to aqua.skin.ini?");
        PressButton(kCancel);
        WaitForMainWindow();
        EXPECT_FALSE(WaitForExit(editor, 0)) << "Cancel ended the editor";
        RequestClose(FrameWindow());
        WaitForTop("Save changes to aqua.skin.ini?");
        PressButton(kNo);
        EXPECT_TRUE(WaitForExit(editor, 15000));
        EXPECT_EQ(editor.exitCode, 0);
        EXPECT_EQ(Bytes(SkinFile("aqua")), Pristine("aqua"));
        EXPECT_TRUE(Drafts().empty()) << "No left a draft behind";
    }
    {
        SCOPED_TRACE("a dialog open, the close button, Yes");
        e2e::Process& editor = StartEditor({"--zoom", "2", "--no-panel", SkinFile("aqua").string()});
        Change();
        ASSERT_TRUE(ChooseFromMainMenu({"Save as..."}));
        WaitForTop("Edit");
        RequestClose(FrameWindow());
        WaitForTop("Save changes to aqua.skin.ini?");
        PressButton(kYes);
        EXPECT_TRUE(WaitForExit(editor, 15000));
        EXPECT_EQ(editor.exitCode, 0);
        EXPECT_NE(Bytes(SkinFile("aqua")), Pristine("aqua")) << "Yes did not save";
        EXPECT_FALSE(fs::exists(SkinFile("newskin"))) << "the dialog was taken with OK";
    }
}

// Killed with unsaved changes (kill -9), the next start offers them back; recovered and saved,
// the file holds exactly what a save would have written before the kill.
TEST_F(Unsaved, AKillLosesNothing)
{
    e2e::Process& editor = StartEditor({"--zoom", "2", "--no-panel", SkinFile("aqua").string()});
    Change();
    // The document as it stands, through "Save as..." (which leaves the open skin unsaved).
    ASSERT_TRUE(ChooseFromMainMenu({"Save as..."}));
    WaitForTop("Edit");
    TypeInto(1002, "before-kill");
    SoftKey(1);
    WaitForTop("Save skin");
    PressButton(1);
    WaitForMainWindow();
    ASSERT_TRUE(WaitForDraft()) << "no draft was written";
    kill(editor.pid, SIGKILL);
    ASSERT_TRUE(WaitForExit(editor, 10000));
    EXPECT_EQ(Bytes(SkinFile("aqua")), Pristine("aqua"));

    // The question comes up over the main window at once, before its "Menu" can be used.
    e2e::Process& again = Start({"--zoom", "2", "--no-panel"}, 30000);
    area_ = Geometry();
    Focus(FrameWindow());
    WaitForTop("Recover unsaved changes to aqua.skin.ini?");
    Keep(Screenshot(), "recover");
    PressButton(kYes);
    WaitForMainWindow();
    EXPECT_TRUE(Shows("aqua"));
    EXPECT_NE(Title().find("aqua.skin.ini*"), std::string::npos) << "recovered changes are not shown unsaved";
    // Done, "Save skin?", Yes.
    SoftKey(1);
    WaitForTop("Save skin?");
    PressButton(kYes);
    ASSERT_TRUE(WaitForExit(again, 15000));
    EXPECT_EQ(Bytes(SkinFile("aqua")), Bytes(SkinFile("before-kill")));
    EXPECT_TRUE(Drafts().empty()) << "the save left the draft";
}

} // namespace

namespace {

class Starts : public e2e::Desktop {};

// Three starts at the same moment: one editor listens, the other two hand over to it and end
// with 0.
TEST_F(Starts, AtTheSameMomentGiveOneEditor)
{
    std::vector<e2e::Process*> started;
    for (int i = 0; i < 3; ++i)
        started.push_back(&Launch({"--zoom", "1", "--no-panel"}));
    int ended = 0;
    for (int look = 0; look < 300 && ended < 2; ++look) {
        ended = 0;
        for (e2e::Process* p : started)
            ended += WaitForExit(*p, 0) ? 1 : 0;
        if (ended < 2)
            usleep(100 * 1000);
    }
    ASSERT_EQ(ended, 2) << "not exactly one editor kept running";
    for (e2e::Process* p : started) {
        if (WaitForExit(*p, 0)) {
            EXPECT_EQ(p->exitCode, 0) << p->Output();
        } else {
            EXPECT_NE(WaitForWindow("Vantel Garbwise"), 0u);
            EXPECT_EQ(Ask("raise"), "ok");
        }
    }
}

} // namespace

namespace {

class Profile : public Unsaved {};

// View > Profile asks with Cancel; OK restarts on the other screen with the same skin, item,
// part and unsaved changes, at the largest zoom that fits.
TEST_F(Profile, ASwitchCarriesTheOpenSkinOver)
{
    e2e::Process& editor = StartEditor({"--zoom", "1", "--no-panel", SkinFile("aqua").string()});
    // The third item (Page Down on the canvas, twice), its text label in bold.
    const QRect list = Screen().ControlRect(1006);
    TapPoint(QPoint(list.right() - 4, list.bottom() + 150));
    Key("Next");
    Key("Next");
    WaitFor([](const e2e::Look& l) { return l.Control(1003) && l.Control(1003)->value("selected").toInt() == 2; },
            "the third item");
    Change();
    const int part = Screen().Control(1006)->value("mark").toInt();

    for (const int button : {kCancel, 1}) {
        SCOPED_TRACE(button);
        Focus(FrameWindow());
        // Profile is the View menu's first entry ("p" is the panel's mnemonic too).
        Key("alt+v");
        Key("Right");
        Key("q");
        WaitForTop("Switch to QVGA 240 x 320?");
        PressButton(button);
    }
    // The same process runs the restarted editor.
    // "ok X Y WIDTH HEIGHT ZOOM SCALE": the screen 240 device pixels wide.
    const auto qvga = [](const std::string& answer) {
        int x, y, w, h, zoom, scale;
        return std::sscanf(answer.c_str(), "ok %d %d %d %d %d %d", &x, &y, &w, &h, &zoom, &scale) == 6 && scale > 0 &&
               w / scale == 240;
    };
    std::string geometry;
    for (int attempt = 0; attempt < 300 && !qvga(geometry = Ask("geometry", 500)); ++attempt)
        usleep(100 * 1000);
    ASSERT_FALSE(WaitForExit(editor, 0)) << editor.Output();
    area_ = Geometry();
    EXPECT_EQ(area_.rect.width() / area_.scale, 240) << geometry;
    EXPECT_EQ(area_.zoom, 3) << "not the largest zoom that fits";
    const e2e::Look look = WaitFor(
        [](const e2e::Look& l) {
            return l.Control(1007) && l.Control(1007)->value("text").toString().endsWith("aqua.skin.ini");
        },
        "aqua open again");
    EXPECT_EQ(look.Control(1003)->value("selected").toInt(), 2);
    EXPECT_EQ(look.Control(1006)->value("mark").toInt(), part);
    EXPECT_NE(Title().find("aqua.skin.ini*"), std::string::npos) << "the unsaved changes were not carried over";
    EXPECT_EQ(Bytes(SkinFile("aqua")), Pristine("aqua"));
}

} // namespace
