// Inputs that the fuzz targets once stumbled on (tests/inputs/malformed/fuzz/), replayed through
// the same paths: each must load as the icon rules allow, or not at all, and never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "draw/icon.h"
#include "platform/com/com.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "support/test_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using testsupport::InputPath;
using testsupport::ScratchDir;

namespace {

// A PNG whose damaged text chunk declares almost 2 GB: libpng reserves that much before it finds
// the file too short. The picture is refused, as any damaged one: the imaging factory decodes no
// image from it, so there is no icon at all, and a name with ".gif" goes to the shell's loader,
// which loads no bitmap, so the icon is empty and draws nothing.
TEST(FuzzRegression, HugeDeclaredChunkGivesNoIcon)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(GetImagingFactory()->factory);
    ScratchDir scratch;
    const fs::path input = InputPath("malformed/fuzz/png-itxt-2gb-chunk.png");
    constexpr std::uint32_t kBackground = gdi::PixelFromColor(RGB(0x12, 0x34, 0x56));
    struct Case {
        const char* name;
        bool emptyOldIcon; // else no icon
    };
    const Case cases[] = {{"icon.png", false}, {"icon.bmp", false}, {"icon.jpg", false}, {"icon.gif", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file(input, scratch / c.name);
        const std::u16string path = scratch.DevicePath(c.name);
        std::unique_ptr<IIcon> icon(CreateIconForFile(reinterpret_cast<const WCHAR*>(path.c_str())));
        if (!c.emptyOldIcon) {
            EXPECT_EQ(icon, nullptr);
            continue;
        }
        ASSERT_NE(icon, nullptr);
        EXPECT_NE(dynamic_cast<COldIcon*>(icon.get()), nullptr);
        EXPECT_EQ(icon->width, 0);
        EXPECT_EQ(icon->height, 0);
        gdi::Surface surface(24, 24, false, kBackground);
        HDC dc = gdi::MakeSurfaceDC(&surface);
        icon->Draw(dc, 0, 0);
        EXPECT_EQ(std::count(surface.pixels.begin(), surface.pixels.end(), kBackground),
                  static_cast<std::ptrdiff_t>(surface.pixels.size()));
        DeleteDC(dc);
    }
    CoUninitialize();
}

TEST(FuzzRegression, CheckerNamesTheDamagedIcon)
{
    ScratchDir scratch;
    fs::copy_file(InputPath("malformed/fuzz/png-itxt-2gb-chunk.png"), scratch / "bad.png");
    const fs::path skin = scratch / "bad.skin.ini";
    testsupport::WriteUtf16(skin, u"[battery]\r\nIconFile=bad.png\r\n");
    const toolstest::RunResult result = toolstest::Run(GARBWISE_CHECK_PROGRAM, {skin.string()}, scratch.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(
        result.out.find(skin.string() + ":battery:IconFile: the icon \"bad.png\" is not a picture the editor can load"),
        std::string::npos)
        << result.out;
}

} // namespace
