// Painting into windows: the backing surface, WM_ERASEBKGND and WM_PAINT, device contexts on
// it; the stylus on painted windows and the context gestures of every window.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "platform/gdi/gdi.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"

namespace user {
namespace {

// The device's system colours (its default scheme).
COLORREF SystemColor(int index)
{
    switch (index) {
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    case COLOR_STATICTEXT:
        return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT:
        return RGB(255, 255, 255);
    case COLOR_BTNFACE:
    case COLOR_SCROLLBAR:
        return RGB(192, 192, 192);
    case COLOR_GRAYTEXT:
        return RGB(128, 128, 128);
    case COLOR_STATIC:
        return RGB(255, 255, 255);
    default:
        return RGB(255, 255, 255);
    }
}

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
    ContextGestures(Window* window, QWidget* widget, bool hold)
        : QObject(widget), window_(window->Handle()), widget_(widget), holdAsks_(hold)
    {
        hold_.setSingleShot(true);
        hold_.setInterval(kHoldMilliseconds);
        connect(&hold_, &QTimer::timeout, this, [this] { Ask(pressedAt_); });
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
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (hold_.isActive() && (mouse->position() - pressedAt_).manhattanLength() > kStillPixels)
                hold_.stop();
            break;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::Hide:
            hold_.stop();
            break;
        default:
            break;
        }
        return false;
    }

private:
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

void WatchContextGestures(Window* window, QWidget* widget, bool hold) { new ContextGestures(window, widget, hold); }

void Window::ResizeBacking(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (backing_.width == width && backing_.height == height)
        return;
    backing_ = gdi::Surface(width, height, false, gdi::PixelFromColor(background));
    Invalidate(true);
}

void Window::Invalidate(bool erase)
{
    invalid_ = true;
    erase_ = erase_ || erase;
    if (QWidget* client = Client())
        client->update();
    Screen::Get().NotifyChanged();
}

void Window::PaintNow()
{
    // A paint handler that invalidates again is painted at the next turn, not recursively.
    if (!invalid_ || paintDepth_ > 0)
        return;
    const bool erase = erase_;
    invalid_ = false;
    erase_ = false;
    ++paintDepth_;
    Guarded("a paint handler", [&] {
        // The background is erased before the handler draws, as BeginPaint does on the device.
        if (erase)
            SendMessageW(Handle(), WM_ERASEBKGND, 0, 0);
        SendMessageW(Handle(), WM_PAINT, 0, 0);
        return 0;
    });
    --paintDepth_;
}

PaintedWidget::PaintedWidget(Window* window, QWidget* parent) : QWidget(parent), window_(window)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

void PaintedWidget::paintEvent(QPaintEvent*)
{
    window_->PaintNow();
    const gdi::Surface& surface = window_->Backing();
    if (surface.width <= 0 || surface.height <= 0)
        return;
    const QImage image(reinterpret_cast<const uchar*>(surface.pixels.data()), surface.width, surface.height,
                       surface.width * 4, QImage::Format_RGB32);
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void PaintedWidget::resizeEvent(QResizeEvent*) { window_->ResizeBacking(width(), height()); }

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

using user::Window;
using user::WindowOf;

BOOL InvalidateRect(HWND handle, const RECT* /*rect*/, BOOL erase)
{
    Window* window = WindowOf(handle);
    if (!window)
        return FALSE;
    window->Invalidate(erase != FALSE);
    return TRUE;
}

BOOL UpdateWindow(HWND handle)
{
    Window* window = WindowOf(handle);
    if (!window)
        return FALSE;
    window->PaintNow();
    if (QWidget* client = window->Client())
        client->update();
    return TRUE;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint)
{
    Window* window = WindowOf(handle);
    if (!window || !paint)
        return nullptr;
    *paint = PAINTSTRUCT{};
    QWidget* client = window->Client();
    if (client)
        window->ResizeBacking(client->width(), client->height());
    paint->rcPaint = RECT{0, 0, window->Backing().width, window->Backing().height};
    paint->hdc = gdi::MakeSurfaceDC(&window->Backing());
    return paint->hdc;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT* paint)
{
    Window* window = WindowOf(handle);
    if (!window || !paint)
        return FALSE;
    if (paint->hdc)
        DeleteDC(paint->hdc);
    if (QWidget* client = window->Client())
        client->update();
    user::Screen::Get().NotifyChanged();
    return TRUE;
}

HDC GetDC(HWND handle)
{
    Window* window = WindowOf(handle);
    if (!window)
        return nullptr;
    if (QWidget* client = window->Client())
        window->ResizeBacking(client->width(), client->height());
    return gdi::MakeSurfaceDC(&window->Backing());
}

int ReleaseDC(HWND handle, HDC dc)
{
    Window* window = WindowOf(handle);
    if (!dc)
        return 0;
    DeleteDC(dc);
    if (window && window->Client())
        window->Client()->update();
    return 1;
}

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

COLORREF GetSysColor(int index) { return user::SystemColor(index); }

HBRUSH GetSysColorBrush(int index)
{
    // One brush per colour, made on first use and kept for the process, as the device's are.
    static std::map<int, HBRUSH> brushes;
    auto it = brushes.find(index);
    if (it != brushes.end())
        return it->second;
    HBRUSH brush = CreateSolidBrush(user::SystemColor(index));
    brushes[index] = brush;
    return brush;
}
