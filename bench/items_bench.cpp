// Drawing one battery item (icon, bar, value text, label) onto a 480 x 100 memory surface, as
// the preview canvas does at every repaint. Cold: the first draw after the style was re-applied
// and the palettes dropped their caches, so fonts and fill images are built again. Warm: a
// repaint with nothing changed.
#include <benchmark/benchmark.h>

#include <string>

#include "core/ptr_array.h"
#include "draw/icon.h"
#include "draw/glass.h"
#include "items/system_indicators.h"
#include "items/vantel_item.h"
#include "platform/com/com.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/device.h"
#include "skin/item_style.h"

namespace {

std::u16string InputsFolder()
{
    std::u16string folder;
    for (char c : std::string(GARBWISE_SOURCE_DIR "/tests/inputs/items/"))
        folder.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
    return folder;
}

struct Scene {
    Scene()
    {
        kernel::Device().SetBatteryPercent(45);
        kernel::Device().SetBatteryFlag(0);
        kernel::Device().SetAcLineStatus(0); // no host figure is read while drawing
        style.indicatorRect = RECT{30, 5, 230, 19};
        style.textRect = RECT{240, 0, 300, 24};
        style.textBold = true;
        style.labelRect = RECT{310, 0, 470, 24};
        style.textColor = RGB(255, 255, 255);
        style.labelColor = RGB(200, 220, 255);
        style.SetLabel(u"Battery");
        style.SetLabelVisible(true);
        style.SetIconFile(u"battery.png");
        style.LoadIcon(InputsFolder().c_str());
        PtrArray* zones = NewPtrArray(10);
        zones->Push(new CGlassRoundRect(0x6060FF, 0x0000E0, 0x0000A0, 0x4040FF, 0x000060));
        zones->Push(new CGlassRoundRect(0x80FFFF, 0x00E0E0, 0x00A0A0, 0x40FFFF, 0x006060));
        zones->Push(new CGlassRoundRect(0x80FF80, 0x00E000, 0x00A000, 0x40FF40, 0x006000));
        zones->Push(new CGlassRoundRect(0xE0E0E0, 0xC0C0C0, 0x808080, 0xA0A0A0, 0x404040));
        style.SetZones(zones);
        item = new CVantelItem(new CBattery(0, 0, 0, 0), &style, ITEM_BATTERY);
        item->SetOrigin(4, 40);

        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, 480, 100);
        previous = SelectObject(dc, bitmap);
        SelectObject(dc, GetStockObject(WHITE_PEN));
    }
    ~Scene()
    {
        delete item;
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
        kernel::Device().Reset();
    }
    void DropCaches()
    {
        PtrArray* zones = style.GetZones();
        for (int i = 0; i < zones->count; ++i)
            static_cast<CGlassRect*>(zones->items[i])->ReleaseCache();
        item->SetStyle(&style); // drops the fonts
    }

    ItemStyle style;
    CVantelItem* item = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};

// Every part must be there, or the figures measure less than a real item.
bool Complete(const Scene& scene, benchmark::State& state)
{
    const IIcon* icon = scene.style.GetIcon();
    if (!icon || icon->width == 0) {
        state.SkipWithError("the icon did not load");
        return false;
    }
    return true;
}

void BM_BatteryItemCold(benchmark::State& state)
{
    Scene scene;
    if (!Complete(scene, state))
        return;
    for (auto _ : state) {
        scene.DropCaches();
        scene.item->Draw(scene.dc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BatteryItemCold)->Unit(benchmark::kMicrosecond);

void BM_BatteryItemWarm(benchmark::State& state)
{
    Scene scene;
    if (!Complete(scene, state))
        return;
    scene.item->Draw(scene.dc);
    for (auto _ : state) {
        scene.item->Draw(scene.dc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BatteryItemWarm)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CoUninitialize();
    return 0;
}
