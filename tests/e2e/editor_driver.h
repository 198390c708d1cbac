// The editor driven as a user drives it, for end-to-end tests and the soak: what the device
// screen shows (its windows, controls, soft keys and open menus, as the running editor tells
// them on its socket), taps and drags on the magnified screen at those places, typing, and
// waits for the screen to show what an action brings.
//
//   class Editing : public e2e::EditorDesktop {};
//   TEST_F(Editing, Saves)
//   {
//       StartEditor();                                 // waits for the main window
//       OpenSkin("aqua.skin.ini");                     // "Menu", "Open", the skin
//       e2e::Look look = WaitFor([](const e2e::Look& l) { return l.Top() == "Save skin?"; }, "the prompt");
//   }
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QRect>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace e2e {

// One answer of the editor's "windows" request: the device screen at that moment.
class Look {
public:
    Look() = default;
    explicit Look(const std::string& answer);

    bool Valid() const { return valid_; }
    // The top window's text (a dialog's caption, a message box's caption), "" without one.
    QString Top() const;
    QString TopClass() const;
    int WindowCount() const;
    // A control of the top window (or of the window with that text) by its id.
    std::optional<QJsonObject> Control(int id, const QString& window = {}) const;
    QRect ControlRect(int id, const QString& window = {}) const;
    // A row of a list view of the top window.
    std::optional<QJsonObject> Row(int listId, int row) const;
    // The open popup menus, the active (innermost) one last.
    QJsonArray Menus() const;
    bool MenuShown() const { return !Menus().isEmpty(); }
    // The entry of an open menu with exactly this text.
    std::optional<QJsonObject> MenuEntry(const QString& text) const;
    // Every entry text of the menu that holds this entry, separators as "-".
    std::vector<std::string> MenuHolding(const QString& text) const;
    // A soft key by its command; the Done button.
    QRect Key(int command) const;
    QRect Done() const;
    const QJsonObject& Json() const { return json_; }

private:
    QJsonObject Window(const QString& text) const;
    QJsonObject json_;
    bool valid_ = false;
};

QRect RectOf(const QJsonObject& thing);

class EditorDesktop : public Desktop {
protected:
    // Starts the editor at zoom 2 without the panel and waits for its main window.
    Process& StartEditor(const std::vector<std::string>& args = {"--zoom", "2", "--no-panel"});

    // The screen now (an invalid look when the editor does not answer).
    Look Screen(int timeoutMs = 5000);
    // Waits until the screen shows what done() looks for; a failure when it never does.
    Look WaitFor(const std::function<bool(const Look&)>& done, const std::string& what, int timeoutMs = 20000);
    // Waits until the top window has this text.
    Look WaitForTop(const QString& text, int timeoutMs = 20000);
    // Waits until the main window is alone on the screen with no menu.
    Look WaitForMainWindow(int timeoutMs = 20000);

    // The stylus at the middle of a rectangle in device pixels; the right button (the tap and
    // hold of the device); a drag from one device pixel to another in steps.
    void TapPoint(QPoint device, int button = 1);
    void TapRect(const QRect& rect);
    void RightTapRect(const QRect& rect);
    void Drag(QPoint from, QPoint to, int steps = 6);
    // A menu entry by its text, waited for; answers false when none showed.
    bool ChooseMenuEntry(const QString& text);
    // "Menu", then each entry of the path ("Open", "aqua").
    bool ChooseFromMainMenu(const std::vector<QString>& path);
    // The part list's row, then its part menu by the right button, then the entry.
    bool ChooseFromPartMenu(int row, const QString& entry);
    // Selects the part list's row by tapping its text (not its checkbox).
    void SelectPartRow(int row);
    // Opens the bundled skin through "Menu", "Open" and its name (without ".skin.ini").
    bool OpenSkin(const QString& name);
    // Replaces the text of an edit field of the top window: tap, select all, type; waits
    // until the field shows it.
    void TypeInto(int id, const std::string& text);
    // Types a text into the focused field ("" erases the selection).
    void TypeText(const std::string& text);
    // Taps a push button of the top window by its id.
    void PressButton(int id);
    // Taps the top dialog's soft key with this command (1 OK, 2 cancel).
    void SoftKey(int command);
    // The X window of the editor's frame (its title ends in "Vantel Garbwise").
    unsigned long FrameWindow();

    ScreenArea area_;

private:
    std::vector<std::string> MoveTo(QPoint device) const;
    int waitsFailed_ = 0;
};

// An editor desktop that keeps a copy of the bundled skins as they were before the test, for
// comparing what the editor saved with what a skin held.
class SkinsDesktop : public EditorDesktop {
protected:
    void SetUp() override;
    std::filesystem::path SkinFile(const std::string& name) const
    {
        return ModuleFolder() / "skins" / (name + ".skin.ini");
    }
    // The bundled skin's bytes before the test.
    std::string Pristine(const std::string& name) const;
};

} // namespace e2e
