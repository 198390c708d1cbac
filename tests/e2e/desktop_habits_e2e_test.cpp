// The editor as a user of desktop editors tries it first, with real input on an X server:
// the device's popup submenus by tap, by hover and with the keyboard, with a window manager and
// without one; the Open menu in name order; File > Save and Save As... (and their keys) running
// the device's own commands; a double tap in the device explorer.
#include <QJsonArray>
#include <QRegularExpression>
#include <chrono>
#include <fstream>

#include "e2e/editor_driver.h"

namespace fs = std::filesystem;

namespace {

using e2e::Bytes;
using e2e::kCancel;
using e2e::kNo;
using e2e::kOk;
using e2e::kYes;

class Habits : public e2e::EditorDesktop {
protected:
    fs::path SkinFile(const std::string& name) const { return ModuleFolder() / "skins" / (name + ".skin.ini"); }

    // The X pointer onto a device point, without a button.
    void MoveTo(QPoint device)
    {
        const QPoint p = At(area_, device.x(), device.y());
        Xdotool({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
        pointer_ = device;
    }
    // The pointer travels to an entry's middle in steps, as a hand moves it, each step seen by
    // the editor before the next; the entry must be open and under the pointer at the end. A
    // submenu that closes on its own while the pointer is on its way fails here.
    void TravelTo(const QString& entry)
    {
        const QRect target = Entry(entry);
        const QPoint from = pointer_;
        const QPoint to = target.center();
        for (int i = 1; i <= 4; ++i) {
            MoveTo(from + (to - from) * i / 4);
            Screen();
        }
        WaitFor(
            [&](const e2e::Look& l) {
                const auto found = l.MenuEntry(entry);
                return found && found->value("active").toBool();
            },
            "the pointer on the open entry \"" + entry.toStdString() + "\"");
    }
    QRect Entry(const QString& text)
    {
        const e2e::Look look = WaitFor([&](const e2e::Look& l) { return l.MenuEntry(text).has_value(); },
                                       "the menu entry \"" + text.toStdString() + "\"");
        return look.MenuEntry(text) ? e2e::RectOf(*look.MenuEntry(text)) : QRect();
    }
    QPoint pointer_;
    // The pointer rests while the user reads the list: every look over this time still shows
    // the entry. (Qt's own submenus, placed by desktop coordinates that an embedded, magnified
    // menu does not have, closed themselves about half a second after a tap.)
    bool RestAndWatch(const QString& entry, int ms = 1500)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        int looks = 0;
        while (std::chrono::steady_clock::now() < end) {
            const e2e::Look look = Screen();
            ++looks;
            if (!look.MenuEntry(entry)) {
                ADD_FAILURE() << "\"" << entry.toStdString() << "\" closed on its own after " << looks << " looks";
                return false;
            }
        }
        return true;
    }
    void WaitForSkin(const QString& name)
    {
        WaitFor(
            [&](const e2e::Look& l) {
                const auto label = l.Control(1007);
                return l.WindowCount() == 1 && !l.MenuShown() && label &&
                       label->value("text").toString().endsWith(name + ".skin.ini");
            },
            "the skin \"" + name.toStdString() + "\" open");
    }
    // Waits for the desktop window's title, exactly.
    bool WaitForTitle(const std::string& title)
    {
        const std::string pattern = QRegularExpression::escape(QString::fromStdString(title)).toStdString();
        const e2e::RunResult run =
            RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + pattern + "$"}, 20000);
        return run.finished && run.exitCode == 0;
    }
};

// Each behaviour with a window manager (openbox: frames, focus, stacking) and on a bare server.
class Submenus : public Habits, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        Habits::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (GetParam() && !StartWindowManager())
            GTEST_SKIP() << "openbox is not installed";
        StartEditor();
    }
};

// A tap on "Open" opens the list of skins, a second tap on it leaves the list open, and a tap
// on a skin opens it.
TEST_P(Submenus, ATapOpensASubmenuAndASecondTapKeepsItOpen)
{
    TapRect(Screen().ControlRect(1001));
    const QRect open = Entry("Open");
    MoveTo(open.center());
    TapRect(open);
    Entry("classic");
    ASSERT_TRUE(RestAndWatch("classic"));
    TravelTo("classic");
    MoveTo(open.center());
    TapRect(open);
    Entry("classic");
    ASSERT_TRUE(RestAndWatch("classic"));
    TravelTo("classic");
    TapRect(Entry("classic"));
    WaitForSkin("classic");
}

// Resting on "Open" opens the list, resting on a folder opens its skins, and a tap chooses.
TEST_P(Submenus, HoverOpensSubmenusAndTheyStayOpenUntilAChoice)
{
    TapRect(Screen().ControlRect(1001));
    pointer_ = Screen().ControlRect(1001).center();
    TravelTo("Open");
    Entry("dark");
    ASSERT_TRUE(RestAndWatch("dark"));
    TravelTo("dark");
    TravelTo("carbon");
    TapRect(Entry("carbon"));
    WaitForSkin("carbon");
}

