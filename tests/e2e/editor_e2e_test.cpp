// The editor as a user works it on an X desktop: every command through its menu, its dialog and
// the stylus on the magnified screen, checked by the files it saves, byte for byte against the
// same edits made here on the same bundled skin, and by its screenshots.
#include <QJsonArray>
#include <fstream>
#include <functional>
#include <memory>

#include "e2e/editor_driver.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"

namespace fs = std::filesystem;

namespace {

constexpr int kYes = 6;
constexpr int kNo = 7;

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Edit = std::function<void(CVantelSkin&)>;

class Editing : public e2e::EditorDesktop {
protected:
    void SetUp() override
    {
        EditorDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fs::copy(ModuleFolder() / "skins", Scratch() / "pristine", fs::copy_options::recursive);
    }

    fs::path SkinFile(const std::string& name) const { return ModuleFolder() / "skins" / (name + ".skin.ini"); }
    std::string Pristine(const std::string& name) const { return Bytes(Scratch() / "pristine" / (name + ".skin.ini")); }

    // The bundled skin with the edits made here, saved as the editor saves it.
    std::string Expected(const std::string& name, const Edit& edit)
    {
        const fs::path from = Scratch() / "pristine" / (name + ".skin.ini");
        std::unique_ptr<CVantelSkin> skin(LoadSkin(testsupport::ToDevicePath(from).c_str()));
        if (!skin) {
            ADD_FAILURE() << "the bundled " << name << " does not open here";
            return "";
        }
        edit(*skin);
        const fs::path to = Scratch() / ("expected-" + name + ".skin.ini");
        EXPECT_NE(SaveSkin(testsupport::ToDevicePath(to).c_str(), skin.get()), 0);
        return Bytes(to);
    }
    // The bundled skin as it stands (its styles), for the places of its parts.
    std::unique_ptr<CVantelSkin> Bundled(const std::string& name)
    {
        const fs::path from = Scratch() / "pristine" / (name + ".skin.ini");
        return std::unique_ptr<CVantelSkin>(LoadSkin(testsupport::ToDevicePath(from).c_str()));
    }

    // The current item's origin on the screen: just under the part list, as the canvas places it.
    QPoint Origin()
    {
        const QRect list = Screen().ControlRect(1006);
        return {list.x() + 3, list.y() + list.height() + 4};
    }
    // A device point inside part rectangle r (item coordinates) that no part above it covers.
    QPoint Inside(const RECT& r, const std::vector<RECT>& above)
    {
        const QPoint o = Origin();
        for (int y = r.top + 1; y < r.bottom - 1; ++y) {
            for (int x = r.left + 2; x < r.right - 2; ++x) {
                bool covered = false;
                for (const RECT& a : above)
                    covered = covered || (x >= a.left && x < a.right && y >= a.top && y < a.bottom);
                if (!covered)
                    return {o.x() + x, o.y() + y};
            }
        }
        ADD_FAILURE() << "no free point in the part";
        return o;
    }

    // "Menu", "Save", and Yes to "Save skin?"; waits until the main window is back.
    void Save()
    {
        ASSERT_TRUE(ChooseFromMainMenu({"Save"}));
        const e2e::Look box = WaitForTop("Save skin?");
        EXPECT_TRUE(HasText(box, QString::fromStdU16String(testsupport::ToDevicePath(SkinFile("aqua")))))
            << "the prompt does not show the skin's path";
        PressButton(kYes);
        WaitForMainWindow();
    }
    static bool HasText(const e2e::Look& look, const QString& text)
    {
        for (const QJsonValue& c :
             look.Json().value("windows").toArray().first().toObject().value("controls").toArray())
            if (c.toObject().value("text").toString() == text)
                return true;
        return false;
    }
    // The part menu's entries for a row, separators as "-"; the menu is closed again.
    std::vector<std::string> PartMenu(int row, bool* boldChecked = nullptr)
    {
        SelectPartRow(row);
        const auto r = Screen().Row(1006, row);
        if (!r)
            return {};
        RightTapRect(e2e::RectOf(*r).adjusted(e2e::RectOf(*r).width() / 2, 0, 0, 0));
        const e2e::Look look =
            WaitFor([](const e2e::Look& l) { return l.MenuEntry("Geometry").has_value(); }, "the part menu");
        if (boldChecked)
            *boldChecked = look.MenuEntry("Bold") && look.MenuEntry("Bold")->value("checked").toBool();
        Key("Escape");
        WaitForMainWindow();
        return look.MenuHolding("Geometry");
    }
    void Ok() { SoftKey(1); }

