// The editor driven through what its screen shows: the "windows" report, taps, drags, typing.
#include "e2e/editor_driver.h"

#include <QJsonDocument>
#include <chrono>
#include <filesystem>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

QString Q(const std::string& text) { return QString::fromStdString(text); }

} // namespace

// The "rect" array is x, y, width, height. A missing or differently sized one gives a null QRect,
// whose isEmpty() is true; TapRect and the wait in SoftKey take that as "not on the screen".
QRect RectOf(const QJsonObject& thing)
{
    const QJsonArray r = thing.value("rect").toArray();
    return r.size() == 4 ? QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) : QRect();
}

// Parses only an answer that starts with "ok ". After any other answer, or broken JSON, valid_
// stays false and json_ empty, so the queries below find nothing rather than fail.
Look::Look(const std::string& answer)
{
    if (answer.rfind("ok ", 0) != 0)
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(answer.substr(3)), &error);
    valid_ = error.error == QJsonParseError::NoError && document.isObject();
    if (valid_)
        json_ = document.object();
}

// An empty text means the first window of the report, which is the top one. With no match the
// result is an empty object, and values chained from it come out empty too.
QJsonObject Look::Window(const QString& text) const
{
    const QJsonArray windows = json_.value("windows").toArray();
    if (text.isEmpty())
        return windows.isEmpty() ? QJsonObject() : windows.first().toObject();
    for (const QJsonValue& w : windows) {
        if (w.toObject().value("text").toString() == text)
            return w.toObject();
    }
    return {};
}

QString Look::Top() const { return Window({}).value("text").toString(); }

QString Look::TopClass() const { return Window({}).value("class").toString(); }

int Look::WindowCount() const { return static_cast<int>(json_.value("windows").toArray().size()); }

std::optional<QJsonObject> Look::Control(int id, const QString& window) const
{
    for (const QJsonValue& c : Window(window).value("controls").toArray()) {
        if (c.toObject().value("id").toInt() == id)
            return c.toObject();
    }
    return std::nullopt;
}

QRect Look::ControlRect(int id, const QString& window) const
{
    const auto control = Control(id, window);
    return control ? RectOf(*control) : QRect();
}

std::optional<QJsonObject> Look::Row(int listId, int row) const
{
    const auto list = Control(listId);
    if (!list)
        return std::nullopt;
    const QJsonArray rows = list->value("rows").toArray();
    // Rows count from 0 in the order reported. The check has to come before the index, since
    // QJsonArray must not be read outside its range.
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    return rows[row].toObject();
}

QJsonArray Look::Menus() const { return json_.value("menus").toArray(); }

std::optional<QJsonObject> Look::MenuEntry(const QString& text) const
{
    const QJsonArray menus = Menus();
    // The innermost menu first: a submenu's entry may share its text with one outside.
    for (qsizetype m = menus.size() - 1; m >= 0; --m) {
        for (const QJsonValue& e : menus[m].toObject().value("entries").toArray()) {
            if (e.toObject().value("text").toString() == text)
                return e.toObject();
        }
    }
    return std::nullopt;
}

// Goes from the outermost menu inwards, the reverse of MenuEntry. A match only sets a flag,
// because the entries after it belong to the answer as well.
std::vector<std::string> Look::MenuHolding(const QString& text) const
{
    for (const QJsonValue& m : Menus()) {
        std::vector<std::string> texts;
        bool holds = false;
        for (const QJsonValue& e : m.toObject().value("entries").toArray()) {
            const QJsonObject entry = e.toObject();
            texts.push_back(entry.value("separator").toBool() ? "-" : entry.value("text").toString().toStdString());
            holds = holds || entry.value("text").toString() == text;
        }
        if (holds)
            return texts;
    }
    return {};
}

QRect Look::Key(int command) const
{
    for (const QJsonValue& k : json_.value("keys").toArray()) {
        if (k.toObject().value("command").toInt() == command)
            return RectOf(k.toObject());
    }
    return {};
}

QRect Look::Done() const
{
    const QJsonArray r = json_.value("done").toArray();
    return r.size() == 4 ? QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) : QRect();
}

Process& EditorDesktop::StartEditor(const std::vector<std::string>& args)
{
    Process& editor = Start(args, 30000);
    // A failure already recorded in the test ends the start here, before area_ is set and without
    // another long wait.
    if (HasFailure())
        return editor;
    // MoveTo places taps through area_, so it has to be set before the first one.
    area_ = Geometry();
    Focus(FrameWindow());
    WaitFor([](const Look& l) { return l.Control(1001).has_value(); }, "the main window's \"Menu\" button");
    return editor;
}

