// garbwise-render --diff as git difftool runs it: the two sheets, the changed pixels marked, and
// the exit statuses of diff(1).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "skin_tools/sheet_diff.h"
#include "support/reference_image.h"
#include "support/test_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using testsupport::InputPath;
using testsupport::ScratchDir;

namespace {

const std::string kRender = GARBWISE_RENDER_PROGRAM;

fs::path WriteSkin(const ScratchDir& scratch, const std::string& name, const std::string& replace = "",
                   const std::string& with = "")
{
    return toolstest::WriteCleanSkin(scratch.path(), name, replace, with);
}

class DiffTool : public testing::Test {
protected:
    gdi::Surface Sheet(const fs::path& skin)
    {
        const fs::path out = scratch_ / ("sheet-" + skin.filename().string() + ".png");
        const toolstest::RunResult r =
            toolstest::Run(kRender, {"--sheet", skin.string(), out.string()}, scratch_.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return testsupport::LoadPng(out);
    }

    ScratchDir scratch_;
};

TEST_F(DiffTool, ThePanelsAreBothSheetsAndTheirChangedPixels)
{
    const fs::path before = WriteSkin(scratch_, "before.skin.ini");
    // The battery's bar moves ten pixels to the right: its old and new places both change.
    const fs::path after =
        WriteSkin(scratch_, "after.skin.ini", "IndicatorRect=30,2,130,14", "IndicatorRect=40,2,140,14");
    const fs::path out = scratch_ / "diff.png";
    const toolstest::RunResult r =
        toolstest::Run(kRender, {"--diff", before.string(), after.string(), out.string()}, scratch_.path());
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");

    const gdi::Surface a = Sheet(before);
    const gdi::Surface b = Sheet(after);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    const gdi::Surface diff = testsupport::LoadPng(out);
    const int heading = diff.height - a.height;
    ASSERT_GT(heading, 0);
    const int pitch = (diff.width - a.width) / 2; // a panel and the gap after it
    ASSERT_EQ(diff.width, 3 * a.width + 2 * (pitch - a.width));
    EXPECT_EQ(testsupport::CompareWithReference(toolstest::Crop(diff, 0, heading, a.width, a.height), a, "diff-before"),
              "");
    EXPECT_EQ(
        testsupport::CompareWithReference(toolstest::Crop(diff, pitch, heading, b.width, b.height), b, "diff-after"),
        "");
    int changed = 0;
    int wrong = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const bool differs = a.At(x, y) != b.At(x, y);
            const bool marked = diff.At(2 * pitch + x, heading + y) == tools::kChangedPixel;
            changed += differs;
            wrong += differs != marked;
        }
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(wrong, 0) << "pixels marked otherwise than they changed";
}

TEST_F(DiffTool, ExitStatusesAreThoseOfDiff)
{
    const fs::path skin = WriteSkin(scratch_, "a.skin.ini");
    const fs::path copy = scratch_ / "copy.skin.ini";
    fs::copy_file(skin, copy);
    const fs::path out = scratch_ / "out.png";
    const fs::path notSkin = scratch_ / "notes.txt";
    const std::string notes = "just some notes\n";
    testsupport::WriteBytes(notSkin, std::vector<std::uint8_t>(notes.begin(), notes.end()));
    const struct {
        std::vector<std::string> args;
        int status;
        bool written;
    } cases[] = {
        {{"--diff", skin.string(), copy.string(), out.string()}, 0, true},
        {{"--diff", skin.string(), (scratch_ / "none.skin.ini").string(), out.string()}, 2, false},
        {{"--diff", notSkin.string(), skin.string(), out.string()}, 2, false},
        {{"--diff", skin.string(), copy.string()}, 2, false},
        {{"--diff", "--sheet", skin.string(), copy.string(), out.string()}, 2, false},
        {{"--diff", skin.string(), copy.string(), (scratch_ / "no" / "such" / "x.png").string()}, 2, false},
    };
    for (const auto& c : cases) {
        fs::remove(out);
        const toolstest::RunResult r = toolstest::Run(kRender, c.args, scratch_.path());
        EXPECT_EQ(r.status, c.status) << c.args[1] << " " << r.err;
        EXPECT_EQ(fs::exists(out), c.written) << c.args[1];
        EXPECT_EQ(r.err.empty(), c.status == 0) << r.err;
    }
    // "-" writes the picture to standard output; a lost write is trouble, not "differ".
    const toolstest::RunResult full =
        toolstest::Run(kRender, {"--diff", skin.string(), copy.string(), "-"}, scratch_.path(), {}, "/dev/full");
    EXPECT_EQ(full.status, 2) << full.err;
}

} // namespace
