// garbwise-render --gallery: the catalogue's skins under a folder in one contact sheet, each
// tile the renderer's own picture of that skin alone.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "skin_tools/gallery.h"
#include "skin_tools/render.h"
#include "platform/com/com.h"
#include "platform/gdi/font.h"
#include "platform/gdi/surface.h"
#include "support/reference_image.h"
#include "support/test_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

const std::string kRender = GARBWISE_RENDER_PROGRAM;

class GalleryTool : public testing::Test {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void SetUp() override { gdi::SetScreenScale(2); }

    // The bundled skins with their icons, plus what the catalogue leaves out.
    fs::path Folder()
    {
        const fs::path folder = scratch / "skins";
        fs::copy(GARBWISE_DATA_DIR "/skins", folder, fs::copy_options::recursive);
        std::ofstream(folder / "notes.txt") << "not a skin";
        std::ofstream(folder / "UPPER.SKIN.INI") << "[general]";
        return folder;
    }

    ScratchDir scratch;
};

TEST_F(GalleryTool, EveryTileIsTheRenderersPictureOfThatSkin)
{
    const fs::path folder = Folder();
    const fs::path out = scratch / "gallery.png";
    const toolstest::RunResult run =
        toolstest::Run(kRender, {"--gallery", folder.string(), out.string()}, scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "no progress bar off a terminal";
    const gdi::Surface sheet = testsupport::LoadPng(out);

    std::vector<std::string> paths;
    std::string error;
    ASSERT_TRUE(tools::FindSkins(folder.string(), &paths, &error)) << error;
    ASSERT_EQ(paths.size(), 3u) << "aqua, classic and dark/carbon; not notes.txt nor UPPER.SKIN.INI";
    const tools::Gallery gallery = tools::RenderGallery(folder.string(), paths, tools::RenderRequest{});
    ASSERT_EQ(gallery.error, "");
    EXPECT_EQ(gallery.shrink, 1);
    ASSERT_EQ(gallery.tiles.size(), 3u);
    EXPECT_EQ(testsupport::CompareWithReference(sheet, gallery.surface, "gallery-bundled"), "");

    bool sawSubfolder = false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const tools::GalleryTile& tile = gallery.tiles[i];
        SCOPED_TRACE(tile.label);
        EXPECT_EQ(tile.error, "");
        EXPECT_EQ((folder / tile.label).lexically_normal(), fs::path(paths[i]).lexically_normal());
        sawSubfolder |= tile.label == "dark/carbon.skin.ini";
        const fs::path single = scratch / ("single-" + std::to_string(i) + ".png");
        ASSERT_EQ(toolstest::Run(kRender, {paths[i], single.string()}, scratch.path()).status, 0);
        const gdi::Surface alone = testsupport::LoadPng(single);
        ASSERT_EQ(tile.width, alone.width);
        ASSERT_EQ(tile.height, alone.height);
        EXPECT_EQ(
            testsupport::CompareWithReference(
                toolstest::Crop(sheet, tile.x + 6, tile.pictureTop, alone.width, alone.height), alone, "gallery-tile"),
            "");
        // The caption line above holds the label's ink.
        const gdi::Surface caption = toolstest::Crop(sheet, tile.x, tile.y, alone.width, tile.pictureTop - tile.y);
        EXPECT_TRUE(std::any_of(caption.pixels.begin(), caption.pixels.end(),
                                [](std::uint32_t p) { return (p & 0xFFFFFF) == 0; }));
    }
    EXPECT_TRUE(sawSubfolder);
}

// The tiles come by folder (the folder itself first, then each subfolder), each in name order,
// under a heading per folder; a caption is the skin's name (its file's without one) over its
// vendor, in letters of a readable size.
TEST_F(GalleryTool, TilesAreGroupedByFolderAndCaptionedWithNameAndVendor)
{
    const fs::path folder = Folder();
    // After "dark" by name, still with the folder's own skins; no name and no vendor of its own.
    std::ofstream(folder / "zz.skin.ini", std::ios::binary) << std::string("\xFF\xFE[\0g\0e\0n\0e\0r\0a\0l\0]\0", 20);
    std::vector<std::string> paths;
    std::string error;
    ASSERT_TRUE(tools::FindSkins(folder.string(), &paths, &error)) << error;
    const tools::Gallery gallery = tools::RenderGallery(folder.string(), paths, tools::RenderRequest{});
    ASSERT_EQ(gallery.error, "");
    std::vector<std::string> order, folders, names, vendors;
    for (const tools::GalleryTile& tile : gallery.tiles) {
        order.push_back(tile.label);
        folders.push_back(tile.folder);
        names.push_back(tile.name);
        vendors.push_back(tile.vendor);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"aqua.skin.ini", "classic.skin.ini", "zz.skin.ini", "dark/carbon.skin.ini"}));
    EXPECT_EQ(folders, (std::vector<std::string>{"", "", "", "dark"}));
    EXPECT_EQ(names, (std::vector<std::string>{"Aqua", "Classic", "zz.skin.ini", "Carbon"}));
    EXPECT_EQ(vendors, (std::vector<std::string>{"Garbwise", "Garbwise", "", "Garbwise"}));
    ASSERT_EQ(gallery.headings.size(), 2u);
    EXPECT_EQ(gallery.headings[0], 0);
    // The subfolder's heading lies below every tile of the folder's own.
    EXPECT_GE(gallery.headings[1], gallery.tiles[2].pictureTop + gallery.tiles[2].height);
    EXPECT_GT(gallery.tiles[3].y, gallery.headings[1]);

    // The name's ink: at least 10 rows of black from its cap to its base.
    const tools::GalleryTile& aqua = gallery.tiles[0];
    int top = -1, bottom = -1;
    for (int y = aqua.y; y < aqua.y + (aqua.pictureTop - aqua.y) / 2 + 3; ++y)
        for (int x = aqua.x; x < aqua.x + 80; ++x)
            if ((gallery.surface.At(x, y) & 0xFFFFFF) == 0) {
                top = top < 0 ? y : top;
                bottom = y;
            }
    EXPECT_GE(bottom - top + 1, 10) << "the name's letters are " << bottom - top + 1 << " pixels tall";
}

