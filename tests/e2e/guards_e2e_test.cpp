// What the editor reads and what it writes over, as a user meets it on an X desktop: skins as
// text editors write them, files that are no skin from every way in, saves onto files that
// exist, icons from another folder, and saves that fail.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <fstream>
#include <memory>

#include "e2e/editor_driver.h"
#include "platform/crt/wide.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"

namespace fs = std::filesystem;

namespace {

using e2e::Bytes;
using e2e::kCancel;
using e2e::kNo;
using e2e::kOk;
using e2e::kYes;

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every text of the top window (a message box's message among them), one per line.
QString TopTexts(const e2e::Look& look)
{
    QString texts;
    for (const QJsonValue& c : look.Json().value("windows").toArray().first().toObject().value("controls").toArray())
        texts += c.toObject().value("text").toString() + "\n";
    return texts;
}

// The text of the name field of "Save as...", "" when it is not on the screen.
QString FieldText(const e2e::Look& look)
{
    return look.Control(1002) ? look.Control(1002)->value("text").toString() : QString();
}

QString Device(const fs::path& path) { return QString::fromStdU16String(testsupport::ToDevicePath(path)); }

class Guards : public e2e::EditorDesktop {
protected:
    fs::path Skins() const { return ModuleFolder() / "skins"; }

    // Starts the editor on a path without waiting for the main window, which may be under a box.
    e2e::Process& StartOn(const fs::path& path)
    {
        e2e::Process& editor = Start({"--zoom", "2", "--no-panel", path.string()}, 30000);
        if (!HasFailure()) {
            area_ = Geometry();
            Focus(FrameWindow());
        }
        return editor;
    }
    // Waits for a message box (or any window over the main one) that shows this text.
    e2e::Look WaitForBox(const QString& text)
    {
        return WaitFor([&](const e2e::Look& l) { return TopTexts(l).contains(text); },
                       "a box saying \"" + text.toStdString() + "\"");
    }
    QString OpenLabel()
    {
        const e2e::Look look = Screen();
        return look.Control(1007) ? look.Control(1007)->value("text").toString() : QString();
    }
    // The bundled skin as the editor saves it, with an edit made here.
    std::string Saved(const std::string& name, void (*edit)(CVantelSkin&) = nullptr)
    {
        std::unique_ptr<CVantelSkin> skin(
            LoadSkin(testsupport::ToDevicePath(pristine_ / (name + ".skin.ini")).c_str()));
        if (!skin)
            return "the bundled skin does not open";
        if (edit)
            edit(*skin);
        const fs::path to = Scratch() / ("expected-" + name + ".skin.ini");
        EXPECT_EQ(SaveSkin(testsupport::ToDevicePath(to).c_str(), skin.get()), 1);
        return Bytes(to);
    }
    // "Menu", "Save", Yes to "Save skin?".
    void SaveAndAnswerYes()
    {
        ASSERT_TRUE(ChooseFromMainMenu({"Save"}));
        WaitForTop("Save skin?");
        PressButton(kYes);
    }
    void SetUp() override
    {
        EditorDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pristine_ = Scratch() / "pristine";
        fs::copy(Skins(), pristine_, fs::copy_options::recursive);
    }

    fs::path pristine_;
};

// A bundled skin as a text editor keeps it: UTF-8 without a mark, lines ended by LF alone.
std::string AsUtf8(const std::string& utf16)
{
    std::u16string units;
    for (std::size_t i = 2; i + 1 < utf16.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(utf16[i]) |
                                              static_cast<unsigned char>(utf16[i + 1]) << 8));
    std::string text = wide::ToUtf8(units);
    std::string lf;
    for (char c : text)
        if (c != '\r')
            lf += c;
    return lf;
}

// A UTF-8 skin named on the command line opens as the skin it holds, icons and all (it looks
// as the bundled one does), the status line says how it will be saved, and Save writes the
// device's UTF-16 form of it.
TEST_F(Guards, Utf8SkinOpensAsItsSkinAndSavesAsTheDevicesForm)
{
    const fs::path plain = Skins() / "plain.skin.ini";
    Write(plain, AsUtf8(Bytes(Skins() / "aqua.skin.ini")));
    StartOn(plain);
    ASSERT_FALSE(HasFailure());
    const e2e::Look open = WaitForMainWindow();
    EXPECT_TRUE(OpenLabel().endsWith("plain.skin.ini"));
    EXPECT_TRUE(open.Json().value("status").toString().contains("UTF-8 file: will be saved as UTF-16"))
        << open.Json().value("status").toString().toStdString();
    const QRect list = open.ControlRect(1006);
    const QImage utf8 = Screenshot();
    Keep(utf8, "utf8-skin");

    SaveAndAnswerYes();
    const e2e::Look saved = WaitForMainWindow();
    EXPECT_EQ(Bytes(plain), Saved("aqua"));
    EXPECT_FALSE(saved.Json().value("status").toString().contains("UTF-8")) << "the note outlived the save";

    ASSERT_TRUE(OpenSkin("aqua"));
    const QImage bundled = Screenshot();
    const QRect preview(0, list.bottom() + 1, utf8.width(), utf8.height() - list.bottom() - 1);
    EXPECT_EQ(e2e::Difference(utf8.copy(preview), bundled.copy(preview)), "")
        << "the UTF-8 skin does not look as the bundled one (its icons not found?)";
}

// A file that holds no skin, named at the first start or handed to a running editor, is refused
// with its path and reason and written nowhere; bytes of neither encoding are refused with the
// offset of the first bad one. The skin open before stays open.
TEST_F(Guards, ANonSkinIsRefusedFromTheDesktop)
{
    const fs::path notes = Scratch() / "notes.txt";
    Write(notes, "Buy milk\n");
    StartOn(notes);
    ASSERT_FALSE(HasFailure());
    const e2e::Look refused = WaitForBox(Device(notes) + " is not a skin");
    Keep(Screenshot(), "not-a-skin");
    Key("Return");
    WaitForMainWindow();
    EXPECT_FALSE(OpenLabel().contains("notes")) << "the refused file is open";
    TapRect(Screen().ControlRect(1001));
    EXPECT_EQ(WaitFor([](const e2e::Look& l) { return l.MenuShown(); }, "the menu").MenuHolding("Open"),
              std::vector<std::string>{"Open"})
        << "a skin is open after the refusal";
    Key("Escape");
    WaitForMainWindow();

    ASSERT_TRUE(OpenSkin("aqua"));
    const fs::path latin1 = Scratch() / "latin1.skin.ini";
    Write(latin1, "[general]\nName=Caf\xE9\n");
    for (const fs::path& path : {notes, latin1}) {
        SCOPED_TRACE(path.filename().string());
        e2e::Process& second = Launch({path.string()});
        WaitForBox(path == notes ? Device(notes) + " is not a skin"
                                 : Device(latin1) + ": neither UTF-16 nor UTF-8 text (the first bad byte "
                                                    "sequence starts at byte 18)");
        Key("Return");
        WaitForMainWindow();
        EXPECT_TRUE(OpenLabel().endsWith("aqua.skin.ini")) << "the open skin was replaced";
        EXPECT_TRUE(WaitForExit(second, 20000)) << "the second start did not end";
    }
    EXPECT_EQ(Bytes(notes), "Buy milk\n");
}

// A file that holds no skin, opened from the device's catalogue as defaults, is written over
// only after an explicit Yes: Enter answers No, on Save and on OK alike.
TEST_F(Guards, SavingOverANonSkinAsksWithNoAsTheDefault)
{
    const fs::path notes = Skins() / "notes.skin.ini";
    Write(notes, "Buy milk\n");
    e2e::Process& editor = StartEditor();
    ASSERT_TRUE(ChooseFromMainMenu({"Open", "notes"}));
    WaitForBox("holds no section of a skin");
    Key("Return");
    WaitForMainWindow();
    const QString question = Device(notes) + " is not a skin. Replace it with this skin?";

    SaveAndAnswerYes();
    WaitForBox(question);
    Keep(Screenshot(), "replace-a-non-skin");
    Key("Return");
    WaitForMainWindow();
    EXPECT_EQ(Bytes(notes), "Buy milk\n");

    SoftKey(kOk);
    WaitForTop("Save skin?");
    PressButton(kYes);
    WaitForBox(question);
    PressButton(kNo);
    WaitForMainWindow();
    EXPECT_FALSE(WaitForExit(editor, 0)) << "OK ended the editor although nothing was saved";
    EXPECT_EQ(Bytes(notes), "Buy milk\n");

    SaveAndAnswerYes();
    WaitForBox(question);
    PressButton(kYes);
    WaitForMainWindow();
    EXPECT_TRUE(HoldsSkinSections(testsupport::ToDevicePath(notes).c_str())) << "Yes did not write the skin";
}

// "Save as..." onto a skin that exists asks, No by default, and No returns to the name as typed;
// onto a file that is no skin it asks that instead; a new name keeps the device's box.
TEST_F(Guards, SaveAsOntoAnExistingFileAsksAndNoReturnsToTheName)
{
    StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));
    ASSERT_TRUE(ChooseFromPartMenu(3, "Bold"));
    WaitForMainWindow();
    const auto bold = [](CVantelSkin& s) { s.GetBatteryStyle()->labelBold = !s.GetBatteryStyle()->labelBold; };

    ASSERT_TRUE(ChooseFromMainMenu({"Save as..."}));
    WaitForTop("Edit");
    TypeInto(1002, "classic");
    SoftKey(kOk);
    WaitForBox(Device(Skins() / "classic.skin.ini") + " exists. Replace it?");
    Keep(Screenshot(), "save-as-exists");
    Key("Return");
    const e2e::Look again = WaitForTop("Edit");
    EXPECT_EQ(FieldText(again), "classic") << "the typed name was not kept";
    EXPECT_EQ(Bytes(Skins() / "classic.skin.ini"), Bytes(pristine_ / "classic.skin.ini"));
    TypeInto(1002, "fresh");
    SoftKey(kOk);
    WaitForTop("Save skin");
    PressButton(kOk);
    WaitForMainWindow();
    EXPECT_EQ(Bytes(Skins() / "fresh.skin.ini"), Saved("aqua", bold));

    ASSERT_TRUE(ChooseFromMainMenu({"Save as..."}));
    WaitForTop("Edit");
    TypeInto(1002, "classic");
    SoftKey(kOk);
    WaitForBox("exists. Replace it?");
    PressButton(kYes);
    WaitForMainWindow();
    EXPECT_EQ(Bytes(Skins() / "classic.skin.ini"), Saved("aqua", bold));

    const fs::path memo = Skins() / "memo.skin.ini";
    Write(memo, "memo\n");
    ASSERT_TRUE(ChooseFromMainMenu({"Save as..."}));
    WaitForTop("Edit");
    TypeInto(1002, "memo");
    SoftKey(kOk);
    WaitForBox(Device(memo) + " is not a skin. Replace it with this skin?");
    PressButton(kNo);
    EXPECT_EQ(FieldText(WaitForTop("Edit")), "memo");
    SoftKey(2);
    WaitForMainWindow();
    EXPECT_EQ(Bytes(memo), "memo\n");
}

