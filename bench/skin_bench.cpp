// Loading and saving one bundled skin, and building the catalogue of a large skins folder beside
// `find` over the same tree.
//
// Deps: skin (which brings core, draw, platform_kernel and platform_user).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/ptr_array.h"
#include "platform/kernel/files.h"
#include "platform/user/menu.h"
#include "skin/catalogue.h"
#include "skin/vantel_skin.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBundledSkin = fs::path(GARBWISE_SOURCE_DIR) / "data" / "skins" / "aqua.skin.ini";

std::u16string Device(const fs::path& path) { return kernel::DevicePath(fs::absolute(path).string()); }

fs::path Scratch()
{
    static fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("skin_bench-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

// 100 subfolders of 100 skin files each: the catalogue of a well-stocked device.
fs::path SkinTree()
{
    static fs::path tree = [] {
        fs::path root = Scratch() / "skins";
        for (int f = 0; f < 100; ++f) {
            fs::path folder = root / ("set" + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < 100; ++i)
                std::ofstream(folder / ("skin" + std::to_string(i) + ".skin.ini")) << "\xFF\xFE";
        }
        return root;
    }();
    return tree;
}

void BM_LoadSkin(benchmark::State& state)
{
    std::u16string path = Device(kBundledSkin);
    for (auto _ : state) {
        CVantelSkin* skin = LoadSkin(path.c_str());
        benchmark::DoNotOptimize(skin);
        delete skin;
    }
}
BENCHMARK(BM_LoadSkin)->Unit(benchmark::kMicrosecond);

// The same skin as a text editor keeps it: UTF-8, bare LF, brought into UTF-16 on reading.
void BM_LoadUtf8Skin(benchmark::State& state)
{
    std::ifstream in(kBundledSkin, std::ios::binary);
    const std::string utf16((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string utf8;
    for (std::size_t i = 2; i + 1 < utf16.size(); i += 2) {
        const unsigned unit = static_cast<unsigned char>(utf16[i]) | static_cast<unsigned char>(utf16[i + 1]) << 8;
        if (unit >= 0x80) {
            state.SkipWithError("the bundled skin is not ASCII");
            return;
        }
        if (unit != '\r')
            utf8 += static_cast<char>(unit);
    }
    const fs::path file = Scratch() / "aqua-utf8" / "aqua.skin.ini";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << utf8;
    for (const auto& entry : fs::directory_iterator(kBundledSkin.parent_path()))
        if (entry.path().extension() == ".png")
            fs::copy_file(entry.path(), file.parent_path() / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    std::u16string path = Device(file);
    for (auto _ : state) {
        CVantelSkin* skin = LoadSkin(path.c_str());
        benchmark::DoNotOptimize(skin);
        delete skin;
    }
}
BENCHMARK(BM_LoadUtf8Skin)->Unit(benchmark::kMicrosecond);

void BM_SaveSkin(benchmark::State& state)
{
    std::u16string path = Device(kBundledSkin);
    CVantelSkin* skin = LoadSkin(path.c_str());
    std::u16string target = Device(Scratch() / "saved.skin.ini");
    for (auto _ : state) {
        if (!SaveSkin(target.c_str(), skin))
            state.SkipWithError("save failed");
    }
    delete skin;
}
BENCHMARK(BM_SaveSkin)->Unit(benchmark::kMicrosecond);

void BM_LoadAndSaveSkin(benchmark::State& state)
{
    std::u16string path = Device(kBundledSkin);
    std::u16string target = Device(Scratch() / "saved.skin.ini");
    for (auto _ : state) {
        CVantelSkin* skin = LoadSkin(path.c_str());
        if (!SaveSkin(target.c_str(), skin))
            state.SkipWithError("save failed");
        delete skin;
    }
}
BENCHMARK(BM_LoadAndSaveSkin)->Unit(benchmark::kMicrosecond);

// One step of the editor's undo history: the document's text as SaveSkin writes it (taken at
// every commit point), and a document built back from it with its icons (each undo or redo).
void BM_SnapshotTake(benchmark::State& state)
{
    std::u16string path = Device(kBundledSkin);
    CVantelSkin* skin = LoadSkin(path.c_str());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::u16string text = SkinText(skin);
        bytes = text.size() * sizeof(char16_t);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["snapshot_bytes"] = static_cast<double>(bytes);
    delete skin;
}
BENCHMARK(BM_SnapshotTake)->Unit(benchmark::kMicrosecond);

void BM_SnapshotRestore(benchmark::State& state)
{
    std::u16string path = Device(kBundledSkin);
    CVantelSkin* skin = LoadSkin(path.c_str());
    const std::u16string text = SkinText(skin);
    const std::u16string folder = Device(kBundledSkin.parent_path()) + u"\\";
    delete skin;
    for (auto _ : state) {
        CVantelSkin* restored = SkinFromText(text, folder.c_str());
        benchmark::DoNotOptimize(restored);
        delete restored;
    }
}
BENCHMARK(BM_SnapshotRestore)->Unit(benchmark::kMicrosecond);

void BM_BuildSkinMenu10000(benchmark::State& state)
{
    std::u16string folder = Device(SkinTree());
    for (auto _ : state) {
        HMENU menu = CreatePopupMenu();
        PtrArray* catalogue = NewPtrArray(10);
        BuildSkinMenu(menu, folder.c_str(), catalogue);
        if (catalogue->count != 10000)
            state.SkipWithError("catalogue incomplete");
        DestroyMenu(menu);
        DestroyEntryArray(catalogue);
        delete catalogue;
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_BuildSkinMenu10000)->Unit(benchmark::kMillisecond);

// The folder search alone over the same tree: what the catalogue costs beyond the platform's
// listing is the difference to BM_BuildSkinMenu10000.
int ListTree(const std::u16string& folder)
{
    std::u16string pattern = folder + u"\\*.*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int files = 0;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            files += ListTree(folder + u"\\" + found.cFileName);
        else
            ++files;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return files;
}

void BM_FolderSearchOnly10000(benchmark::State& state)
{
    std::u16string folder = Device(SkinTree());
    for (auto _ : state) {
        if (ListTree(folder) != 10000)
            state.SkipWithError("tree incomplete");
    }
}
BENCHMARK(BM_FolderSearchOnly10000)->Unit(benchmark::kMillisecond);

// The same tree listed by find(1), process start included, for comparison.
void BM_FindOverTree10000(benchmark::State& state)
{
    std::string command = "find '" + SkinTree().string() + "' > /dev/null";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("find failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_FindOverTree10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same tree listed by ls -R, which sorts each folder by name as the folder search does (and
// find does not), process start included.
void BM_SortedListingOverTree10000(benchmark::State& state)
{
    std::string command = "LC_ALL=C ls -R '" + SkinTree().string() + "' > /dev/null";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ls failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_SortedListingOverTree10000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(Scratch(), ignored);
    return 0;
}