// Escape closes the innermost level, then the menu; a tap beside the menus closes them all.
TEST_P(Submenus, EscapeClosesOneLevelAndATapBesideClosesAll)
{
    TapRect(Screen().ControlRect(1001));
    TapRect(Entry("Open"));
    Entry("aqua");
    Key("Escape");
    WaitFor(
        [](const e2e::Look& l) {
            return l.Menus().size() == 1 && l.MenuEntry("Open").has_value() && !l.MenuEntry("aqua").has_value();
        },
        "the skins' list closed, the menu still open");
    Key("Escape");
    WaitForMainWindow();

    TapRect(Screen().ControlRect(1001));
    TapRect(Entry("Open"));
    Entry("aqua");
    TapRect(Screen().ControlRect(1006).adjusted(300, 100, 0, 0));
    const e2e::Look look = WaitForMainWindow();
    EXPECT_FALSE(look.Control(1007)->value("text").toString().endsWith(".skin.ini")) << "a skin was opened";
}

// Resting on another entry of the outer menu closes the list; a tap on that entry runs it.
TEST_P(Submenus, RestingOnAnotherEntryClosesTheListAndATapRunsIt)
{
    ASSERT_TRUE(OpenSkin("aqua"));
    TapRect(Screen().ControlRect(1001));
    TapRect(Entry("Open"));
    pointer_ = Entry("Open").center();
    Entry("classic");
    TravelTo("Save");
    WaitFor([](const e2e::Look& l) { return l.MenuEntry("Save") && !l.MenuEntry("classic"); }, "the list closed");
    TapRect(Entry("Save"));
    WaitForTop("Save skin?");
    PressButton(kNo);
    WaitForMainWindow();
}

// The keys: Down to "Open", Right opens its list at its first entry, Left closes it again,
// Return on an entry chooses it.
TEST_P(Submenus, KeysOpenSubmenusAndChoose)
{
    TapRect(Screen().ControlRect(1001));
    Entry("Open");
    Key("Down");
    WaitFor([](const e2e::Look& l) { return l.MenuEntry("Open") && l.MenuEntry("Open")->value("active").toBool(); },
            "\"Open\" under the keys");
    Key("Right");
    WaitFor([](const e2e::Look& l) { return l.MenuEntry("aqua") && l.MenuEntry("aqua")->value("active").toBool(); },
            "the list open at \"aqua\"");
    Key("Left");
    WaitFor([](const e2e::Look& l) { return l.Menus().size() == 1 && l.MenuEntry("Open"); }, "the list closed");
    Key("Return");
    Entry("aqua");
    Key("Down");
    WaitFor(
        [](const e2e::Look& l) { return l.MenuEntry("classic") && l.MenuEntry("classic")->value("active").toBool(); },
        "\"classic\" under the keys");
    Key("Return");
    WaitForSkin("classic");
}

INSTANTIATE_TEST_SUITE_P(Desktops, Submenus, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithAWindowManager" : "WithoutAWindowManager";
                         });

// The Open menu lists each folder in name order, without regard to case, whatever order the
// host's file system keeps; a folder's skins come in its own submenu in the same order.
TEST_F(Habits, TheOpenMenuListsSkinsInNameOrder)
{
    const std::string aqua = Bytes(SkinFile("aqua"));
    for (const char* name : {"skin40", "skin30", "skin10"})
        std::ofstream(SkinFile(name), std::ios::binary) << aqua;
    fs::create_directories(ModuleFolder() / "skins" / "Sets");
    for (const char* name : {"set3", "Set0", "set2", "set1"})
        std::ofstream(ModuleFolder() / "skins" / "Sets" / (std::string(name) + ".skin.ini"), std::ios::binary) << aqua;
    StartEditor();
    TapRect(Screen().ControlRect(1001));
    TapRect(Entry("Open"));
    Entry("skin40");
    EXPECT_EQ(Screen().MenuHolding("aqua"),
              (std::vector<std::string>{"aqua", "classic", "dark", "Sets", "skin10", "skin30", "skin40"}));
    TapRect(Entry("Sets"));
    Entry("set3");
    EXPECT_EQ(Screen().MenuHolding("set3"), (std::vector<std::string>{"Set0", "set1", "set2", "set3"}));
    TapRect(Entry("set2"));
    WaitForSkin("set2");
}