// "Change icon" with a picture from another folder copies it into the skin's folder after a Yes
// and uses it; a different picture of a name that is there already replaces it only after a Yes.
TEST_F(Guards, ChangeIconCopiesAPictureFromAnotherFolder)
{
    fs::create_directories(Skins() / "pictures");
    fs::create_directories(Skins() / "more");
    fs::copy_file(Skins() / "aqua-card.png", Skins() / "pictures" / "star.png");
    fs::copy_file(Skins() / "aqua-memory.png", Skins() / "more" / "star.png");
    StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));

    const auto choose = [&](const QString& folder) {
        ASSERT_TRUE(ChooseFromPartMenu(0, "Change icon"));
        const auto row = [](const e2e::Look& l, const QString& text) -> QRect {
            for (const QJsonValue& r : l.Control(1000) ? l.Control(1000)->value("rows").toArray() : QJsonArray())
                if (r.toObject().value("text").toString().startsWith(text))
                    return e2e::RectOf(r.toObject());
            return {};
        };
        TapRect(row(WaitFor([&](const e2e::Look& l) { return !row(l, folder).isEmpty(); }, "the folder"), folder));
        TapRect(row(WaitFor([&](const e2e::Look& l) { return !row(l, "star").isEmpty() && row(l, "aqua").isEmpty(); },
                            "star.png listed"),
                    "star"));
        WaitFor(
            [](const e2e::Look& l) {
                for (const QJsonValue& r : l.Control(1000) ? l.Control(1000)->value("rows").toArray() : QJsonArray())
                    if (r.toObject().value("text").toString().startsWith("star"))
                        return r.toObject().value("selected").toBool();
                return false;
            },
            "star.png selected");
        SoftKey(kOk);
    };
    choose("pictures");
    WaitForBox("lies outside the skin's folder");
    Keep(Screenshot(), "copy-icon");
    PressButton(kYes);
    WaitForMainWindow();
    EXPECT_EQ(Bytes(Skins() / "star.png"), Bytes(Skins() / "pictures" / "star.png"));

    choose("more");
    WaitForBox("lies outside the skin's folder");
    PressButton(kYes);
    WaitForBox(Device(Skins() / "star.png") + " exists. Replace it?");
    Key("Return");
    WaitForMainWindow();
    EXPECT_EQ(Bytes(Skins() / "star.png"), Bytes(Skins() / "pictures" / "star.png")) << "replaced after No";

    SaveAndAnswerYes();
    WaitForMainWindow();
    EXPECT_EQ(Bytes(Skins() / "aqua.skin.ini"),
              Saved("aqua", [](CVantelSkin& s) { s.GetBatteryStyle()->SetIconFile(u"star.png"); }));
}

