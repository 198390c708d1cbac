// Inputs that the fuzz targets once stumbled on (tests/inputs/malformed/fuzz/), replayed through
// the same paths: each must load as the icon rules allow, or not at all, and never crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "draw/icon.h"
#include "platform/com/com.h"
#include "platform/gdi/gdi.h"
#include "support/test_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using testsupport::InputPath;
using testsupport::ScratchDir;

namespace {

// A PNG whose damaged text chunk declares almost 2 GB: libpng reserves that much before it finds
// the file too short. The picture is refused, as any damaged one.
TEST(FuzzRegression, HugeDeclaredChunkGivesNoIcon)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ScratchDir scratch;
    const fs::path input = InputPath("malformed/fuzz/png-itxt-2gb-chunk.png");
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(24, 24, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (const char* name : {"icon.png", "icon.gif", "icon.bmp", "icon.jpg"}) {
        SCOPED_TRACE(name);
        fs::copy_file(input, scratch / name);
        const std::u16string path = scratch.DevicePath(name);
        std::unique_ptr<IIcon> icon(CreateIconForFile(reinterpret_cast<const WCHAR*>(path.c_str())));
        if (icon) {
            EXPECT_EQ(icon->width, 0);
            EXPECT_EQ(icon->height, 0);
            icon->Draw(dc, 0, 0);
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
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
