// The shell's image loader, file icons and display names, and the Programs folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/shell/file_info.h"
#include "platform/shell/image_loading.h"
#include "platform/shell/shell_folders.h"
#include "support/test_support.h"

namespace {

using testsupport::InputPath;
using testsupport::ToDevicePath;

constexpr std::uint32_t kKey = 0xFF01FF01; // RGB(1, 255, 1)

HBITMAP Load(const std::filesystem::path& path) { return SHLoadImageFile(ToDevicePath(path).c_str()); }

// Transparent GIF pixels and pixels under half opacity become the key colour; the rest keep
// their colour and lose their alpha.
TEST(ImageLoadingTest, TransparencyBecomesTheKeyColour)
{
    struct Case {
        const char* file;
        std::vector<std::uint32_t> pixels;
        // clang-format off
    } cases[] = {
        {"icons/transparent.gif", {0xFFFF0000, kKey, 0xFF00FF00}},
        {"icons/alpha.png", {0xFFFF0000, 0xFF0000FF, kKey, kKey}},
        {"icons/keyed.gif", {kKey, 0xFF00FF00, 0xFFFF0000}},
    };
    // clang-format on
    for (const Case& c : cases) {
        HBITMAP bitmap = Load(InputPath(c.file));
        ASSERT_NE(bitmap, nullptr) << c.file;
        const gdi::Surface* surface = gdi::SurfaceOf(bitmap);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->width, static_cast<int>(c.pixels.size()));
        EXPECT_EQ(surface->height, 1);
        EXPECT_FALSE(surface->monochrome);
        EXPECT_EQ(surface->pixels, c.pixels) << c.file;
        BITMAP info{};
        EXPECT_NE(GetObjectW(bitmap, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, surface->width);
        DeleteObject(bitmap);
    }
}

TEST(ImageLoadingTest, RefusesWhatItMustNotLoad)
{
    testsupport::ScratchDir scratch;
    const auto fifo = scratch / "pipe.gif";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::filesystem::path& path :
         {scratch / "missing.gif", fifo, std::filesystem::path("/dev/zero"),
          InputPath("malformed/icons/claims_5000x5000.png"), InputPath("malformed/icons/not_an_image.png")})
        EXPECT_EQ(Load(path), nullptr) << path;
    EXPECT_EQ(SHLoadImageFile(nullptr), nullptr);
}

class FileInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        saved = old ? old : "";
        hadValue = old != nullptr;
        setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    }
    void TearDown() override
    {
        if (hadValue)
            setenv("XDG_DATA_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        gdi::SetScreenScale(2);
    }
    testsupport::ScratchDir scratch;
    std::string saved;
    bool hadValue = false;
};

TEST_F(FileInfoTest, ProgramsFolderIsMadeInTheDataFolder)
{
    WCHAR path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PROGRAMS, FALSE));
    EXPECT_EQ(std::u16string(path), ToDevicePath(scratch / "data" / "garbwise" / "Programs"));
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "data" / "garbwise" / "Programs"));
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PROGRAMS, TRUE)); // already there
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 5, TRUE));

    // A data folder whose Programs path would not fit in MAX_PATH units is refused.
    setenv("XDG_DATA_HOME", ("/" + std::string(250, 'd')).c_str(), 1);
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PROGRAMS, FALSE));
}

TEST_F(FileInfoTest, IconsAndDisplayNames)
{
    std::filesystem::create_directory(scratch / "Sub");
    testsupport::WriteBytes(scratch / "b.png", {1, 2, 3});
    ASSERT_EQ(mkfifo((scratch / "pipe").c_str(), 0600), 0); // never opened: the name decides
    struct Case {
        std::string name;
        bool small;
        int scale;
        int side;
        // clang-format off
    } cases[] = {
        {"Sub", true, 2, 32},
        {"b.png", true, 2, 32},
        {"pipe", true, 2, 32},
        {"Sub", false, 2, 64},
        {"b.png", true, 1, 16},
        {"Sub", true, 1, 16},
    };
    // clang-format on
    for (const Case& c : cases) {
        gdi::SetScreenScale(c.scale);
        SHFILEINFOW info{};
        const UINT flags = SHGFI_ICON | SHGFI_DISPLAYNAME | 0x40 | (c.small ? SHGFI_SMALLICON : 0);
        ASSERT_NE(SHGetFileInfo(scratch.DevicePath(c.name).c_str(), 0, &info, sizeof info, flags), 0u) << c.name;
        EXPECT_EQ(testsupport::U8(info.szDisplayName), c.name);
        const gdi::Icon* icon = gdi::IconOf(info.hIcon);
        ASSERT_NE(icon, nullptr) << c.name;
        EXPECT_EQ(icon->width, c.side);
        EXPECT_EQ(icon->height, c.side);
        // Something is drawn, and some of it is not transparent.
        EXPECT_TRUE(std::any_of(icon->pixels.begin(), icon->pixels.end(), [](std::uint32_t p) { return p >> 24; }));
        EXPECT_TRUE(DestroyIcon(info.hIcon));
    }
    // A folder and a file do not share their picture.
    gdi::SetScreenScale(2);
    SHFILEINFOW folder{}, file{};
    SHGetFileInfo(scratch.DevicePath("Sub").c_str(), 0, &folder, sizeof folder, SHGFI_ICON | SHGFI_SMALLICON);
    SHGetFileInfo(scratch.DevicePath("b.png").c_str(), 0, &file, sizeof file, SHGFI_ICON | SHGFI_SMALLICON);
    EXPECT_NE(gdi::IconOf(folder.hIcon)->pixels, gdi::IconOf(file.hIcon)->pixels);
    DestroyIcon(folder.hIcon);
    DestroyIcon(file.hIcon);

    // Display names only: no icon is made; a trailing backslash is not part of the name.
    SHFILEINFOW info{};
    ASSERT_NE(SHGetFileInfo((scratch.DevicePath("Sub") + u"\\").c_str(), 0, &info, sizeof info, 0x240), 0u);
    EXPECT_EQ(std::u16string(info.szDisplayName), u"Sub");
    EXPECT_EQ(info.hIcon, nullptr);
}

TEST_F(FileInfoTest, FailsForMissingPathsAndShortRecords)
{
    SHFILEINFOW info{};
    info.hIcon = reinterpret_cast<HICON>(&info);
    EXPECT_EQ(SHGetFileInfo(scratch.DevicePath("missing").c_str(), 0, &info, sizeof info, 0x141), 0u);
    EXPECT_EQ(info.hIcon, nullptr);
    EXPECT_EQ(SHGetFileInfo(scratch.DevicePath().c_str(), 0, &info, sizeof info - 1, 0x141), 0u);
    EXPECT_EQ(SHGetFileInfo(nullptr, 0, &info, sizeof info, 0x141), 0u);
}

} // namespace
