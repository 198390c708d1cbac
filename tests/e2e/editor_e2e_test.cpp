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

using e2e::Bytes;
using e2e::kCancel;
using e2e::kNo;
using e2e::kOk;
using e2e::kYes;

using Edit = std::function<void(CVantelSkin&)>;

// A place as a failure shows it.
std::string Place(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

class Editing : public e2e::SkinsDesktop {
protected:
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
        // The menu opens just under the row.
        const QRect bounds = e2e::RectOf(*r);
        EXPECT_EQ(Place(e2e::RectOf(look.Menus().first().toObject()).topLeft()),
                  Place(QPoint(bounds.left(), bounds.top() + bounds.height() + 2)))
            << "the part menu of row " << row << " is not under the row";
        Key("Escape");
        WaitForMainWindow();
        return look.MenuHolding("Geometry");
    }
    void Ok() { SoftKey(1); }
    // A colour slider of the top dialog tapped, then End: the channel at 255.
    void SliderToTheEnd(int id)
    {
        TapRect(Screen().ControlRect(id));
        Key("End");
        WaitFor([id](const e2e::Look& l) { return l.Control(id) && l.Control(id)->value("position").toInt() == 255; },
                "slider " + std::to_string(id) + " at 255");
    }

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
    // Under the "Menu" button, at the window's left.
    const QRect window = e2e::RectOf(without.Json().value("windows").toArray().first().toObject());
    EXPECT_EQ(Place(e2e::RectOf(without.Menus().first().toObject()).topLeft()),
              Place(QPoint(window.left(), window.top() + without.ControlRect(1001).height() + 2)));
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
    // In name order, as a desktop file system lists the folder.
    EXPECT_EQ(skins.MenuHolding("aqua"), (Entries{"aqua", "classic", "dark"}));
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

// "Bold" and "Edit label" on the label, "Customize color" on the value text, "Tune zones" on the
// bar and "Geometry" typed for the label and the icon, each through its menu and dialog.
TEST_F(Editing, PartCommandsThroughTheirDialogs)
{
    StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));
    const auto skin = Bundled("aqua");
    ASSERT_NE(skin, nullptr);
    const ItemStyle& battery = *skin->GetBatteryStyle();

    ASSERT_TRUE(ChooseFromPartMenu(3, "Bold"));
    WaitForMainWindow();

    ASSERT_TRUE(ChooseFromPartMenu(3, "Edit label"));
    e2e::Look edit = WaitForTop("Edit");
    EXPECT_EQ(edit.Control(1002)->value("text").toString(), QString::fromStdU16String(battery.GetLabel()))
        << "the field does not start from the label";
    TypeInto(1002, "Juice");
    Keep(Screenshot(), "edit-label");
    Ok();
    WaitForMainWindow();

    ASSERT_TRUE(ChooseFromPartMenu(2, "Customize color"));
    const e2e::Look colors =
        WaitFor([](const e2e::Look& l) { return l.Top() == "Colors" && l.Control(1073); }, "the colour selector");
    EXPECT_EQ(colors.Control(1073)->value("position").toInt(), GetRValue(battery.textColor))
        << "the selector does not start from the value text's colour";
    SliderToTheEnd(1073);
    Keep(Screenshot(), "customize-color");
    Ok();
    WaitForMainWindow();

    ASSERT_TRUE(ChooseFromPartMenu(1, "Tune zones"));
    const e2e::Look zones =
        WaitFor([](const e2e::Look& l) { return l.Control(1031) && l.Control(1086); }, "Tune zones");
    EXPECT_EQ(zones.Control(1031)->value("text").toString(), QString::number(battery.GetRedLimit()));
    TypeInto(1031, "15");
    TypeInto(1037, "35");
    PressButton(1086);
    Keep(Screenshot(), "tune-zones");
    Ok();
    WaitForMainWindow();

    ASSERT_TRUE(ChooseFromPartMenu(3, "Geometry"));
    WaitForTop("Geometry");
    TypeInto(1014, "-3");
    TypeInto(1016, "7");
    TypeInto(1039, "60");
    TypeInto(1045, "12");
    Keep(Screenshot(), "geometry-label");
    PressButton(1);
    WaitForMainWindow();

    // On the icon the size is the picture's: its fields take no input.
    ASSERT_TRUE(ChooseFromPartMenu(0, "Geometry"));
    const e2e::Look icon = WaitForTop("Geometry");
    EXPECT_FALSE(icon.Control(1039)->value("enabled").toBool());
    EXPECT_FALSE(icon.Control(1045)->value("enabled").toBool());
    TypeInto(1014, "5");
    TypeInto(1016, "-2");
    PressButton(1);
    WaitForMainWindow();
    Keep(Screenshot(), "edited");

    Save();
    const std::string expected = Expected("aqua", [](CVantelSkin& s) {
        ItemStyle* b = s.GetBatteryStyle();
        b->labelBold = !b->labelBold;
        b->SetLabel(u"Juice");
        b->textColor = RGB(255, GetGValue(b->textColor), GetBValue(b->textColor));
        b->textColorSet = true;
        b->SetRedLimit(15);
        b->SetYellowLimit(35);
        b->SetAllZones(!b->GetAllZones());
        b->labelRect = RECT{-3, 7, 57, 19};
        b->SetIconPos(5, -2);
    });
    EXPECT_EQ(Bytes(SkinFile("aqua")), expected) << "the saved skin is not the bundled one with the edits";
}

