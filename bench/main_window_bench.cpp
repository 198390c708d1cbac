// The editor's main window (VGA): one full OnPaint of the canvas with a bundled skin's battery
// item, and the whole path from one stylus move on the desktop's view (a part being dragged) to
// the repainted screen. Runs inside the main window's modal loop on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/module_folder.h"
#include "app/res_factory.h"
#include "items/vantel_item.h"
#include "platform/device/frame_impl.h"
#include "platform/gdi/font.h"
#include "platform/kernel/files.h"
#include "platform/user/screen_impl.h"
#include "resources/resources.h"
#include "skin/item_style.h"
#include "ui/garbwise_dialog.h"

namespace fs = std::filesystem;

namespace {

CGarbwiseDialog* editor = nullptr;
device::ScreenView* view = nullptr;
int paints = 0;

class PaintCounter : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Turns the event loop until the view painted once more; false after a second without.
bool WaitForPaint(int before)
{
    QElapsedTimer clock;
    clock.start();
    while (paints == before && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return paints != before;
}

// InvalidateRect with erase and the WM_PAINT that follows: the grey box, the item, the frame,
// the coordinates line and the handle.
void FullPaint(benchmark::State& state)
{
    HWND window = editor->GetWindow();
    for (auto _ : state) {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
    }
}
BENCHMARK(FullPaint)->Unit(benchmark::kMicrosecond);

// The bar held by the stylus on the view and moved by a pixel: WM_MOUSEMOVE writes the style,
// the window is invalidated, the scene is rendered and drawn into the view.
void DragMoveToRepaintedScreen(benchmark::State& state)
{
    HWND window = editor->GetWindow();
    // The middle of the bar, where no other part lies in the bundled skin.
    const RECT bar = editor->GetCurrentItem()->GetIndicatorRect();
    POINT at{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2};
    ClientToScreen(window, &at);
    QWidget* viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
    int step = 0;
    for (auto _ : state) {
        const int before = paints;
        QTest::mouseMove(viewport, QPoint(at.x + (++step % 2), at.y));
        if (!WaitForPaint(before)) {
            state.SkipWithError("the move repainted nothing");
            break;
        }
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
}
BENCHMARK(DragMoveToRepaintedScreen)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gdi::SetScreenScale(2);
    if (!user::EnsureApplication())
        return 1;
    // A module folder of its own with the bundled data.
    const fs::path folder = fs::temp_directory_path() / ("garbwise-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::copy(fs::path(GARBWISE_SOURCE_DIR) / "data", folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::u16string module;
    for (char c : (folder / "garbwise").string())
        module += c == '/' ? u'\\' : static_cast<char16_t>(c);
    kernel::SetModuleFileNameOverride(module);
    SetModuleFolder(kernel::ProgramInstance());
    CResFactory* factory = CResFactory::GetInstance();
    factory->hInstance = kernel::ProgramInstance();
    factory->LoadStrings(u"english.lang.txt", 31, true);
    resources::Register(factory->hInstance);

    device::ScreenView screen(user::Screen::Get().Scene());
    screen.SetZoom(1);
    screen.show();
    PaintCounter counter;
    screen.viewport()->installEventFilter(&counter);
    view = &screen;

    const std::u16string skin = module.substr(0, module.size() - 8) + u"skins\\aqua.skin.ini";
    CGarbwiseDialog::SetStartPath(skin.c_str());
    CGarbwiseDialog dialog(factory, resources::kMainDialog, resources::kOkCancelBar);
    editor = &dialog;
    QTimer::singleShot(0, [&] {
        dialog.SelectPart(1);
        benchmark::RunSpecifiedBenchmarks();
        EndDialog(dialog.GetWindow(), IDCANCEL);
    });
    dialog.DoModal(nullptr);
    delete factory;
    fs::remove_all(folder);
    benchmark::Shutdown();
    return 0;
}