// A save that fails names its reason (a read-only file, a FIFO); one that succeeds removes the
// temporaries of saves whose process is gone, and leaves those of a running one.
TEST_F(Guards, SaveErrorsNameTheReasonAndStaleTemporariesGo)
{
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    const fs::path stale = Skins() / (".garbwise-" + std::to_string(gone) + "-0123456789abcdef.tmp");
    const fs::path live = Skins() / (".garbwise-" + std::to_string(getpid()) + "-fedcba9876543210.tmp");
    Write(stale, "half a skin");
    Write(live, "a save under way");

    StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));
    const fs::path aqua = Skins() / "aqua.skin.ini";
    chmod(aqua.c_str(), 0444);
    SaveAndAnswerYes();
    WaitForBox("Could not save skin: " + Device(aqua) + ": the file is read-only");
    Key("Return");
    WaitForMainWindow();
    chmod(aqua.c_str(), 0644);
    EXPECT_TRUE(fs::exists(stale));

    const fs::path pipe = Skins() / "pipe.skin.ini";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_TRUE(ChooseFromMainMenu({"Save as..."}));
    WaitForTop("Edit");
    TypeInto(1002, "pipe");
    SoftKey(kOk);
    WaitForBox("is not a skin. Replace it with this skin?");
    PressButton(kYes);
    WaitForBox("Could not save skin: " + Device(pipe) + ": not a regular file");
    Key("Return");
    WaitForMainWindow();
    EXPECT_TRUE(fs::is_fifo(pipe));

    SaveAndAnswerYes();
    WaitForMainWindow();
    EXPECT_EQ(Bytes(aqua), Saved("aqua"));
    EXPECT_FALSE(fs::exists(stale)) << "the temporary of a save whose process is gone stayed";
    EXPECT_TRUE(fs::exists(live)) << "the temporary of a running process was removed";
}

} // namespace