Look EditorDesktop::Screen(int timeoutMs) { return Look(Ask("windows", timeoutMs)); }

// Asks at least once, even with a timeout of 0. done() sees only valid looks, but must itself
// allow for a control that is not there yet. On a timeout the failure is not fatal and the last
// look is returned, so a caller that needs the result must test it again, as ChooseMenuEntry and
// OpenSkin do.
Look EditorDesktop::WaitFor(const std::function<bool(const Look&)>& done, const std::string& what, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Look look;
    do {
        look = Screen();
        if (look.Valid() && done(look))
            return look;
        // Spaces out the questions to the editor; the answer, not the pause, ends the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    } while (Clock::now() < deadline);
    ADD_FAILURE() << "the screen never showed " << what << " (" << timeoutMs << " ms); it showed: "
                  << QJsonDocument(look.Json()).toJson(QJsonDocument::Compact).left(3000).toStdString();
    // The counter gives each failed wait of a test its own picture: "wait-failed-1", then
    // "wait-failed-2".
    Keep(Screenshot(), "wait-failed-" + std::to_string(++waitsFailed_));
    return look;
}

Look EditorDesktop::WaitForTop(const QString& text, int timeoutMs)
{
    return WaitFor([&](const Look& l) { return l.Top() == text && !l.MenuShown(); },
                   "\"" + text.toStdString() + "\" on top", timeoutMs);
}

Look EditorDesktop::WaitForMainWindow(int timeoutMs)
{
    return WaitFor([](const Look& l) { return l.WindowCount() == 1 && !l.MenuShown() && l.Control(1006); },
                   "the main window alone", timeoutMs);
}

// Returns arguments instead of running them, so that a tap or a whole drag goes out as one xdotool
// command.
std::vector<std::string> EditorDesktop::MoveTo(QPoint device) const
{
    // Without --sync: xdotool's wait for the pointer to arrive never ends when it is there
    // already; the X server takes the move and the button in the order they were sent.
    // The X screen has no negative places: a stylus beyond its left or top edge stops there.
    const QPoint p = At(area_, device.x(), device.y());
    return {"mousemove", std::to_string(std::max(0, p.x())), std::to_string(std::max(0, p.y()))};
}

void EditorDesktop::TapPoint(QPoint device, int button)
{
    std::vector<std::string> args = MoveTo(device);
    args.insert(args.end(), {"click", std::to_string(button)});
    Xdotool(args);
}

void EditorDesktop::TapRect(const QRect& rect)
{
    // The assertion leaves only this function; the caller goes on unless it checks for the
    // failure.
    ASSERT_FALSE(rect.isEmpty()) << "nothing to tap";
    TapPoint(rect.center());
}

void EditorDesktop::RightTapRect(const QRect& rect)
{
    ASSERT_FALSE(rect.isEmpty()) << "nothing to tap";
    TapPoint(rect.center(), 3);
}

// Press, moves and release form one command. With steps at 0 the button goes down and up at the
// start without moving.
void EditorDesktop::Drag(QPoint from, QPoint to, int steps)
{
    std::vector<std::string> args = MoveTo(from);
    args.insert(args.end(), {"mousedown", "1"});
    for (int i = 1; i <= steps; ++i) {
        const std::vector<std::string> move =
            MoveTo({from.x() + (to.x() - from.x()) * i / steps, from.y() + (to.y() - from.y()) * i / steps});
        args.insert(args.end(), move.begin(), move.end());
    }
    args.insert(args.end(), {"mouseup", "1"});
    Xdotool(args);
}

// True means the entry was found and tapped, not that its command has finished; callers wait for
// what it brings.
bool EditorDesktop::ChooseMenuEntry(const QString& text)
{
    const Look look = WaitFor([&](const Look& l) { return l.MenuEntry(text).has_value(); },
                              "the menu entry \"" + text.toStdString() + "\"");
    const auto entry = look.MenuEntry(text);
    if (!entry)
        return false;
    TapRect(RectOf(*entry));
    return true;
}

// Each entry is waited for before its tap, so for "Open", "aqua" the second tap comes only once
// the submenu shows. The first entry that fails to show ends the path.
bool EditorDesktop::ChooseFromMainMenu(const std::vector<QString>& path)
{
    const Look look = WaitFor([](const Look& l) { return l.Control(1001) && l.WindowCount() == 1; }, "the main window");
    TapRect(look.ControlRect(1001));
    for (const QString& entry : path) {
        if (!ChooseMenuEntry(entry))
            return false;
    }
    return true;
}

void EditorDesktop::SelectPartRow(int row)
{
    const Look look = WaitFor([&](const Look& l) { return l.Row(1006, row).has_value(); }, "the part list");
    const auto r = look.Row(1006, row);
    if (!r)
        return;
    // The row's right half: its text, away from the checkbox at its left.
    const QRect rect = RectOf(*r);
    // For a row at x 10 and 100 wide, the half starts at 59 and the tap lands at 83, about three
    // quarters across.
    TapRect(QRect(rect.center().x(), rect.top(), rect.width() / 2, rect.height()));
    // "mark" is the list's current row. Waiting for it keeps a following command from reaching the
    // part selected before.
    WaitFor([&](const Look& l) { return l.Control(1006) && l.Control(1006)->value("mark").toInt() == row; },
            "part row " + std::to_string(row) + " selected");
}

// The row is selected first because the menu's entries depend on the part; the right tap then
// lands on the same half of the row.
bool EditorDesktop::ChooseFromPartMenu(int row, const QString& entry)
{
    SelectPartRow(row);
    const QRect rect = RectOf(*Screen().Row(1006, row));
    RightTapRect(QRect(rect.center().x(), rect.top(), rect.width() / 2, rect.height()));
    return ChooseMenuEntry(entry);
}

// Only the end of label 1007 is compared, since the folder before the file name can differ.
bool EditorDesktop::OpenSkin(const QString& name)
{
    if (!ChooseFromMainMenu({"Open", name}))
        return false;
    const Look look = WaitFor(
        [&](const Look& l) {
            const auto label = l.Control(1007);
            return l.WindowCount() == 1 && !l.MenuShown() && label &&
                   label->value("text").toString().endsWith(name + ".skin.ini");
        },
        "the skin \"" + name.toStdString() + "\" open");
    // Tested again because WaitFor also returns a look when it times out.
    return look.Control(1007) && look.Control(1007)->value("text").toString().endsWith(name + ".skin.ini");
}

// The tap gives the field the focus, and ctrl+a makes the typing replace the old text. The last
// wait lets the field take in all keys before a caller presses a button.
void EditorDesktop::TypeInto(int id, const std::string& text)
{
    const Look look =
        WaitFor([&](const Look& l) { return l.Control(id).has_value(); }, "the field " + std::to_string(id));
    TapRect(look.ControlRect(id));
    Key("ctrl+a");
    TypeText(text);
    WaitFor([&](const Look& l) { return l.Control(id) && l.Control(id)->value("text").toString() == Q(text); },
            "the field " + std::to_string(id) + " showing \"" + text + "\"");
}

void EditorDesktop::TypeText(const std::string& text)
{
    // xdotool takes a text that starts with "-" for an option.
    if (text.empty())
        Key("BackSpace");
    else if (text[0] == '-') {
        // "-3" goes out as the minus key and then "3"; a lone "-" is the key alone.
        Key("minus");
        if (text.size() > 1)
            Type(text.substr(1));
    } else {
        Type(text);
    }
}

// Waits for the button to exist, not for what pressing it does.
void EditorDesktop::PressButton(int id)
{
    const Look look =
        WaitFor([&](const Look& l) { return l.Control(id).has_value(); }, "the button " + std::to_string(id));
    TapRect(look.ControlRect(id));
}

void EditorDesktop::SoftKey(int command)
{
    const Look look =
        WaitFor([&](const Look& l) { return !l.Key(command).isEmpty(); }, "the soft key " + std::to_string(command));
    TapRect(look.Key(command));
}

unsigned long EditorDesktop::FrameWindow()
{
    // The "$" ties the match to the end of the title. strtoul reads the first id printed and gives
    // 0 when no window was found.
    const RunResult run = RunTool({"xdotool", "search", "--onlyvisible", "--name", "Vantel Garbwise$"});
    return std::strtoul(run.output.c_str(), nullptr, 10);
}

void SkinsDesktop::SetUp()
{
    EditorDesktop::SetUp();
    // A skip or fatal failure in the base SetUp returns only from there, so it is checked before
    // its folders are used.
    if (IsSkipped() || HasFatalFailure())
        return;
    // Copied before a test can start the editor, with subfolders, so later saves cannot alter what
    // Pristine reads.
    std::filesystem::copy(ModuleFolder() / "skins", Scratch() / "pristine", std::filesystem::copy_options::recursive);
}

std::string SkinsDesktop::Pristine(const std::string& name) const
{
    return Bytes(Scratch() / "pristine" / (name + ".skin.ini"));
}

} // namespace e2e
