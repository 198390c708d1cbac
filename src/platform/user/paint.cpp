// Painting into windows: the backing surface, WM_ERASEBKGND and WM_PAINT, device contexts on
// it, and the system colours. Input on painted windows is in input.cpp.
#include <QPainter>
#include <map>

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

} // namespace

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