// "Change icon" lists the skin's folder; the file tapped and confirmed is the item's icon, shown
// at once and saved by its name.
TEST_F(Editing, ChangeIconThroughTheExplorer)
{
    StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));
    const QImage before = Screenshot();
    ASSERT_TRUE(ChooseFromPartMenu(0, "Change icon"));
    const e2e::Look explorer = WaitFor(
        [](const e2e::Look& l) {
            const auto list = l.Control(1000);
            return list && !list->value("rows").toArray().isEmpty();
        },
        "the explorer's list");
    QRect card;
    for (const QJsonValue& row : explorer.Control(1000)->value("rows").toArray())
        if (row.toObject().value("text").toString().startsWith("aqua-card"))
            card = e2e::RectOf(row.toObject());
    Keep(Screenshot(), "explorer");
    ASSERT_FALSE(card.isEmpty()) << "aqua-card.png is not listed in the skin's folder";
    TapRect(card);
    WaitFor(
        [](const e2e::Look& l) {
            for (const QJsonValue& row : l.Control(1000) ? l.Control(1000)->value("rows").toArray() : QJsonArray())
                if (row.toObject().value("text").toString().startsWith("aqua-card"))
                    return row.toObject().value("selected").toBool();
            return false;
        },
        "aqua-card selected");
    Ok();
    WaitForMainWindow();
    const QImage after = Screenshot();
    Keep(after, "new-icon");
    // The icon at the item's origin changed, nothing right of it.
    const QPoint o = Origin();
    const auto skin = Bundled("aqua");
    int ix = 0, iy = 0;
    skin->GetBatteryStyle()->GetIconPos(&ix, &iy);
    const QRect iconArea(o.x() + ix, o.y() + iy, 32, 32);
    EXPECT_NE(e2e::Difference(after.copy(iconArea), before.copy(iconArea)), "") << "the icon did not change";

    Save();
    const std::string expected =
        Expected("aqua", [](CVantelSkin& s) { s.GetBatteryStyle()->SetIconFile(u"aqua-card.png"); });
    EXPECT_EQ(Bytes(SkinFile("aqua")), expected);
}

// The battery's geometry applied to the other indicators (not the brightness slider), and the
// shared label colour changed in "Edit colors": every item without a colour of its own takes it.
TEST_F(Editing, ApplyToIndicatorsAndEditColors)
{
    StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));
    const auto skin = Bundled("aqua");
    const ItemStyle& battery = *skin->GetBatteryStyle();
    std::vector<RECT> above{battery.textRect};
    if (battery.GetLabelVisible())
        above.push_back(battery.labelRect);
    const QPoint grip = Inside(battery.indicatorRect, above);
    Drag(grip, grip + QPoint(-3, 9));
    WaitFor([](const e2e::Look& l) { return l.Control(1006)->value("mark").toInt() == 1; }, "the bar picked");
    ASSERT_TRUE(ChooseFromMainMenu({"Apply to indicators"}));
    WaitForMainWindow();

    ASSERT_TRUE(ChooseFromMainMenu({"Edit colors"}));
    const e2e::Look colors =
        WaitFor([](const e2e::Look& l) { return l.Control(1018) && l.Control(1075); }, "Edit colors");
    EXPECT_EQ(colors.Control(1075)->value("position").toInt(), GetBValue(skin->sharedLabelColor))
        << "the sliders do not start on the shared label colour";
    SliderToTheEnd(1075);
    Keep(Screenshot(), "edit-colors");
    Ok();
    WaitForMainWindow();

    Save();
    const std::string expected = Expected("aqua", [](CVantelSkin& s) {
        ItemStyle* b = s.GetBatteryStyle();
        RECT& r = b->indicatorRect;
        r = RECT{r.left - 3, r.top + 9, r.right - 3, r.bottom + 9};
        int ix = 0, iy = 0;
        b->GetIconPos(&ix, &iy);
        for (ItemStyle* t : {s.GetMemoryStyle(), s.GetStoreStyle(), s.GetCardStyle(), s.GetStorageStyle()}) {
            t->SetIconPos(ix, iy);
            t->indicatorRect = b->indicatorRect;
            t->textRect = b->textRect;
            t->labelRect = b->labelRect;
        }
        s.sharedLabelColor = RGB(GetRValue(s.sharedLabelColor), GetGValue(s.sharedLabelColor), 255);
        for (ItemStyle* t : {s.GetBatteryStyle(), s.GetMemoryStyle(), s.GetStoreStyle(), s.GetStorageStyle(),
                             s.GetCardStyle(), s.GetBrightnessStyle()}) {
            if (!t->labelColorSet)
                t->labelColor = s.sharedLabelColor;
            if (!t->textColorSet)
                t->textColor = s.sharedStatusColor;
        }
    });
    EXPECT_EQ(Bytes(SkinFile("aqua")), expected);
}

