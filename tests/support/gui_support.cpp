#include "support/gui_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>

#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"

namespace guitest {

bool Application() { return user::EnsureApplication(); }

void Later(std::function<void()> action, int ms)
{
    QTimer::singleShot(ms, [action] { action(); });
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void ShowScreen()
{
    static QGraphicsView* view = nullptr;
    if (!view) {
        view = new QGraphicsView(user::Screen::Get().Scene());
        view->show();
    }
    QApplication::setActiveWindow(view);
    if (!QTest::qWaitForWindowActive(view))
        return;
    view->setFocus();
}

QWidget* WidgetOf(HWND window)
{
    user::Window* w = user::WindowOf(window);
    return w ? w->Widget() : nullptr;
}

} // namespace guitest
