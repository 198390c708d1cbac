// Text and icon costs per paint of an item: drawing a value text, measuring, remaking a font,
// loading and drawing an icon, and a file browser row's shell icon.
#include <benchmark/benchmark.h>

#include <string>

#include "draw/icon.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/shell/file_info.h"

namespace {

const std::u16string kInputs = [] {
    std::u16string path;
    for (char c : std::string(GARBWISE_SOURCE_DIR "/tests/inputs/"))
        path += c == '/' ? u'\\' : static_cast<char16_t>(c);
    return path;
}();

HFONT ItemFont(LONG height, bool bold)
{
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    font.lfHeight = height;
    if (bold)
        font.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&font);
}

struct Screen {
    gdi::Surface surface{480, 100};
    HDC dc = gdi::MakeSurfaceDC(&surface);
    ~Screen() { DeleteDC(dc); }
};

void BM_DrawValueText(benchmark::State& state)
{
    Screen screen;
    HFONT font = ItemFont(-13, state.range(0) != 0);
    SelectObject(screen.dc, font);
    SetBkMode(screen.dc, TRANSPARENT);
    RECT rect{100, 10, 160, 24};
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawTextW(screen.dc, u"42.7M", -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER));
    SelectObject(screen.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}
BENCHMARK(BM_DrawValueText)->Arg(0)->Arg(1);

void BM_TextExtent(benchmark::State& state)
{
    Screen screen;
    SIZE size{};
    for (auto _ : state)
        benchmark::DoNotOptimize(GetTextExtentPoint32W(screen.dc, u"(x:10 y:20), (w:100, h:8)", 25, &size));
}
BENCHMARK(BM_TextExtent);

// What re-applying a style costs for one text: a new font, its first use, and its deletion.
void BM_RemakeFont(benchmark::State& state)
{
    Screen screen;
    RECT rect{0, 0, 80, 20};
    LONG height = -9;
    for (auto _ : state) {
        HFONT font = ItemFont(height, true);
        HGDIOBJ old = SelectObject(screen.dc, font);
        DrawTextW(screen.dc, u"100%", -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        SelectObject(screen.dc, old);
        DeleteObject(font);
        height = height == -30 ? -9 : height - 1;
    }
}
BENCHMARK(BM_RemakeFont);

void BM_LoadIcon(benchmark::State& state)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::u16string path =
        kInputs + (state.range(0) ? u"icons\\keyed.gif" : u"image-corpus\\png\\pngsuite\\basn6a08.png");
    for (auto _ : state)
        delete CreateIconForFile(path.c_str());
    CoUninitialize();
}
BENCHMARK(BM_LoadIcon)->Arg(0)->Arg(1);

void BM_DrawIcon(benchmark::State& state)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::u16string path = kInputs + u"image-corpus\\png\\pngsuite\\basn6a08.png";
    IIcon* icon = CreateIconForFile(path.c_str());
    Screen screen;
    for (auto _ : state)
        icon->Draw(screen.dc, 4, 4);
    delete icon;
    CoUninitialize();
}
BENCHMARK(BM_DrawIcon);

void BM_ShellIcon(benchmark::State& state)
{
    const std::u16string path = kInputs + u"icons\\alpha.png";
    for (auto _ : state) {
        SHFILEINFOW info{};
        SHGetFileInfo(path.c_str(), 0, &info, sizeof info, SHGFI_ICON | 0x40 | SHGFI_SMALLICON);
        DestroyIcon(info.hIcon);
    }
}
BENCHMARK(BM_ShellIcon);

} // namespace

BENCHMARK_MAIN();
