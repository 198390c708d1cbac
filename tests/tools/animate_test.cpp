// garbwise-render --animate, read back with giflib: the frames, their delays, the loop, and the
// first and last frames against the renderer's still pictures of the same states.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "support/reference_image.h"
#include "support/test_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

const std::string kRender = GARBWISE_RENDER_PROGRAM;

// What Read gets out of a file. Frame i and delay i belong together, and a file that cannot be
// opened or decoded leaves the defaults, with no frames.
struct ReadGif {
    int width = 0;
    int height = 0;
    bool loops = false;
    std::vector<gdi::Surface> frames;
    std::vector<int> delays; // hundredths of a second
};

// Draws each frame on a surface of its own, not over the one before, and applies neither
// transparency nor disposal. The pictures therefore match what a viewer shows as long as each
// frame covers the whole screen in opaque pixels.
ReadGif Read(const fs::path& path)
{
    ReadGif out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return out;
    if (DGifSlurp(gif) == GIF_OK) {
        out.width = gif->SWidth;
        out.height = gif->SHeight;
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            // A frame's own colour table takes precedence over the one shared by the file.
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            gdi::Surface frame(out.width, out.height);
            for (int y = 0; y < image.ImageDesc.Height; ++y) {
                for (int x = 0; x < image.ImageDesc.Width; ++x) {
                    // The raster is packed by the width of this image, which may be smaller than
                    // the screen; Left and Top then place it on the frame.
                    const GifColorType c = map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
                    frame.At(image.ImageDesc.Left + x, image.ImageDesc.Top + y) =
                        gdi::kOpaque | (c.Red << 16) | (c.Green << 8) | c.Blue;
                }
            }
            out.frames.push_back(std::move(frame));
            // A frame without a graphics control block gets the delay 0 and still takes its place
            // in the list, which keeps both lists in step.
            GraphicsControlBlock control{};
            DGifSavedExtensionToGCB(gif, i, &control);
            out.delays.push_back(control.DelayTime);
            for (int e = 0; e < image.ExtensionBlockCount; ++e) {
                const ExtensionBlock& block = image.ExtensionBlocks[e];
                // The loop extension is known by its 11-byte name. One on any frame marks the
                // whole file as looping; the repeat count is not looked at.
                if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                    std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0")
                    out.loops = true;
            }
        }
    }
    DGifCloseFile(gif, &error);
    return out;
}

// The largest difference of one colour channel between two pictures of the same size.
int LargestChannelDifference(const gdi::Surface& a, const gdi::Surface& b)
{
    // Shifts 0, 8 and 16 pick blue, green and red; the top byte is left out. For 0x102030 against
    // 0x10262C the differences are 0, 6 and 4, so the result is 6.
    int largest = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift <= 16; shift += 8)
            largest = std::max(largest, std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                                                 static_cast<int>((b.pixels[i] >> shift) & 0xFF)));
    return largest;
}

class AnimateTool : public testing::Test {
protected:
    // Renders one still picture for the given figures and loads it back. The numbered file name
    // lets a test hold several stills without one overwriting another.
    gdi::Surface Still(const fs::path& skin, const std::vector<std::string>& figures)
    {
        const fs::path out = scratch_ / ("still-" + std::to_string(stills_++) + ".png");
        std::vector<std::string> args = figures;
        args.push_back(skin.string());
        args.push_back(out.string());
        const toolstest::RunResult r = toolstest::Run(kRender, args, scratch_.path());
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // method that returns a surface.
        EXPECT_EQ(r.status, 0) << r.err;
        return testsupport::LoadPng(out);
    }

    ScratchDir scratch_;
    int stills_ = 0;
};

// The classic skin holds fewer than 256 colours in all its states, so its frames are exact; the
// aqua skin's glass and text hold more, reduced by the median cut: each channel stays within 40
// of the still picture there (the rounding of a 256-colour table over all frames).
TEST_F(AnimateTool, FramesDelaysAndTheEndsAreTheStillPictures)
{
    const struct {
        const char* skin;
        int tolerance;
    } skins[] = {{"classic", 0}, {"aqua", 40}};
    for (const auto& c : skins) {
        SCOPED_TRACE(c.skin);
        const fs::path skin = fs::path(GARBWISE_DATA_DIR) / "skins" / (std::string(c.skin) + ".skin.ini");
        const fs::path out = scratch_ / (std::string(c.skin) + ".gif");
        // 70 milliseconds are 7 units in the file, which counts in hundredths of a second.
        const toolstest::RunResult r = toolstest::Run(
            kRender, {"--animate", "--frames", "5", "--delay", "70", skin.string(), out.string()}, scratch_.path());
        ASSERT_EQ(r.status, 0) << r.err;
        const ReadGif gif = Read(out);
        ASSERT_FALSE(gif.frames.empty());
        EXPECT_TRUE(gif.loops);
        // Four phases of five frames; repeated frames are merged, their delays added up.
        int total = 0;
        for (int delay : gif.delays) {
            // A merged frame lasts a whole number of steps, for example 21 for three equal frames
            // in a row.
            EXPECT_EQ(delay % 7, 0) << delay;
            total += delay;
        }
        // Merging must not shorten the animation: 20 steps of 7 make 140 however many frames are
        // left.
        EXPECT_EQ(total, 4 * 5 * 7);
        EXPECT_LE(gif.frames.size(), 20u);
        EXPECT_GE(gif.frames.size(), 10u);
        for (std::size_t i = 1; i < gif.frames.size(); ++i)
            EXPECT_NE(gif.frames[i].pixels, gif.frames[i - 1].pixels) << "frame " << i << " repeats the one before";

        // The animation opens with the battery at 100 and closes with the card state given here,
        // so these two stills are what its ends are held against.
        const gdi::Surface first = Still(skin, {"--battery", "100"});
        const gdi::Surface last = Still(skin, {"--card", "0:2097152"});
        // The sizes must agree before the comparison below, which walks both pixel lists with one
        // index.
        ASSERT_EQ(first.width, gif.width);
        ASSERT_EQ(first.height, gif.height);
        EXPECT_LE(LargestChannelDifference(gif.frames.front(), first), c.tolerance);
        EXPECT_LE(LargestChannelDifference(gif.frames.back(), last), c.tolerance);
        if (c.tolerance == 0) {
            EXPECT_EQ(testsupport::CompareWithReference(gif.frames.front(), first, "animate-first"), "");
        }
    }
}

TEST_F(AnimateTool, RefusalsLeaveNoFile)
{
    const fs::path skin = fs::path(GARBWISE_DATA_DIR) / "skins" / "classic.skin.ini";
    const fs::path out = scratch_ / "out.gif";
    // In these cases a file that cannot be read or written ends with status 1, and a wrong use of
    // the options with 2.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--animate", (scratch_ / "none.skin.ini").string(), out.string()}, 1, "No such file or directory"},
        {{"--animate", skin.string(), (scratch_ / "no" / "such" / "out.gif").string()}, 1, "cannot write"},
        {{"--animate", "--frames", "1", skin.string(), out.string()}, 2, "--frames needs"},
        {{"--frames", "5", skin.string(), out.string()}, 2, "--frames needs --animate"},
        {{"--animate", "--sheet", skin.string(), out.string()}, 2, "cannot be used together"},
    };
    for (const auto& c : cases) {
        const toolstest::RunResult r = toolstest::Run(kRender, c.args, scratch_.path());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The path is shared by the cases, so a file left by an earlier one would show up here
        // too.
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