// An unreadable skin is listed with its reason and the others are still drawn; exit 1.
TEST_F(GalleryTool, UnreadableSkinsAreListedAndTheRestDrawn)
{
    const fs::path folder = Folder();
    fs::create_symlink(scratch / "nowhere", folder / "gone.skin.ini");
    const fs::path out = scratch / "gallery.png";
    const toolstest::RunResult run =
        toolstest::Run(kRender, {"--gallery", folder.string(), out.string()}, scratch.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find((folder / "gone.skin.ini").string() + ": No such file or directory\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("1 of 4 skins could not be drawn"), std::string::npos) << run.err;
    const gdi::Surface sheet = testsupport::LoadPng(out);
    std::vector<std::string> paths;
    std::string error;
    ASSERT_TRUE(tools::FindSkins(folder.string(), &paths, &error));
    const tools::Gallery gallery = tools::RenderGallery(folder.string(), paths, tools::RenderRequest{});
    int drawn = 0;
    for (const tools::GalleryTile& tile : gallery.tiles)
        drawn += tile.error.empty() && tile.width > 0;
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(testsupport::CompareWithReference(sheet, gallery.surface, "gallery-unreadable"), "");
}

// Pictures that would make the sheet too large shrink, every one by the same whole factor.
TEST_F(GalleryTool, ALargeGalleryShrinksItsPicturesToStayWithinTheLimit)
{
    const fs::path folder = scratch / "tall";
    fs::create_directories(folder);
    std::string text = toolstest::Slurp(GARBWISE_DATA_DIR "/skins/aqua.skin.ini");
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        const fs::path path = folder / ("s" + std::to_string(i) + ".skin.ini");
        std::ofstream(path, std::ios::binary) << text;
        paths.push_back(path.string());
    }
    const tools::Gallery one = tools::RenderGallery(folder.string(), {paths[0]}, tools::RenderRequest{});
    ASSERT_EQ(one.shrink, 1);
    // 40 copies of a 480 x 240 picture fit; so many more that the area passes 8192 x 8192 do not.
    tools::Gallery many;
    std::vector<std::string> copies;
    for (int i = 0; i < 600; ++i)
        copies.push_back(paths[static_cast<std::size_t>(i) % paths.size()]);
    many = tools::RenderGallery(folder.string(), copies, tools::RenderRequest{});
    ASSERT_EQ(many.error, "");
    EXPECT_EQ(many.shrink, 2);
    EXPECT_LE(many.surface.width, tools::kMaxPictureSide);
    EXPECT_LE(many.surface.height, tools::kMaxPictureSide);
    EXPECT_EQ(many.tiles[0].width, (one.tiles[0].width + 1) / 2);
    EXPECT_EQ(many.tiles[0].height, (one.tiles[0].height + 1) / 2);
}

// On a terminal, standard error shows one line that rewrites itself as the skins are read and
// drawn, and ends full.
TEST_F(GalleryTool, ATerminalShowsAProgressBar)
{
    const fs::path folder = Folder();
    const std::string out = (scratch / "gallery.png").string();
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(kRender.c_str(), kRender.c_str(), "--gallery", folder.c_str(), out.c_str(), nullptr);
        _exit(127);
    }
    std::string shown;
    char buffer[256];
    for (;;) {
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_NE(shown.find("\r[#"), std::string::npos) << shown;
    EXPECT_NE(shown.find("reading 1/3"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[" + std::string(40, '#') + "] drawing 3/3"), std::string::npos) << shown;
    EXPECT_TRUE(fs::exists(out));
}

TEST_F(GalleryTool, CommandLineErrors)
{
    const fs::path out = scratch / "gallery.png";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--gallery", (scratch / "missing").string(), out.string()}, 1, "No such file or directory"},
        {{"--gallery", scratch.path().string(), out.string()}, 1, "no skin found"},
        {{"--gallery", "--sheet", scratch.path().string(), out.string()}, 2, "cannot be used together"},
        {{"--gallery", scratch.path().string()}, 2, "needs a folder and an output file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const toolstest::RunResult run = toolstest::Run(kRender, c.args, scratch.path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
