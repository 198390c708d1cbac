// The Problems list as an author meets it: an edit in the Geometry dialog brings a finding, a
// click on the finding selects the part it names, and saving a skin that garbwise-render would
// refuse asks first, once for that state of the skin.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <string>

#include "e2e/editor_driver.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using e2e::Bytes;
using e2e::kCancel;
using e2e::kNo;
using e2e::kOk;
using e2e::kYes;

class Problems : public e2e::EditorDesktop {
protected:
    // The list's rows as the editor tells them, waited for until one names this part.
    // The window may still be settling (the states strip, the panel): a row's place counts once
    // two answers in a row give it.
    QJsonObject WaitForProblemOf(int kind, int part)
    {
        QJsonObject found;
        QJsonArray lastRect;
        WaitFor(
            [&](const e2e::Look&) {
                const std::string answer = Ask("problems");
                if (answer.rfind("ok ", 0) != 0)
                    return false;
                const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(answer.substr(3))).array();
                for (const QJsonValue& row : rows) {
                    const QJsonObject r = row.toObject();
                    if (r.value("kind").toInt() == kind && r.value("part").toInt() == part &&
                        r.value("rect").toArray().at(2).toInt() > 0) {
                        const bool settled = r.value("rect").toArray() == lastRect;
                        lastRect = r.value("rect").toArray();
                        found = r;
                        return settled;
                    }
                }
                return false;
            },
            "a problem of item " + std::to_string(kind) + " part " + std::to_string(part));
        return found;
    }

    void SaveFromTheMenu()
    {
        ASSERT_TRUE(ChooseFromMainMenu({"Save"}));
        WaitForTop("Save skin?");
        PressButton(kYes);
    }
};

TEST_F(Problems, AGeometryEditBringsAFindingWhoseClickSelectsThePart)
{
    StartEditor({"--zoom", "1"});
    ASSERT_TRUE(OpenSkin("aqua"));
    const std::vector<std::uint8_t> before = testsupport::ReadBytes(ModuleFolder() / "skins" / "aqua.skin.ini");
    EXPECT_EQ(Ask("problems"), "ok []");

    // The bar 9999 pixels wide: beyond the Today screen, and beyond what garbwise-render draws.
    ASSERT_TRUE(ChooseFromPartMenu(1, "Geometry"));
    WaitForTop("Geometry");
    TypeInto(1039, "9999");
    PressButton(1);
    WaitForMainWindow();
    SelectPartRow(3);
    WaitFor([](const e2e::Look& l) { return l.Row(1006, 3) && l.Row(1006, 3)->value("selected").toBool(); },
            "the label row selected");

    // The pointer goes to the row first, as a hand does; the frame may move when the pointer leaves
    // the screen (the status line changes), so the row is looked up again before the click.
    const auto middle = [](const QJsonObject& p) {
        const QJsonArray rect = p.value("rect").toArray();
        return std::vector<std::string>{std::to_string(rect.at(0).toInt() + rect.at(2).toInt() / 2),
                                        std::to_string(rect.at(1).toInt() + rect.at(3).toInt() / 2)};
    };
    std::vector<std::string> at = middle(WaitForProblemOf(0, 1));
    Xdotool({"mousemove", at[0], at[1]});
    const QJsonObject problem = WaitForProblemOf(0, 1);
    EXPECT_TRUE(problem.value("text").toString().contains("IndicatorRect"))
        << problem.value("text").toString().toStdString();
    at = middle(problem);
    Xdotool({"mousemove", at[0], at[1], "click", "1"});
    WaitFor([](const e2e::Look& l) { return l.Row(1006, 1) && l.Row(1006, 1)->value("selected").toBool(); },
            "the bar's row selected by the click on its problem at " + at[0] + "," + at[1] + " (" +
                QJsonDocument(problem).toJson(QJsonDocument::Compact).toStdString() + "; now " + Ask("problems") + ")");

    // Saving asks first; No keeps the file as it was.
    SaveFromTheMenu();
    const e2e::Look warning = WaitForTop("Save skin");
    PressButton(kNo);
    WaitForMainWindow();
    EXPECT_EQ(testsupport::ReadBytes(ModuleFolder() / "skins" / "aqua.skin.ini"), before);
    (void)warning;

    // The same state again: the warning was given, so this save writes.
    SaveFromTheMenu();
    WaitForMainWindow();
    EXPECT_NE(testsupport::ReadBytes(ModuleFolder() / "skins" / "aqua.skin.ini"), before);
}

} // namespace
