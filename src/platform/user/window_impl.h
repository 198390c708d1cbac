// Inside the window layer: the objects behind HWND, the controls' framework and the boundary
// where Qt calls into window procedures. Editor code never includes this header.
#pragma once

#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/user/window.h"

class QKeyEvent;

namespace user {

class Window;

// The live window behind a handle, or null for a stale or foreign one. A handle is a slot of
// the window table and the slot's generation: once its window is destroyed, the handle names
// nothing, even after the slot holds another window.
Window* WindowOf(HWND handle);

// A dispatch into window code: SendMessageW, DestroyWindow and every event Qt delivers. A
// destroyed window is unlinked at once but freed only when the outermost dispatch ends, so
// code still running on its behalf (a control after notifying its parent) may use it.
namespace dispatch {
inline int depth = 0;
inline bool anyRetired = false; // a destroyed window waits to be freed
void FreeRetired();
} // namespace dispatch
class DispatchScope {
public:
    DispatchScope() { ++dispatch::depth; }
    ~DispatchScope()
    {
        if (--dispatch::depth == 0 && dispatch::anyRetired)
            dispatch::FreeRetired();
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

// For tests: the windows of the layer that still have a handle, and a reset of the layer that
// destroys them all and frees every destroyed one (their places on the screen, the capture and
// the messages posted to them go with them).
std::size_t LiveWindowCount();
void ResetWindowing();

// What CreateWindowExW and the dialog manager hand a new window: pixels, not dialog units.
struct CreateParams {
    std::u16string className;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    Window* parent = nullptr;
    int id = 0;
    LPVOID param = nullptr;
};

class Window {
public:
    explicit Window(const CreateParams& params);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Makes the window's widgets; false when it cannot be made.
    virtual bool Create();
    // The window's own procedure; what it does not take goes to DefaultProc.
    virtual LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The widget placed in the parent (or on the screen), and the one that holds the children
    // and shows the backing surface (the same for most controls).
    QWidget* Widget() const { return widget_; }
    QWidget* Client() const { return client_ ? client_.data() : widget_.data(); }
    // Stays the same for the window's life; stale once it is destroyed.
    HWND Handle() const { return handle_; }
    // Whether the window still has its handle (false from DestroyWindow on).
    bool Alive() const { return WindowOf(handle_) == this; }
    bool IsTopLevel() const { return parent == nullptr; }

    // Texts: every window keeps its text here; a control shows it through TextChanged.
    void SetText(std::u16string text);
    virtual std::u16string Text() const { return text_; }
    virtual void TextChanged() {}
    virtual void EnabledChanged() {}
    // The font that the window's widget shows text in (the dialog's font for its controls).
    QFont WindowFont() const;

    // Painting onto the backing surface (windows that paint only).
    void Invalidate(bool erase);
    void PaintNow();
    gdi::Surface& Backing() { return backing_; }
    void ResizeBacking(int width, int height);
    bool Invalid() const { return invalid_; }
    COLORREF background = 0xFFFFFF; // what WM_ERASEBKGND fills with

    // Sends a notification to the parent: WM_COMMAND with this control's id and code.
    void NotifyCommand(WORD code);
    LRESULT NotifyParent(NMHDR& header);

    const std::u16string className;
    DWORD style;
    DWORD exStyle;
    int id;
    Window* parent;
    Window* owner = nullptr; // the window a top-level one was run over
    std::vector<Window*> children;
    std::map<int, LONG> longs;
    bool enabled = true;
    bool destroying = false;

    // The end of DestroyWindow: the handle goes stale, the window leaves its parent, the
    // capture and the screen, and its widgets are hidden and deleted by Qt later.
    void Unlink();
    // Made by CreateWindowObject, so freed by the layer once destroyed; a window that code
    // of its own made and keeps (a stand-in) is only unlinked.
    bool madeByLayer = false;

protected:
    // Controls make their widget here; windows that paint use a PaintedWidget.
    void SetWidget(QWidget* widget, QWidget* client = nullptr);
    std::u16string text_;

private:
    HWND handle_ = nullptr;
    bool linked_ = true;
    QPointer<QWidget> widget_;
    QPointer<QWidget> client_;
    gdi::Surface backing_;
    bool invalid_ = false;
    bool erase_ = false;
    int paintDepth_ = 0;
};

// A widget that shows a window's backing surface and turns the mouse into the stylus messages
// of that window (left button, moves while pressed, the right button and tap-and-hold as
// WM_CONTEXTMENU).
class PaintedWidget : public QWidget {
public:
    PaintedWidget(Window* window, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Window* window_;
};

// Sends a key the window's widget received while focused as WM_KEYDOWN (see GetKeyState);
// false for a key that has no virtual-key code here, or Enter and Escape, which the caller
// leaves to its parent.
bool SendKeyDown(Window* window, QKeyEvent* event);
// The widget received the key itself, not left over by a focused child.
bool ReceivesOwnKey(QWidget* widget);

// Tap-and-hold and the right button on any window's widget: WM_CONTEXTMENU to the window
// (which hands it to its parent when it does not take it). Installed on every control and on
// a dialog's own surface. A press that moves is a drag and never a hold. beforeRight runs
// first for the right button: a list selects the row under the pointer, as a press does
// before it is held.
void WatchContextGestures(Window* window, QWidget* widget, bool hold = true,
                          std::function<void(QPointF)> beforeRight = {});

// The controls' framework: one factory per class name, in the table of controls.cpp. A control
// keeps its creation parameters and makes its widget inside the parent's client widget.
using ControlFactory = std::unique_ptr<Window> (*)(const CreateParams& params);
ControlFactory FindControlClass(std::u16string_view className);

class Control : public Window {
public:
    explicit Control(const CreateParams& params)
        : Window(params), geometry_(params.x, params.y, params.width, params.height)
    {
    }
    bool Create() override;

protected:
    // The control's widget, a child of parent; null when it cannot be made.
    virtual QWidget* MakeWidget(QWidget* parent) = 0;
    // Whether the control takes the focus with Tab (WS_TABSTOP) or only when tapped.
    virtual bool TakesFocus() const { return true; }
    QRect geometry_;
};

} // namespace user

struct DialogTemplate;

namespace user {

// Dialogs, for the shell and the message box: a dialog made from a template (not yet shown),
// run modally until EndDialog; the full-screen state of SHInitDialog.
Window* MakeDialog(const DialogTemplate& dialogTemplate, Window* owner,
                   INT_PTR (*procedure)(HWND, UINT, WPARAM, LPARAM));
INT_PTR RunModal(Window* dialog, LPARAM param);
bool MakeFullScreen(Window* dialog, bool withMenuBar);
bool IsFullScreen(Window* dialog);
// Whether Enter and Escape act as OK and cancel (dialogs run over another window, message boxes).
void SetDialogKeys(Window* dialog, bool take);
// Called as a message box comes up, before it waits for its user (the desktop tells a second
// start that waits for an answer).
void SetMessageBoxListener(std::function<void()> listener);

// Creates a child or top-level window of a known class, sends WM_CREATE; null on failure.
Window* CreateWindowObject(std::unique_ptr<Window> window);
void DestroyWindowObject(Window* window);

// Every call from Qt into a window procedure runs through here: an exception must not unwind
// through Qt's event dispatch, so an unexpected one ends the program with a message.
[[noreturn]] void FatalUnexpected(const char* where);
template <typename F>
auto Guarded(const char* where, F&& f) -> decltype(f())
{
    DispatchScope dispatch;
    try {
        return f();
    } catch (...) {
        FatalUnexpected(where);
    }
}

// Wraps a handler of a control's widget so that it runs only while the control's window lives:
// Qt deletes a widget a turn of the event loop after its window, and hiding it on the way can
// still emit signals.
template <typename Self, typename F>
auto WhileLive(Self* self, F handler)
{
    const HWND handle = self->Handle();
    return [handle, self, handler](auto&&... args) {
        if (WindowOf(handle) != self)
            return;
        if constexpr (std::is_invocable_v<F, decltype(args)...>)
            handler(std::forward<decltype(args)>(args)...);
        else if constexpr (std::is_invocable_v<F>)
            handler();
    };
}

// The widget application of the process, made on first need (the offscreen platform under
// tests). Answers false when no display can be had.
bool EnsureApplication();

// Pixels of dialog units in the current screen profile.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
// The device's face at a point size in the current profile (dialog fonts), and at pixels.
QFont DeviceFontPoints(int points, bool bold = false);
QFont DeviceFontPixels(int pixels, bool bold = false);

// A text that wraps may break after the separators of a path, as the device breaks a word too
// long for its line (zero-width spaces, shown as nothing).
QString BreakablePaths(const QString& text);

// Text between the layer and Qt.
QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString& text);

// A handle to the desktop's view of the screen, set by the device frame when it exists: maps
// emulated screen points to desktop ones (popup menus) and raises the desktop window.
struct ScreenHost {
    std::function<void()> raise;
    std::function<void()> firstWindowShown;
};
void SetScreenHost(ScreenHost host);
const ScreenHost& CurrentScreenHost();

} // namespace user
