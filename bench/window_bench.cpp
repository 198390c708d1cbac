// The window layer: a synchronous message to a dialog procedure, an invalidated full VGA screen
// painted and presented in the desktop frame's view, and the time from a stylus move on the view
// to the repainted screen. The benchmarks run inside the modal loop of a full-screen dialog, as
// the editor's own code does. Each has a yardstick in plain Qt (or a plain call) beside it; see
// bench/README.md. Runs on Qt's offscreen platform unless a display is set.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "platform/device/frame_impl.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/shell_ui.h"
#include "platform/user/dialog.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"
#include "ratio.h"

namespace {

INT_PTR Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HWND dialog = nullptr;
device::ScreenView* view = nullptr;
int paints = 0;       // of the view's viewport
long messages = 0;    // WM_APP seen by the procedure
int pressedMoves = 0; // WM_MOUSEMOVE seen by the procedure

// Counts the view's paints, so that a benchmark can wait for the one it caused.
class PaintCounter : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The yardstick of the desktop side: a plain widget that shows a VGA picture magnified with
// smoothing off and repaints on a move with the button held, as the frame's view does.
class PlainScreen : public QWidget {
public:
    PlainScreen() : picture_(480, 640, QImage::Format_RGB32) { picture_.fill(Qt::white); }
    void SetZoom(int zoom)
    {
        zoom_ = zoom;
        setFixedSize(picture_.width() * zoom, picture_.height() * zoom);
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, picture_.width() * zoom_, picture_.height() * zoom_), picture_);
        ++paints;
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            update();
    }

private:
    QImage picture_;
    int zoom_ = 1;
};
PlainScreen* plain = nullptr;

// Turns the event loop until the view painted once more.
void WaitForPaint(int before)
{
    while (paints == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Paints the whole client area as a preview does: a background and a few lines of text.
void Paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    for (int line = 0; line < 8; ++line) {
        RECT row{8, 8 + line * 40, client.right - 8, 40 + line * 40};
        FillRect(dc, &row, GetSysColorBrush(line % 2 ? COLOR_BTNFACE : COLOR_HIGHLIGHT));
        DrawTextW(dc, u"Battery 80% - 2048 MB free", -1, &row, DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(window, &paint);
}

void SendToDialog(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessageW(dialog, WM_APP, 1, 2));
    state.counters["seen"] = static_cast<double>(messages);
}
BENCHMARK(SendToDialog);

// Yardstick: the same procedure called through a pointer the compiler cannot see through.
void CallProcedure(benchmark::State& state)
{
    auto procedure = &Procedure;
    for (auto _ : state) {
        benchmark::DoNotOptimize(procedure);
        benchmark::DoNotOptimize(procedure(dialog, WM_APP, 1, 2));
    }
}
BENCHMARK(CallProcedure);

// InvalidateRect with erase, WM_PAINT into the backing surface, the screen rendered and drawn
// into the desktop's view at the zoom of the argument.
void InvalidateAndPresentVga(benchmark::State& state)
{
    view->SetZoom(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const int before = paints;
        InvalidateRect(dialog, nullptr, TRUE);
        WaitForPaint(before);
    }
    view->SetZoom(1);
}
BENCHMARK(InvalidateAndPresentVga)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Yardstick: update() of the plain widget until it painted its VGA picture at the zoom.
void QtPresentVga(benchmark::State& state)
{
    plain->SetZoom(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const int before = plain->paints;
        plain->update();
        while (plain->paints == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    plain->SetZoom(1);
}
BENCHMARK(QtPresentVga)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A stylus move on the view (the button held) reaches the dialog as WM_MOUSEMOVE, which
// invalidates the area around the point as a drag does; timed until the view has repainted
// (zoom 1).
void MoveToRepaintedScreen(benchmark::State& state)
{
    POINT start{100, 200};
    ClientToScreen(dialog, &start);
    QWidget* viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(start.x, start.y));
    int step = 0;
    for (auto _ : state) {
        const int before = paints;
        const int moves = pressedMoves;
        QTest::mouseMove(viewport, QPoint(start.x + (++step % 2 ? 5 : 0), start.y));
        if (pressedMoves == moves)
            state.SkipWithError("the move did not reach the dialog");
        WaitForPaint(before);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(start.x, start.y));
}
BENCHMARK(MoveToRepaintedScreen)->Unit(benchmark::kMicrosecond);

// Yardstick: the same move on the plain widget, until it repainted.
void QtMoveToRepaint(benchmark::State& state)
{
    const QPoint start(100, 252);
    QTest::mousePress(plain, Qt::LeftButton, {}, start);
    int step = 0;
    for (auto _ : state) {
        const int before = plain->paints;
        QTest::mouseMove(plain, QPoint(start.x() + (++step % 2 ? 5 : 0), start.y()));
        while (plain->paints == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QTest::mouseRelease(plain, Qt::LeftButton, {}, start);
}
BENCHMARK(QtMoveToRepaint)->Unit(benchmark::kMicrosecond);

INT_PTR Procedure(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SHINITDLGINFO init{SHIDIM_FLAGS, window, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
        SHInitDialog(&init);
        dialog = window;
        QTimer::singleShot(0, [] {
            benchratio::Reporter reporter({
                {"SendToDialog", "CallProcedure", "SendMessageW / direct call"},
                {"InvalidateAndPresentVga/1", "QtPresentVga/1", "invalidate+present VGA z1 / Qt drawImage"},
                {"InvalidateAndPresentVga/2", "QtPresentVga/2", "invalidate+present VGA z2 / Qt drawImage"},
                {"MoveToRepaintedScreen", "QtMoveToRepaint", "stylus move to repaint / plain Qt"},
            });
            benchmark::RunSpecifiedBenchmarks(&reporter);
            EndDialog(dialog, IDOK);
        });
        return TRUE;
    }
    case WM_APP:
        ++messages;
        return TRUE;
    case WM_MOUSEMOVE: {
        ++pressedMoves;
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        RECT around{x - 24, y - 24, x + 24, y + 24};
        InvalidateRect(window, &around, FALSE);
        return TRUE;
    }
    case WM_PAINT:
        Paint(window);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gdi::SetScreenScale(2); // VGA
    if (!user::EnsureApplication())
        return 1;
    device::ScreenView screen(user::Screen::Get().Scene());
    screen.SetZoom(1);
    screen.show();
    PaintCounter counter;
    screen.viewport()->installEventFilter(&counter);
    view = &screen;
    PlainScreen yardstick;
    yardstick.SetZoom(1);
    yardstick.show();
    plain = &yardstick;
    static const DialogTemplate full{0, u"Bench", u"Tahoma", 8, 160, 180, nullptr, 0};
    DialogBoxIndirectParamW(nullptr, &full, nullptr, Procedure, 0);
    benchmark::Shutdown();
    return 0;
}
