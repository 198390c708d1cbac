// Icons of skin items: the kind chosen for a file, their sizes, and how each draws.
#include "draw/icon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::InputPath;
using testsupport::ToDevicePath;

constexpr std::uint32_t kBlue = 0xFF0000FF;

std::unique_ptr<IIcon> IconFor(const fs::path& path)
{
    return std::unique_ptr<IIcon>(CreateIconForFile(ToDevicePath(path).c_str()));
}

class IconTest : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(IconTest, FactoryIsMadeOnceAndKept)
{
    ImagingFactoryHolder* holder = GetImagingFactory();
    ASSERT_NE(holder, nullptr);
    EXPECT_NE(holder->factory, nullptr);
    EXPECT_EQ(GetImagingFactory(), holder);
}

// ".gif" anywhere in the path, in lower case, picks the shell's loader.
TEST_F(IconTest, KindFollowsTheGifRule)
{
    testsupport::ScratchDir scratch;
    struct Case {
        const char* name;
        const char* content;
        bool old;
        // clang-format off
    } cases[] = {
        {"x.gif", "icons/transparent.gif", true},
        {"x.GIF", "icons/transparent.gif", false},
        {"x.png", "icons/alpha.png", false},
        {"x.gif.png", "icons/alpha.png", true},
        {"x.Gif", "icons/transparent.gif", false},
        {"a.gifs/x.png", "icons/alpha.png", true},
    };
    // clang-format on
    fs::create_directory(scratch / "a.gifs");
    for (const Case& c : cases) {
        fs::copy_file(InputPath(c.content), scratch / c.name);
        const std::unique_ptr<IIcon> icon = IconFor(scratch / c.name);
        ASSERT_NE(icon, nullptr) << c.name;
        EXPECT_EQ(dynamic_cast<COldIcon*>(icon.get()) != nullptr, c.old) << c.name;
        EXPECT_EQ(dynamic_cast<CNewIcon*>(icon.get()) != nullptr, !c.old) << c.name;
        EXPECT_EQ(icon->width, c.content == std::string("icons/alpha.png") ? 4 : 3) << c.name;
        EXPECT_EQ(icon->height, 1) << c.name;
    }
}

// What the factory cannot decode gives no icon; the shell's loader gives an empty one.
TEST_F(IconTest, UndecodableFiles)
{
    testsupport::ScratchDir scratch;
    fs::copy_file(InputPath("malformed/icons/not_an_image.png"), scratch / "broken.gif");
    for (const char* file : {"malformed/icons/not_an_image.png", "malformed/icons/truncated.png",
                             "malformed/icons/claims_5000x5000.png", "icons/missing.png"})
        EXPECT_EQ(IconFor(InputPath(file)), nullptr) << file;
    EXPECT_EQ(IconFor("/dev/zero"), nullptr);

    const std::unique_ptr<IIcon> old = IconFor(scratch / "broken.gif");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->width, 0);
    EXPECT_EQ(old->height, 0);
    const std::unique_ptr<IIcon> none(CreateIconForFile(nullptr));
    ASSERT_NE(dynamic_cast<COldIcon*>(none.get()), nullptr);
    EXPECT_EQ(none->width, 0);

    gdi::Surface surface(4, 4, false, kBlue);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    old->Draw(dc, 0, 0);
    none->Draw(dc, 0, 0);
    CNewIcon empty(nullptr);
    EXPECT_EQ(empty.width, 0);
    empty.Draw(dc, 0, 0);
    EXPECT_EQ(surface.pixels, std::vector<std::uint32_t>(16, kBlue));
    DeleteDC(dc);
}

TEST_F(IconTest, OldIconLeavesTheKeyColourOut)
{
    struct Case {
        const char* file;
        std::vector<std::uint32_t> row; // what lands at x = 1..3 over blue
        // clang-format off
    } cases[] = {
        {"icons/keyed.gif", {kBlue, 0xFF00FF00, 0xFFFF0000}},
        // RGB(1, 255, 1) stays out, pure green drawn
        {"icons/transparent.gif", {0xFFFF0000, kBlue, 0xFF00FF00}},
        // the GIF's transparency
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::unique_ptr<IIcon> icon = IconFor(InputPath(c.file));
        ASSERT_NE(dynamic_cast<COldIcon*>(icon.get()), nullptr);
        gdi::Surface surface(5, 3, false, kBlue);
        HDC dc = gdi::MakeSurfaceDC(&surface);
        icon->Draw(dc, 1, 1);
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(surface.At(x, 0), kBlue);
            EXPECT_EQ(surface.At(x, 2), kBlue);
            EXPECT_EQ(surface.At(x, 1), x >= 1 && x <= 3 ? c.row[x - 1] : kBlue) << c.file << " x=" << x;
        }
        DeleteDC(dc);
    }
}

