// Icon loading: the same bytes as a .png, .gif, .bmp and .jpg file, through CreateIconForFile
// (the imaging factory, or the shell's loader for ".gif"), then drawn onto a small surface at
// places that clip it on every side.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "draw/icon.h"
#include "fuzz_support.h"
#include "platform/com/com.h"
#include "platform/gdi/gdi.h"

namespace {

HDC canvas = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The image readers' complaints about damaged files would bury the fuzzer's own output.
    setenv("QT_LOGGING_RULES", "*.warning=false", 0);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    canvas = CreateCompatibleDC(nullptr);
    SelectObject(canvas, CreateBitmap(24, 24, 1, 32, nullptr));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char* const names[] = {"icon.png", "icon.gif", "icon.bmp", "icon.jpg"};
    for (const char* name : names) {
        const std::u16string path = fuzzsupport::WriteInput(name, data, size);
        IIcon* icon = CreateIconForFile(reinterpret_cast<const WCHAR*>(path.c_str()));
        if (!icon)
            continue;
        if (icon->width < 0 || icon->height < 0 || icon->width > 4096 || icon->height > 4096)
            fuzzsupport::Fail("an icon's size is out of range");
        if ((icon->width == 0) != (icon->height == 0))
            fuzzsupport::Fail("an icon has one side 0 and the other not");
        icon->Draw(canvas, 0, 0);
        icon->Draw(canvas, 20 - icon->width, 20 - icon->height);
        icon->Draw(canvas, -icon->width / 2, 30);
        delete icon;
    }
    return 0;
}
