// GIF pictures through giflib: one colour table shared by every frame, chosen from all frames
// together, so a picture and each frame of an animation keep the same colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct GifFrame {
    std::vector<std::uint32_t> pixels; // 0x??RRGGBB, row-major, width * height; the top byte is ignored
    int delayCentiseconds = 0;         // how long the frame shows (GIF counts hundredths of a second)
};

struct GifOptions {
    bool loop = false;                // the NETSCAPE2.0 block: play again and again
    std::int64_t transparentRgb = -1; // 0xRRGGBB that becomes the transparent index, -1 for none
};

// The GIF file's bytes, or empty with a message in *error. Frames holding at most 256 colours in
// all keep them exactly; more are reduced to 256 by giflib's median cut over every frame together.
std::vector<std::uint8_t> EncodeGif(int width, int height, const std::vector<GifFrame>& frames,
                                    const GifOptions& options, std::string* error);

// True when the frames hold at most 256 colours in all, so a GIF keeps them exactly.
bool HoldsAtMost256Colours(const std::vector<GifFrame>& frames);

// Neighbouring frames with the same pixels become one frame showing for their delays together.
std::vector<GifFrame> MergeRepeatedFrames(std::vector<GifFrame> frames);

} // namespace tools