// Ctrl+S asks the device's "Save skin?" (No keeps the file and the unsaved mark), Ctrl+Shift+S
// runs "Save as..." with its refusal of a bad name, and File > Save from the desktop menu by its
// keys saves: the title shows the unsaved mark until then.
TEST_F(Habits, FileSaveAndSaveAsRunTheDevicesCommands)
{
    const std::string pristine = Bytes(SkinFile("aqua"));
    StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));
    ASSERT_TRUE(WaitForTitle("aqua.skin.ini - Vantel Garbwise"));
    ASSERT_TRUE(ChooseFromPartMenu(3, "Bold"));
    WaitForMainWindow();
    ASSERT_TRUE(WaitForTitle("aqua.skin.ini* - Vantel Garbwise"));

    Key("ctrl+s");
    WaitForTop("Save skin?");
    PressButton(kNo);
    WaitForMainWindow();
    EXPECT_EQ(Bytes(SkinFile("aqua")), pristine);
    EXPECT_TRUE(WaitForTitle("aqua.skin.ini* - Vantel Garbwise"));

    Key("ctrl+shift+s");
    WaitForTop("Edit");
    TypeInto(1002, "my/skin");
    SoftKey(1);
    const e2e::Look refused = WaitForTop("Save skin");
    bool said = false;
    for (const QJsonValue& c : refused.Json().value("windows").toArray().first().toObject().value("controls").toArray())
        said = said || c.toObject().value("text").toString() == "A skin name cannot hold \"/\".";
    EXPECT_TRUE(said) << "the refusal does not name the character";
    PressButton(1);
    WaitForTop("Edit");
    TypeInto(1002, "mine");
    SoftKey(1);
    WaitForTop("Save skin");
    PressButton(1);
    WaitForMainWindow();
    EXPECT_FALSE(fs::exists(ModuleFolder() / "skins" / "my"));
    ASSERT_TRUE(fs::exists(SkinFile("mine")));
    const std::string bold = Bytes(SkinFile("mine"));
    EXPECT_NE(bold, pristine);
    // The open skin is still aqua, still unsaved.
    EXPECT_TRUE(WaitForTitle("aqua.skin.ini* - Vantel Garbwise"));

    // Under an open device menu the desktop's Save does nothing but say so (the menu closes as
    // the desktop's box comes up); no prompt comes afterwards either.
    TapRect(Screen().ControlRect(1001));
    Entry("Save as...");
    Key("ctrl+s");
    ASSERT_TRUE(WaitForTitle("Vantel Garbwise")) << "no word that the menu is open";
    Key("Return");
    ASSERT_TRUE(WaitForTitle("aqua.skin.ini* - Vantel Garbwise"));
    // Without a window manager the keyboard stays with no window once the box is gone.
    Focus(FrameWindow());
    EXPECT_EQ(WaitForMainWindow().Top(), "Vantel Garbwise") << "the save prompt came under the menu";

    // The desktop's own menu: Alt+F opens File, S is Save's mnemonic.
    Key("alt+f");
    Key("s");
    WaitForTop("Save skin?");
    PressButton(kYes);
    WaitForMainWindow();
    EXPECT_TRUE(WaitForTitle("aqua.skin.ini - Vantel Garbwise"));
    EXPECT_EQ(Bytes(SkinFile("aqua")), bold);
}

// A double tap on ".." in the device explorer goes up one folder: the second tap lands on the
// parent's rows and opens nothing.
TEST_F(Habits, ADoubleTapInTheExplorerOpensOneLevel)
{
    StartEditor();
    TapRect(Screen().ControlRect(1001));
    TapRect(Entry("Open"));
    TapRect(Entry("dark"));
    TapRect(Entry("carbon"));
    WaitForSkin("carbon");
    ASSERT_TRUE(ChooseFromPartMenu(0, "Change icon"));
    const QString dark = QString::fromStdU16String(testsupport::ToDevicePath(ModuleFolder() / "skins" / "dark"));
    const QString skins = QString::fromStdU16String(testsupport::ToDevicePath(ModuleFolder() / "skins"));
    const e2e::Look explorer = WaitFor(
        [&](const e2e::Look& l) {
            return l.Control(1001) && l.Control(1001)->value("text").toString() == dark && l.Row(1000, 0) &&
                   l.Row(1000, 0)->value("text").toString() == "..";
        },
        "the explorer in the skin's folder");
    const QRect up = e2e::RectOf(*explorer.Row(1000, 0));
    const QPoint p = At(area_, up.center().x(), up.center().y());
    Xdotool(
        {"mousemove", std::to_string(p.x()), std::to_string(p.y()), "click", "--repeat", "2", "--delay", "60", "1"});
    // End comes after the taps: once it has moved the selection, the taps have been handled.
    Key("End");
    const e2e::Look after = WaitFor(
        [](const e2e::Look& l) {
            const auto list = l.Control(1000);
            const QJsonArray rows = list ? list->value("rows").toArray() : QJsonArray();
            return !rows.isEmpty() && rows.last().toObject().value("selected").toBool();
        },
        "the last row selected");
    EXPECT_EQ(after.Control(1001)->value("text").toString().toStdString(), skins.toStdString());
    SoftKey(2);
    WaitForMainWindow();
}

} // namespace
