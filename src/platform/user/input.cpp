// Input: the stylus on painted windows (left button, moves while pressed), tap-and-hold and the
// right button as WM_CONTEXTMENU on every window, and the desktop keyboard's keys as WM_KEYDOWN
// with GetKeyState.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <cmath>
#include <functional>

#include "platform/user/window_impl.h"

namespace user {
namespace {

int FloorCoordinate(qreal v) { return static_cast<int>(std::floor(v)); }

LPARAM PointParam(QPointF at) { return MAKELPARAM(FloorCoordinate(at.x()), FloorCoordinate(at.y())); }

LPARAM ScreenPointParam(Window* window, QPointF local)
{
    POINT p{FloorCoordinate(local.x()), FloorCoordinate(local.y())};
    ClientToScreen(window->Handle(), &p);
    return MAKELPARAM(p.x, p.y);
}

// Tap-and-hold: a press held still for half a second. The right button asks at once.
class ContextGestures : public QObject {
public:
    ContextGestures(Window* window, QWidget* widget, bool hold, std::function<void(QPointF)> beforeRight)
        : QObject(widget), window_(window->Handle()), widget_(widget), holdAsks_(hold),
          beforeRight_(std::move(beforeRight))
    {
        hold_.setSingleShot(true);
        hold_.setInterval(kHoldMilliseconds);
        connect(&hold_, &QTimer::timeout, this, [this] { Held(); });
        widget->installEventFilter(this);
    }

    static constexpr int kHoldMilliseconds = 500;
    static constexpr int kStillPixels = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != widget_)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                if (beforeRight_)
                    Guarded("a context-menu request", [&] {
                        beforeRight_(mouse->position());
                        return 0;
                    });
                Ask(mouse->position());
                return true;
            }
            if (mouse->button() == Qt::LeftButton && holdAsks_) {
                pressedAt_ = mouse->position();
                hold_.start();
            }
            break;
        }
        case QEvent::MouseMove: {
            // After a hold the press is over for the window: the rest of it is not a drag.
            if (heldDown_)
                return true;
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (hold_.isActive() && (mouse->position() - pressedAt_).manhattanLength() > kStillPixels)
                hold_.stop();
            break;
        }
        case QEvent::MouseButtonRelease:
            hold_.stop();
            if (heldDown_) {
                heldDown_ = false;
                // After the scene has finished with the release.
                const QPointF at = pressedAt_;
                QTimer::singleShot(0, this, [this, at] { Ask(at); });
                return true;
            }
            break;
        case QEvent::Hide:
            hold_.stop();
            heldDown_ = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A press held still. A painted window has seen the press: it sees it end where it began
    // (a tap, so nothing is dragged), and the request comes once the stylus lifts. A menu
    // opened while the press still holds the screen scene's grab would take no key.
    void Held()
    {
        if (!dynamic_cast<PaintedWidget*>(widget_)) {
            Ask(pressedAt_);
            return;
        }
        heldDown_ = true;
        const LPARAM at = MAKELPARAM(FloorCoordinate(pressedAt_.x()), FloorCoordinate(pressedAt_.y()));
        Guarded("a stylus handler", [&] { return SendMessageW(window_, WM_LBUTTONUP, 0, at); });
    }

    void Ask(QPointF local)
    {
        hold_.stop();
        Guarded("a context-menu request", [&] {
            Window* window = WindowOf(window_);
            if (window && window->enabled)
                SendMessageW(window_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_),
                             ScreenPointParam(window, local));
            return 0;
        });
    }

    HWND window_;
    QWidget* widget_;
    bool holdAsks_; // a held press asks too; else only the right button
    std::function<void(QPointF)> beforeRight_;
    bool heldDown_ = false;
    QTimer hold_;
    QPointF pressedAt_;
};

// The modifiers of the key being delivered: what GetKeyState answers meanwhile, since the
// keyboard's own state may lag behind the event (and tests send events without a keyboard).
const Qt::KeyboardModifiers* deliveredModifiers = nullptr;

int VirtualKeyOf(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        break;
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key; // the same codes as the device's
    return 0;
}

} // namespace

bool ReceivesOwnKey(QWidget* widget)
{
    // Keys go to the focus widget of the window and climb to its parents when it leaves them;
    // with none focused, the window's widget itself receives them.
    QWidget* focused = widget->window()->focusWidget();
    return !focused || focused == widget;
}

bool SendKeyDown(Window* window, QKeyEvent* event)
{
    const int key = VirtualKeyOf(event->key());
    if (!key || !window->enabled)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const Qt::KeyboardModifiers* outer = deliveredModifiers;
    deliveredModifiers = &modifiers;
    const LPARAM param = 1 | (event->isAutoRepeat() ? (LPARAM{1} << 30) : 0);
    const HWND handle = window->Handle();
    Guarded("a key handler", [&] { return SendMessageW(handle, WM_KEYDOWN, static_cast<WPARAM>(key), param); });
    deliveredModifiers = outer;
    return true;
}

void WatchContextGestures(Window* window, QWidget* widget, bool hold, std::function<void(QPointF)> beforeRight)
{
    new ContextGestures(window, widget, hold, std::move(beforeRight));
}

void PaintedWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !window_->enabled)
        return;
    Guarded("a stylus handler",
            [&] { return SendMessageW(window_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(event->position())); });
}

void PaintedWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !window_->enabled)
        return;
    Guarded("a stylus handler",
            [&] { return SendMessageW(window_->Handle(), WM_MOUSEMOVE, MK_LBUTTON, PointParam(event->position())); });
}

void PaintedWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !window_->enabled)
        return;
    Guarded("a stylus handler",
            [&] { return SendMessageW(window_->Handle(), WM_LBUTTONUP, 0, PointParam(event->position())); });
}

void PaintedWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The stylus has no double tap of its own: the second tap is a tap.
    mousePressEvent(event);
}

void PaintedWidget::keyPressEvent(QKeyEvent* event)
{
    // Only a key this window receives itself: one that a focused control left over goes on to
    // the dialog's frame (Enter and Escape) and is not the window's.
    if (ReceivesOwnKey(this) && SendKeyDown(window_, event))
        event->accept();
    else
        event->ignore();
}

} // namespace user

SHORT GetKeyState(int virtualKey)
{
    const Qt::KeyboardModifiers modifiers =
        user::deliveredModifiers ? *user::deliveredModifiers : QGuiApplication::queryKeyboardModifiers();
    Qt::KeyboardModifier wanted = Qt::NoModifier;
    if (virtualKey == VK_SHIFT)
        wanted = Qt::ShiftModifier;
    else if (virtualKey == VK_CONTROL)
        wanted = Qt::ControlModifier;
    else if (virtualKey == VK_MENU)
        wanted = Qt::AltModifier;
    return wanted != Qt::NoModifier && (modifiers & wanted) ? static_cast<SHORT>(0x8000) : SHORT{0};
}
