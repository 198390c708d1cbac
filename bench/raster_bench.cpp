// The raster's blits, the cached glass bar and the screen fill, each beside its yardstick in the
// same process: h row copies with memcpy, QPainter drawing a premultiplied picture or a gradient
// bar, QImage::fill. See bench/README.md for how to run it and read the ratios.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstring>
#include <vector>

#include "draw/glass.h"
#include "platform/gdi/surface.h"
#include "ratio.h"

namespace {

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 640;
constexpr int kBarWidth = 100;

struct Screen {
    gdi::Surface surface{kScreenWidth, kScreenHeight};
    HDC dc = gdi::MakeSurfaceDC(&surface);
    ~Screen() { DeleteDC(dc); }
};

// A one-pixel column selected into a memory DC, as the flat glass fill keeps it.
struct Column {
    explicit Column(HDC target, int height)
    {
        gdi::Surface pixels(1, height);
        for (int y = 0; y < height; ++y)
            pixels.pixels[y] = 0xFF000000u | static_cast<std::uint32_t>(y * 0x050A0F);
        bitmap = gdi::MakeBitmap(std::move(pixels));
        dc = CreateCompatibleDC(target);
        previous = SelectObject(dc, bitmap);
    }
    ~Column()
    {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ previous;
};

void StretchColumn(benchmark::State& state)
{
    const int h = static_cast<int>(state.range(0));
    Screen screen;
    Column column(screen.dc, h);
    for (auto _ : state) {
        StretchBlt(screen.dc, 10, 10, kBarWidth, h, column.dc, 0, 0, 1, h, SRCCOPY);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(StretchColumn)->Arg(14)->Arg(20);

// The same bytes the stretch writes, copied row by row from a ready bar.
void RowMemcpy(benchmark::State& state)
{
    const int h = static_cast<int>(state.range(0));
    Screen screen;
    std::vector<std::uint32_t> bar(static_cast<std::size_t>(kBarWidth) * h, 0xFF336699u);
    for (auto _ : state) {
        for (int y = 0; y < h; ++y)
            std::memcpy(&screen.surface.pixels[static_cast<std::size_t>(10 + y) * kScreenWidth + 10],
                        &bar[static_cast<std::size_t>(y) * kBarWidth], kBarWidth * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(RowMemcpy)->Arg(14)->Arg(20);

// The same number of bytes in one memcpy, from a ready block to a block of the same size: the
// least that writing those pixels can cost.
void BlockMemcpy(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(kBarWidth) * static_cast<std::size_t>(state.range(0));
    std::vector<std::uint32_t> from(n, 0xFF336699u), to(n);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), n * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BlockMemcpy)->Arg(14)->Arg(20);

void GlassBarCached(benchmark::State& state)
{
    const int h = static_cast<int>(state.range(0));
    Screen screen;
    CGlassRoundRect fill(0xFF6060, 0xE00000, 0xA00000, 0xFF4040, 0x600000);
    const RECT bar{10, 10, 10 + kBarWidth, 10 + h};
    fill.DrawRange(screen.dc, bar, 0, kBarWidth);
    for (auto _ : state) {
        fill.DrawRange(screen.dc, bar, 0, kBarWidth);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GlassBarCached)->Arg(14)->Arg(20);

void FourZoneBar(benchmark::State& state)
{
    const int h = static_cast<int>(state.range(0));
    Screen screen;
    CGlassRoundRect red(0xFF6060, 0xE00000, 0xA00000, 0xFF4040, 0x600000);
    CGlassRoundRect yellow(0xFFFF80, 0xE0E000, 0xA0A000, 0xFFFF40, 0x606000);
    CGlassRoundRect green(0x80FF80, 0x00E000, 0x00A000, 0x40FF40, 0x006000);
    CGlassRoundRect gray(0xE0E0E0, 0xC0C0C0, 0x808080, 0xA0A0A0, 0x404040);
    const RECT bar{10, 10, 10 + kBarWidth, 10 + h};
    // The indicator's order: the empty part first, then the zones from the right.
    auto draw = [&] {
        gray.DrawRange(screen.dc, bar, 70, 100);
        green.DrawRange(screen.dc, bar, 30, 70);
        yellow.DrawRange(screen.dc, bar, 10, 30);
        red.DrawRange(screen.dc, bar, 0, 10);
    };
    draw();
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FourZoneBar)->Arg(14);

struct QtScreen {
    QImage image{kScreenWidth, kScreenHeight, QImage::Format_RGB32};
    QtScreen() { image.fill(Qt::white); }
};

void QPainterDrawImage(benchmark::State& state)
{
    const int h = static_cast<int>(state.range(0));
    QtScreen screen;
    QImage bar(kBarWidth, h, QImage::Format_ARGB32_Premultiplied);
    bar.fill(qRgba(0x60, 0x10, 0x10, 0xFF));
    // Transparent corners, so the picture is really premultiplied with alpha.
    bar.setPixel(0, 0, 0);
    bar.setPixel(kBarWidth - 1, h - 1, 0);
    QPainter painter(&screen.image);
    for (auto _ : state) {
        painter.drawImage(10, 10, bar);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(QPainterDrawImage)->Arg(14)->Arg(20);

void QPainterGradientBar(benchmark::State& state)
{
    const int h = static_cast<int>(state.range(0));
    QtScreen screen;
    QPainter painter(&screen.image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient gradient(0, 10, 0, 10 + h);
    gradient.setColorAt(0, QColor(0xFF, 0x60, 0x60));
    gradient.setColorAt(0.45, QColor(0xE0, 0x00, 0x00));
    gradient.setColorAt(0.5, QColor(0xA0, 0x00, 0x00));
    gradient.setColorAt(1, QColor(0xFF, 0x40, 0x40));
    painter.setBrush(gradient);
    painter.setPen(QColor(0x60, 0x00, 0x00));
    const double radius = (h - 2) / 2.0;
    for (auto _ : state) {
        painter.drawRoundedRect(QRectF(10, 10, kBarWidth - 1, h - 1), radius, radius);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(QPainterGradientBar)->Arg(14)->Arg(20);

void FillScreen(benchmark::State& state)
{
    Screen screen;
    const RECT all{0, 0, kScreenWidth, kScreenHeight};
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    for (auto _ : state) {
        FillRect(screen.dc, &all, brush);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FillScreen);

void QImageFill(benchmark::State& state)
{
    QtScreen screen;
    for (auto _ : state) {
        screen.image.fill(qRgb(0xC0, 0xC0, 0xC0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(QImageFill);

void SurfaceMemcpy(benchmark::State& state)
{
    Screen from;
    Screen to;
    for (auto _ : state) {
        std::memcpy(to.surface.pixels.data(), from.surface.pixels.data(),
                    from.surface.pixels.size() * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(SurfaceMemcpy);

} // namespace

int main(int argc, char** argv)
{
    return benchratio::Main(argc, argv,
                            {
                                {"StretchColumn/14", "RowMemcpy/14", "StretchBlt column 100x14 / memcpy rows"},
                                {"StretchColumn/20", "RowMemcpy/20", "StretchBlt column 100x20 / memcpy rows"},
                                {"StretchColumn/14", "BlockMemcpy/14", "StretchBlt column 100x14 / one memcpy"},
                                {"StretchColumn/20", "BlockMemcpy/20", "StretchBlt column 100x20 / one memcpy"},
                                {"GlassBarCached/14", "QPainterDrawImage/14", "glass bar 100x14 / drawImage"},
                                {"GlassBarCached/20", "QPainterDrawImage/20", "glass bar 100x20 / drawImage"},
                                {"GlassBarCached/14", "QPainterGradientBar/14", "glass bar 100x14 / QPainter bar"},
                                {"GlassBarCached/20", "QPainterGradientBar/20", "glass bar 100x20 / QPainter bar"},
                                {"FourZoneBar/14", "QPainterDrawImage/14", "four-zone bar 100x14 / drawImage"},
                                {"FillScreen", "QImageFill", "FillRect 480x640 / QImage::fill"},
                                {"FillScreen", "SurfaceMemcpy", "FillRect 480x640 / memcpy"},
                            });
}
