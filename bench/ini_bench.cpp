// Reading and writing a skin-sized INI file (about 200 lines), as opening and saving a skin do.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/ini.h"
#include "platform/kernel/files.h"

namespace fs = std::filesystem;

namespace {

// A file shaped like a skin: general and shared sections, six item sections of 28 keys.
std::u16string SkinText()
{
    std::u16string text = u"[general]\r\nname=Benchmark skin\r\nvendor=Vantel\r\nurl=http://example.com/\r\n"
                          u"margin=2,2,2,2\r\n[indicators]\r\n";
    for (int i = 1; i <= 20; ++i)
        text += u"Zone" + std::u16string(1, char16_t(u'A' + i)) + u"Color=12,34,56\r\n";
    const char16_t* items[] = {u"battery", u"memory", u"store", u"brightness", u"storagecard", u"storage"};
    for (const char16_t* item : items) {
        text += u"[" + std::u16string(item) + u"]\r\n";
        text += u"Icon=icon.gif\r\nIconPos=2,4\r\nIndicator=30,4,200,16\r\nText=30,20,100,34\r\n"
                u"Label=104,20,200,34\r\nLabelText=My item label\r\nLabelBold=1\r\nTextBold=0\r\n";
        for (int i = 0; i < 20; ++i)
            text += u"Key" + std::u16string(1, char16_t(u'a' + i)) + u"=" + u"255,128,0\r\n";
    }
    return text;
}

struct Folder {
    Folder()
    {
        host = fs::temp_directory_path() / ("garbwise-ini-bench-" + std::to_string(getpid()));
        fs::create_directories(host);
        std::u16string text = SkinText();
        std::ofstream out(host / "bench.skin.ini", std::ios::binary);
        out.write("\xFF\xFE", 2);
        for (char16_t unit : text) {
            char bytes[2] = {char(unit & 0xFF), char(unit >> 8)};
            out.write(bytes, 2);
        }
    }
    ~Folder() { fs::remove_all(host); }
    std::u16string Device(const std::string& name) const { return kernel::DevicePath((host / name).string()); }
    fs::path host;
};

void BM_ReadIniFile(benchmark::State& state)
{
    Folder folder;
    std::u16string path = folder.Device("bench.skin.ini");
    for (auto _ : state) {
        IniNode* root = ReadIniFile(path.c_str());
        benchmark::DoNotOptimize(root);
        delete root;
    }
}
BENCHMARK(BM_ReadIniFile);

// The safe save: temporary file, flush to disk, rename over the old file.
void BM_WriteIniFile(benchmark::State& state)
{
    Folder folder;
    IniNode* root = ReadIniFile(folder.Device("bench.skin.ini").c_str());
    std::u16string path = folder.Device("saved.skin.ini");
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteIniFile(root, path.c_str()));
    delete root;
}
BENCHMARK(BM_WriteIniFile)->Unit(benchmark::kMicrosecond);

void BM_ReadThenWrite(benchmark::State& state)
{
    Folder folder;
    std::u16string source = folder.Device("bench.skin.ini");
    std::u16string target = folder.Device("saved.skin.ini");
    for (auto _ : state) {
        IniNode* root = ReadIniFile(source.c_str());
        benchmark::DoNotOptimize(WriteIniFile(root, target.c_str()));
        delete root;
    }
}
BENCHMARK(BM_ReadThenWrite)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
