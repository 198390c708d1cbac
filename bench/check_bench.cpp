// The Problems list's cost per edit: the checker over the open document, beside the save of the
// same document to text (which it starts from) as the yardstick.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/com/com.h"
#include "platform/gdi/font.h"
#include "platform/kernel/files.h"
#include "skin/vantel_skin.h"
#include "skin_tools/check.h"

namespace {

const std::string kAqua = GARBWISE_SOURCE_DIR "/data/skins/aqua.skin.ini";

std::unique_ptr<CVantelSkin> Aqua()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    gdi::SetScreenScale(2);
    return std::unique_ptr<CVantelSkin>(LoadSkin(reinterpret_cast<const WCHAR*>(kernel::DevicePath(kAqua).c_str())));
}

void BM_CheckDocument(benchmark::State& state)
{
    const std::unique_ptr<CVantelSkin> skin = Aqua();
    for (auto _ : state)
        benchmark::DoNotOptimize(tools::CheckDocument(skin.get(), kAqua, tools::CheckOptions{}).findings.size());
}
BENCHMARK(BM_CheckDocument)->Unit(benchmark::kMillisecond);

void BM_SkinTextYardstick(benchmark::State& state)
{
    const std::unique_ptr<CVantelSkin> skin = Aqua();
    for (auto _ : state)
        benchmark::DoNotOptimize(SkinText(skin.get()).size());
}
BENCHMARK(BM_SkinTextYardstick)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
