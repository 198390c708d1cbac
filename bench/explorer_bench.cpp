// The device explorer on a folder of 1,000 files: listing it anew (folder search, a display name
// per entry, rows and sorting), and listing it with the first paint of the visible rows, which
// fetches their shell icons. Runs on Qt's offscreen platform unless a display is set.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/res_factory.h"
#include "platform/crt/wide.h"
#include "platform/kernel/files.h"
#include "platform/user/dialog.h"
#include "platform/user/window_impl.h"
#include "resources/resources.h"
#include "ui/device_explorer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1000;

// A scratch folder of kFiles files with names of mixed case, removed at the end.
struct Folder {
    Folder()
    {
        path = fs::temp_directory_path() / ("explorer_bench_" + std::to_string(::getpid()));
        fs::create_directories(path);
        const char* kinds[] = {".png", ".gif", ".skin.ini", ".bmp"};
        for (int i = 0; i < kFiles; ++i)
            std::ofstream(path / ((i % 2 ? "Icon_" : "icon_") + std::to_string((i * 7919) % kFiles) + kinds[i % 4]))
                << "x";
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

// Runs body inside the explorer's modal loop, started in the folder.
void InExplorer(const fs::path& folder, const std::function<void(CDeviceExplorer&)>& body)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "explorer_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
    static bool registered = false;
    if (!registered) {
        resources::Register(kernel::ProgramInstance());
        registered = true;
    }
    CResFactory* factory = CResFactory::GetInstance();
    factory->hInstance = kernel::ProgramInstance();
    CDeviceExplorer explorer(factory, resources::kExplorerDialog, resources::kOkCancelBar);
    StringCchCopyW(explorer.currentFolder, CDeviceExplorer::kPathSize, kernel::DevicePath(folder.string()).c_str());
    QTimer::singleShot(0, [&] {
        body(explorer);
        EndDialog(explorer.GetWindow(), IDCANCEL);
    });
    explorer.DoModal(nullptr);
}

void BM_ExplorerRefresh1000(benchmark::State& state)
{
    Folder folder;
    InExplorer(folder.path, [&](CDeviceExplorer& explorer) {
        for (auto _ : state)
            explorer.Refresh();
        state.counters["rows"] = static_cast<double>(SendMessageW(explorer.list, LVM_GETITEMCOUNT, 0, 0));
    });
}
BENCHMARK(BM_ExplorerRefresh1000)->Unit(benchmark::kMillisecond);

void BM_ExplorerRefreshAndFirstPaint1000(benchmark::State& state)
{
    Folder folder;
    InExplorer(folder.path, [&](CDeviceExplorer& explorer) {
        QWidget* view = static_cast<QAbstractScrollArea*>(user::WindowOf(explorer.list)->Widget())->viewport();
        QImage target(view->size(), QImage::Format_RGB32);
        for (auto _ : state) {
            // Every refresh drops the entries and their icons: the paint fetches them again.
            explorer.Refresh();
            view->render(&target);
            benchmark::DoNotOptimize(target.constBits());
        }
    });
}
BENCHMARK(BM_ExplorerRefreshAndFirstPaint1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