    e2e::Process* editor_ = nullptr;
};

using Entries = std::vector<std::string>;

// The main menu holds "Open" alone without a skin and the skin's commands once one is open; the
// part menu follows the part, with the check mark of "Bold" while it is bold.
TEST_F(Editing, MenusFollowTheSkinAndThePart)
{
    StartEditor();
    ASSERT_FALSE(HasFailure());
    const QImage empty = Screenshot();
    TapRect(Screen().ControlRect(1001));
    const e2e::Look without = WaitFor([](const e2e::Look& l) { return l.MenuShown(); }, "the main menu");
    EXPECT_EQ(without.MenuHolding("Open"), Entries{"Open"});
    const QImage shown = Screenshot();
    Keep(shown, "main-menu-without-a-skin");
    EXPECT_NE(e2e::Difference(shown, empty), "") << "the menu does not show on the screen";
    Key("Escape");
    WaitForMainWindow();

    ASSERT_TRUE(OpenSkin("aqua"));
    const e2e::Look open = Screen();
    EXPECT_EQ(open.Control(1003)->value("selected").toInt(), 0) << "the battery is not the current item";
    EXPECT_EQ(open.Control(1006)->value("mark").toInt(), 0) << "the icon is not the current part";
    Keep(Screenshot(), "aqua-open");
    TapRect(open.ControlRect(1001));
    const e2e::Look with = WaitFor([](const e2e::Look& l) { return l.MenuEntry("Save").has_value(); }, "the menu");
    EXPECT_EQ(with.MenuHolding("Open"), (Entries{"Open", "-", "Save", "Save as...", "-", "Edit colors", "-",
                                                 "Apply to indicators", "Apply to brightness"}));
    ASSERT_TRUE(ChooseMenuEntry("Open"));
    const e2e::Look skins = WaitFor([](const e2e::Look& l) { return l.MenuEntry("classic").has_value(); }, "Open");
    EXPECT_EQ(skins.MenuHolding("aqua"), (Entries{"classic", "aqua", "dark"}));
    Keep(Screenshot(), "open-submenu");
    Key("Escape");
    Key("Escape");
    WaitForMainWindow();

    EXPECT_EQ(PartMenu(0), (Entries{"Change icon", "-", "Geometry"}));
    EXPECT_EQ(PartMenu(1), (Entries{"Tune zones", "-", "Geometry"}));
    const bool startBold = Bundled("aqua")->GetBatteryStyle()->textBold;
    bool bold = !startBold;
    EXPECT_EQ(PartMenu(2, &bold), (Entries{"Bold", "-", "Geometry", "Customize color"}));
    EXPECT_EQ(bold, startBold);
    EXPECT_EQ(PartMenu(3), (Entries{"Bold", "-", "Geometry", "Customize color", "Edit label"}));
    ASSERT_TRUE(ChooseFromPartMenu(2, "Bold"));
    WaitForMainWindow();
    PartMenu(2, &bold);
    EXPECT_EQ(bold, !startBold) << "the check mark of \"Bold\" does not follow the choice";
    ASSERT_TRUE(ChooseFromPartMenu(2, "Bold"));
    WaitForMainWindow();
    PartMenu(2, &bold);
    EXPECT_EQ(bold, startBold) << "\"Bold\" twice is not back to the first weight";
}

// The bar dragged by the stylus and resized by its handle, the value text hidden by its
// checkbox: the saved file is the bundled skin with exactly these changes, and the editor
// started again on it shows the same screen.
TEST_F(Editing, DragResizeAndHideThenSaveAndReload)
{
    editor_ = &StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));
    const auto skin = Bundled("aqua");
    ASSERT_NE(skin, nullptr);
    const ItemStyle& battery = *skin->GetBatteryStyle();
    const RECT bar = battery.indicatorRect;
    std::vector<RECT> above{battery.textRect};
    if (battery.GetLabelVisible())
        above.push_back(battery.labelRect);
    const QPoint grip = Inside(bar, above);
    Drag(grip, grip + QPoint(7, 5));
    const e2e::Look moved =
        WaitFor([](const e2e::Look& l) { return l.Control(1006)->value("mark").toInt() == 1; }, "the bar picked");
    Keep(Screenshot(), "bar-moved");

    // The handle: 10 × 10 below and right of the moved bar.
    const QPoint o = Origin();
    const QPoint handle(o.x() + bar.right + 7 + 3, o.y() + bar.bottom + 5 + 3);
    Drag(handle, handle + QPoint(24, 4));
    WaitForMainWindow();
    Keep(Screenshot(), "bar-resized");

    // The value text's checkbox, at the row's left.
    const QRect row = e2e::RectOf(*Screen().Row(1006, 2));
    TapPoint({row.x() + 12, row.center().y()});
    WaitFor([](const e2e::Look& l) { return !l.Row(1006, 2)->value("checked").toBool(); }, "the value text unchecked");
    const QImage edited = Screenshot();
    Keep(edited, "text-hidden");

    Save();
    const std::string expected = Expected("aqua", [&](CVantelSkin& s) {
        RECT& r = s.GetBatteryStyle()->indicatorRect;
        r = RECT{r.left + 7, r.top + 5, r.right + 7 + 24, r.bottom + 5 + 4};
        s.GetBatteryStyle()->SetTextVisible(false);
    });
    EXPECT_EQ(Bytes(SkinFile("aqua")), expected) << "the saved skin is not the bundled one with the edits";

    // Closed (No to the prompt: it is saved), started again and opened, the skin shows what was
    // edited, with the same part selected.
    const int mark = Screen().Control(1006)->value("mark").toInt();
    e2e::Process& first = *editor_;
    Ok();
    WaitForTop("Save skin?");
    PressButton(kNo);
    ASSERT_TRUE(WaitForExit(first, 10000));
    EXPECT_EQ(first.exitCode, 0);
    StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));
    if (mark != 0)
        SelectPartRow(mark);
    const QImage reloaded = Screenshot();
    Keep(reloaded, "reloaded");
    EXPECT_EQ(e2e::Difference(reloaded, edited), "") << "the reopened skin does not look as it was edited";
}

} // namespace