// "Apply to brightness" with the battery current changes the brightness item alone; "Apply to
// indicators" with the brightness item current (picked from the item list) copies its geometry to
// the five others.
TEST_F(Editing, ApplyToBrightnessAndFromTheBrightnessItem)
{
    StartEditor();
    ASSERT_TRUE(OpenSkin("classic"));
    ASSERT_TRUE(ChooseFromMainMenu({"Apply to brightness"}));
    WaitForMainWindow();
    ASSERT_TRUE(ChooseFromMainMenu({"Save"}));
    WaitForTop("Save skin?");
    PressButton(kYes);
    WaitForMainWindow();
    const auto copy = [](ItemStyle* from, ItemStyle* to) {
        int x = 0, y = 0;
        from->GetIconPos(&x, &y);
        to->SetIconPos(x, y);
        to->indicatorRect = from->indicatorRect;
        to->textRect = from->textRect;
        to->labelRect = from->labelRect;
    };
    EXPECT_EQ(Bytes(SkinFile("classic")),
              Expected("classic", [&](CVantelSkin& s) { copy(s.GetBatteryStyle(), s.GetBrightnessStyle()); }))
        << "\"Apply to brightness\" from the battery";

    // The item list by the keyboard: from the part list back to the list, three down.
    SelectPartRow(0);
    Key("shift+Tab");
    for (int i = 0; i < 3; ++i)
        Key("Down");
    WaitFor([](const e2e::Look& l) { return l.Control(1003)->value("text").toString() == "Brightness"; }, "Brightness");
    const e2e::Look brightness = WaitForMainWindow();
    EXPECT_EQ(brightness.Control(1003)->value("selected").toInt(), 3);
    Keep(Screenshot(), "brightness-item");
    ASSERT_TRUE(ChooseFromPartMenu(1, "Geometry"));
    WaitForTop("Geometry");
    TypeInto(1014, "11");
    PressButton(1);
    WaitForMainWindow();
    ASSERT_TRUE(ChooseFromMainMenu({"Apply to indicators"}));
    WaitForMainWindow();
    ASSERT_TRUE(ChooseFromMainMenu({"Save"}));
    WaitForTop("Save skin?");
    PressButton(kYes);
    WaitForMainWindow();
    EXPECT_EQ(Bytes(SkinFile("classic")),
              Expected("classic",
                       [&](CVantelSkin& s) {
                           copy(s.GetBatteryStyle(), s.GetBrightnessStyle());
                           RECT& r = s.GetBrightnessStyle()->indicatorRect;
                           r = RECT{11, r.top, 11 + r.right - r.left, r.bottom};
                           for (ItemStyle* t : {s.GetBatteryStyle(), s.GetMemoryStyle(), s.GetStoreStyle(),
                                                s.GetCardStyle(), s.GetStorageStyle()})
                               copy(s.GetBrightnessStyle(), t);
                       }))
        << "\"Apply to indicators\" from the brightness item";
}