TEST_F(IconTest, NewIconDrawsAtItsSizeWithItsAlpha)
{
    const std::unique_ptr<IIcon> icon = IconFor(InputPath("icons/alpha.png"));
    ASSERT_NE(dynamic_cast<CNewIcon*>(icon.get()), nullptr);
    ASSERT_EQ(icon->width, 4);
    ASSERT_EQ(icon->height, 1);
    gdi::Surface surface(7, 3, false, 0xFF204060);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    icon->Draw(dc, 2, 1);
    const std::uint32_t row[] = {0xFF204060, 0xFF204060, 0xFFFF0000, 0xFF1020B0, 0xFF204060, 0xFF187048, 0xFF204060};
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(surface.At(x, 1), row[x]) << x;
        EXPECT_EQ(surface.At(x, 0), 0xFF204060u);
        EXPECT_EQ(surface.At(x, 2), 0xFF204060u);
    }
    DeleteDC(dc);
}

// Width and height from a PNG header (IHDR), or 0 x 0 for a file that is not one.
std::pair<int, int> HeaderSize(const fs::path& path)
{
    const std::vector<std::uint8_t> bytes = testsupport::ReadBytes(path);
    if (bytes.size() < 24)
        return {0, 0};
    const auto be32 = [&](std::size_t at) {
        return static_cast<int>((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]);
    };
    return {be32(16), be32(20)};
}

// Every image of the corpus gives an icon of its own size or no icon, by both kinds; the
// PngSuite's all load at 32 x 32. Each one is drawn as well.
TEST_F(IconTest, ImageCorpus)
{
    int files = 0;
    for (const char* folder : {"pngsuite", "crashers", "badpal"}) {
        for (const fs::directory_entry& entry :
             fs::directory_iterator(InputPath(std::string("image-corpus/png/") + folder))) {
            if (entry.path().extension() != ".png")
                continue;
            ++files;
            const auto [width, height] = HeaderSize(entry.path());
            const std::unique_ptr<IIcon> icon = IconFor(entry.path());
            const std::unique_ptr<IIcon> old(new COldIcon(ToDevicePath(entry.path()).c_str()));
            if (folder == std::string("pngsuite")) {
                ASSERT_NE(icon, nullptr) << entry.path();
                EXPECT_EQ(icon->width, 32) << entry.path();
                EXPECT_EQ(icon->height, 32) << entry.path();
                EXPECT_EQ(old->width, 32) << entry.path();
                EXPECT_EQ(old->height, 32) << entry.path();
            }
            for (IIcon* each : {icon.get(), old.get()}) {
                if (!each)
                    continue;
                const bool empty = each->width == 0 && each->height == 0;
                EXPECT_TRUE(empty || (each->width == width && each->height == height)) << entry.path();
                gdi::Surface surface(40, 40, false, kBlue);
                HDC dc = gdi::MakeSurfaceDC(&surface);
                each->Draw(dc, 4, 4);
                DeleteDC(dc);
            }
        }
    }
    EXPECT_GT(files, 80);
}

TEST_F(IconTest, FolderIconIsASmallShellIcon)
{
    testsupport::ScratchDir scratch;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
    HICON icon = LoadFolderIcon();
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(fs::is_directory(scratch / "garbwise" / "Programs"));

    gdi::Surface surface(40, 40, false, kBlue);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    int drawn = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (surface.At(x, y) != kBlue) {
                ++drawn;
                EXPECT_LT(x, 32); // the VGA small-icon size
                EXPECT_LT(y, 32);
            }
    EXPECT_GT(drawn, 0);
    DeleteDC(dc);
    EXPECT_TRUE(DestroyIcon(icon));
}

// Without a factory (COM never started before the first icon), every file goes to COldIcon,
// and the factory is not asked for again. Run in a fresh process of its own.
TEST(IconWithoutFactoryTest, EveryFileGoesToTheShellLoader)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = GetImagingFactory()->factory == nullptr;
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            ok = ok && GetImagingFactory()->factory == nullptr;
            std::unique_ptr<IIcon> icon(CreateIconForFile(ToDevicePath(InputPath("icons/alpha.png")).c_str()));
            ok = ok && dynamic_cast<COldIcon*>(icon.get()) && icon->width == 4 && icon->height == 1;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
