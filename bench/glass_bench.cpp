#include <benchmark/benchmark.h>

#include "draw/glass.h"
#include "platform/gdi/surface.h"

namespace {

struct Screen {
    gdi::Surface surface{480, 640};
    HDC dc = gdi::MakeSurfaceDC(&surface);
    ~Screen() { DeleteDC(dc); }
};

void GlassDrawRangeCached(benchmark::State& state)
{
    Screen screen;
    CGlassRoundRect fill(0xFF6060, 0xE00000, 0xA00000, 0xFF4040, 0x600000);
    const RECT bar{10, 10, 10 + static_cast<int>(state.range(0)), 30};
    fill.DrawRange(screen.dc, bar, 0, bar.right - bar.left);
    for (auto _ : state)
        fill.DrawRange(screen.dc, bar, 0, bar.right - bar.left);
}
BENCHMARK(GlassDrawRangeCached)->Arg(100)->Arg(400);

void GlassBuildAndDraw(benchmark::State& state)
{
    Screen screen;
    CGlassRoundRect fill(0xFF6060, 0xE00000, 0xA00000, 0xFF4040, 0x600000);
    const RECT bar{10, 10, 110, 10 + static_cast<int>(state.range(0))};
    for (auto _ : state) {
        fill.ReleaseCache();
        fill.DrawRange(screen.dc, bar, 0, 100);
    }
}
BENCHMARK(GlassBuildAndDraw)->Arg(12)->Arg(20)->Arg(40);

void IndicatorBarFourZones(benchmark::State& state)
{
    Screen screen;
    CGlassRoundRect red(0xFF6060, 0xE00000, 0xA00000, 0xFF4040, 0x600000);
    CGlassRoundRect yellow(0xFFFF80, 0xE0E000, 0xA0A000, 0xFFFF40, 0x606000);
    CGlassRoundRect green(0x80FF80, 0x00E000, 0x00A000, 0x40FF40, 0x006000);
    CGlassRoundRect gray(0xE0E0E0, 0xC0C0C0, 0x808080, 0xA0A0A0, 0x404040);
    const RECT bar{10, 10, 210, 22};
    for (auto _ : state) {
        gray.DrawRange(screen.dc, bar, 150, 200);
        green.DrawRange(screen.dc, bar, 50, 150);
        yellow.DrawRange(screen.dc, bar, 20, 50);
        red.DrawRange(screen.dc, bar, 0, 20);
    }
}
BENCHMARK(IndicatorBarFourZones);

void FillScreen(benchmark::State& state)
{
    Screen screen;
    const RECT all{0, 0, 480, 640};
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    for (auto _ : state)
        FillRect(screen.dc, &all, brush);
}
BENCHMARK(FillScreen);

void RoundRectBar(benchmark::State& state)
{
    Screen screen;
    for (auto _ : state)
        RoundRect(screen.dc, 10, 10, 210, 30, 18, 18);
}
BENCHMARK(RoundRectBar);

} // namespace

BENCHMARK_MAIN();
