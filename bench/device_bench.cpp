// What the preview pays at every paint for the device figures: the power status, the memory and
// store figures, a card query, and the two backlight reads over a registry file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "backlight/brightness.h"
#include "platform/kernel/device.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/power.h"
#include "platform/kernel/registry.h"

namespace {

void BM_PowerStatus(benchmark::State& state)
{
    SYSTEM_POWER_STATUS_EX status{};
    for (auto _ : state) {
        GetSystemPowerStatusEx(&status, TRUE);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_PowerStatus);

void BM_MemoryStatus(benchmark::State& state)
{
    MEMORYSTATUS status{};
    for (auto _ : state) {
        status.dwLength = sizeof status;
        GlobalMemoryStatus(&status);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_MemoryStatus);

void BM_StoreInformation(benchmark::State& state)
{
    STORE_INFORMATION info{};
    for (auto _ : state) {
        GetStoreInformation(&info);
        benchmark::DoNotOptimize(info);
    }
}
BENCHMARK(BM_StoreInformation);

void BM_DiskFreeSpace(benchmark::State& state)
{
    ULARGE_INTEGER free{}, total{};
    for (auto _ : state) {
        GetDiskFreeSpaceExW(u"\\tmp", &free, &total, nullptr);
        benchmark::DoNotOptimize(free);
    }
}
BENCHMARK(BM_DiskFreeSpace);

// The slider's update: both levels, each opening the key of an unchanged registry file.
void BM_BacklightReads(benchmark::State& state)
{
    std::filesystem::path file = std::filesystem::temp_directory_path() / "garbwise-bench-registry.reg";
    std::ofstream(file) << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\ControlPanel\\Backlight]\n"
                           "\"BrightNess\"=dword:0000000a\n\"ACBrightNess\"=dword:00000012\n"
                           "\"MAXBrightness\"=dword:00000014\n";
    setenv("GARBWISE_REGISTRY", file.c_str(), 1);
    CStandartBrightness controller;
    for (auto _ : state) {
        benchmark::DoNotOptimize(controller.GetBatteryLevel());
        benchmark::DoNotOptimize(controller.GetAcLevel());
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_BacklightReads);

void BM_ParseRegistryFixture(benchmark::State& state)
{
    std::ifstream in(std::string(GARBWISE_SOURCE_DIR) + "/tests/inputs/kernel/backlight-utf16.reg", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state)
        benchmark::DoNotOptimize(kernel::ParseRegistryText(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseRegistryFixture);

// A profile of many card lines (20,000 at most of them fit the 1 MB cap): each line finds
// its card by the folded path.
void BM_ProfileOfManyCards(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
        text += "card[\\Card " + std::to_string(i) + "].total = 2G\n";
    for (auto _ : state) {
        kernel::SimulatedDevice device;
        benchmark::DoNotOptimize(device.ApplyProfile(text, nullptr));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProfileOfManyCards)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