// "Save as..." proposes "newskin", writes the typed name beside the open skin after showing its
// path, and leaves the open file as it was; the new skin is under "Open" at once.
TEST_F(Editing, SaveAsWritesANewSkinBesideTheOpenOne)
{
    StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));
    ASSERT_TRUE(ChooseFromPartMenu(3, "Bold"));
    WaitForMainWindow();
    ASSERT_TRUE(ChooseFromMainMenu({"Save as..."}));
    const e2e::Look edit = WaitForTop("Edit");
    EXPECT_EQ(edit.Control(1002)->value("text").toString(), "newskin");
    TypeInto(1002, "mine");
    Ok();
    const e2e::Look box = WaitForTop("Save skin");
    EXPECT_TRUE(HasText(box, QString::fromStdU16String(testsupport::ToDevicePath(SkinFile("mine")))))
        << "the box does not show the new path";
    Keep(Screenshot(), "save-skin-box");
    PressButton(1);
    WaitForMainWindow();

    const std::string expected =
        Expected("aqua", [](CVantelSkin& s) { s.GetBatteryStyle()->labelBold = !s.GetBatteryStyle()->labelBold; });
    EXPECT_EQ(Bytes(SkinFile("mine")), expected);
    EXPECT_EQ(Bytes(SkinFile("aqua")), Pristine("aqua")) << "\"Save as...\" changed the open skin's file";
    EXPECT_TRUE(Screen().Control(1007)->value("text").toString().endsWith("aqua.skin.ini"));

    TapRect(Screen().ControlRect(1001));
    ASSERT_TRUE(ChooseMenuEntry("Open"));
    const e2e::Look skins = WaitFor([](const e2e::Look& l) { return l.MenuEntry("mine").has_value(); }, "mine listed");
    EXPECT_TRUE(skins.MenuEntry("mine").has_value());
    Key("Escape");
    Key("Escape");
}

// OK asks "Save skin?" and ends the editor after Yes (the file saved) and after No (the file as
// it was); cancel ends it at once without asking and without saving.
TEST_F(Editing, OkAsksAndClosesCancelClosesWithoutAsking)
{
    for (const int answer : {kYes, kNo, 0}) {
        SCOPED_TRACE(answer == kYes ? "OK, Yes" : answer == kNo ? "OK, No" : "cancel");
        fs::copy_file(Scratch() / "pristine" / "aqua.skin.ini", SkinFile("aqua"), fs::copy_options::overwrite_existing);
        e2e::Process& editor = StartEditor();
        ASSERT_TRUE(OpenSkin("aqua"));
        ASSERT_TRUE(ChooseFromPartMenu(2, "Bold"));
        WaitForMainWindow();
        if (answer != 0) {
            Ok();
            WaitForTop("Save skin?");
            Keep(Screenshot(), answer == kYes ? "prompt-yes" : "prompt-no");
            PressButton(answer);
        } else {
            SoftKey(2);
            // Until it ends, the editor shows nothing over its main window.
            while (!WaitForExit(editor, 0)) {
                const e2e::Look look = Screen(500);
                if (look.Valid()) {
                    EXPECT_NE(look.Top(), "Save skin?") << "cancel asked";
                }
            }
        }
        ASSERT_TRUE(WaitForExit(editor, 10000)) << "the editor did not end";
        EXPECT_EQ(editor.exitCode, 0);
        const std::string saved =
            Expected("aqua", [](CVantelSkin& s) { s.GetBatteryStyle()->textBold = !s.GetBatteryStyle()->textBold; });
        EXPECT_EQ(Bytes(SkinFile("aqua")), answer == kYes ? saved : Pristine("aqua"));
    }
}

// An installed editor (its folder holds the marker the package puts there) makes the user's
// skins folder at its start, before any menu is opened, with copies of the bundled skins; a
// skin opened from there is saved there, and the bundled file stays as it was.
TEST_F(Editing, InstalledEditorSeedsTheUsersSkinsAtStartAndSavesThere)
{
    std::ofstream(ModuleFolder() / "per-user-skins") << "installed\n";
    const fs::path user = Scratch() / "data" / "garbwise" / "skins";
    StartEditor();
    ASSERT_TRUE(fs::exists(user / "aqua.skin.ini")) << "the user's skins are not there at the start";
    EXPECT_EQ(Bytes(user / "aqua.skin.ini"), Pristine("aqua"));
    EXPECT_TRUE(fs::exists(user / "dark" / "carbon.skin.ini")) << "a bundled subfolder was not copied";

    ASSERT_TRUE(OpenSkin("aqua"));
    ASSERT_TRUE(ChooseFromPartMenu(2, "Bold"));
    WaitForMainWindow();
    ASSERT_TRUE(ChooseFromMainMenu({"Save"}));
    const e2e::Look box = WaitForTop("Save skin?");
    EXPECT_TRUE(HasText(box, QString::fromStdU16String(testsupport::ToDevicePath(user / "aqua.skin.ini"))))
        << "the skin opened from the catalogue is not the user's copy";
    PressButton(kYes);
    WaitForMainWindow();
    EXPECT_EQ(Bytes(user / "aqua.skin.ini"),
              Expected("aqua", [](CVantelSkin& s) { s.GetBatteryStyle()->textBold = !s.GetBatteryStyle()->textBold; }));
    EXPECT_EQ(Bytes(SkinFile("aqua")), Pristine("aqua")) << "the bundled skin changed";
}

} // namespace
