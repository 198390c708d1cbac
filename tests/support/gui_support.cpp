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

QWidget* WidgetOf(HWND window)
{
    user::Window* w = user::WindowOf(window);
    return w ? w->Widget() : nullptr;
}

void ShowScreen()
{
    ASSERT_TRUE(Application());
    static QGraphicsView* view = nullptr;
    if (!view) {
        view = new QGraphicsView(user::Screen::Get().Scene());
        view->show();
    }
    QApplication::setActiveWindow(view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    view->setFocus();
}

void WindowTest::SetUp()
{
    ASSERT_TRUE(Application());
    windowsBefore_ = user::LiveWindowCount();
}

void WindowTest::TearDown()
{
    // Messages and deletions the test left queued run first, as they would on the device.
    QCoreApplication::processEvents();
    EXPECT_EQ(user::LiveWindowCount(), windowsBefore_) << "a window outlives the test";
    user::ResetWindowing();
}

} // namespace guitest
