/*
 * Turns frames of RGB pixels into the bytes of a GIF held in memory. All frames are first mapped
 * to indices into one shared colour table, exactly when at most 256 colours occur and through
 * giflib's quantiser otherwise. The table is then padded to a power of two, and giflib writes the
 * screen, the optional loop block and each frame in turn, handing its output to a callback that
 * appends to a vector. An empty colour table or an empty result is the sign of failure throughout.
 */
#include "skin_tools/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace tools {

namespace {

// Drops the top byte, so pixels that differ only there count as one colour.
constexpr std::uint32_t kRgb = 0x00FFFFFFu;

// Empty colours mean that no table could be made. The indices may then be partly filled, so test
// colours before using them.
struct Table {
    std::vector<GifColorType> colours; // at most 256
    std::vector<GifByteType> indices;  // every frame's pixels, frame after frame
};

// The exact table when the frames hold at most 256 colours; empty colours otherwise.
Table ExactTable(const std::vector<GifFrame>& frames, std::size_t pixelCount)
{
    Table table;
    std::unordered_map<std::uint32_t, GifByteType> indexOf;
    table.indices.reserve(pixelCount);
    for (const GifFrame& frame : frames) {
        for (std::uint32_t pixel : frame.pixels) {
            const std::uint32_t rgb = pixel & kRgb;
            auto it = indexOf.find(rgb);
            if (it == indexOf.end()) {
                // Reached at the 257th distinct colour. Up to here the size is at most 255 when an
                // entry is added, so the index fits a byte.
                if (table.colours.size() == 256) {
                    table.colours.clear();
                    return table;
                }
                it = indexOf.emplace(rgb, static_cast<GifByteType>(table.colours.size())).first;
                table.colours.push_back({static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                                         static_cast<GifByteType>(rgb)});
            }
            table.indices.push_back(it->second);
        }
    }
    return table;
}

// giflib's median cut over all frames at once, seen as one tall picture.
Table QuantisedTable(const std::vector<GifFrame>& frames, int width, std::size_t pixelCount, std::string* error)
{
    Table table;
    // giflib takes the three channels as separate planes, so the pixels are split here; the
    // narrowing casts discard the top byte.
    std::vector<GifByteType> red(pixelCount), green(pixelCount), blue(pixelCount);
    std::size_t at = 0;
    for (const GifFrame& frame : frames) {
        for (std::uint32_t pixel : frame.pixels) {
            red[at] = static_cast<GifByteType>(pixel >> 16);
            green[at] = static_cast<GifByteType>(pixel >> 8);
            blue[at] = static_cast<GifByteType>(pixel);
            ++at;
        }
    }
    // Goes in as the number of colours wanted and comes back as the number giflib used.
    int size = 256;
    std::vector<GifColorType> colours(256);
    table.indices.resize(pixelCount);
    // Frames are stacked: three frames of 100 x 50 hold 15000 pixels and pass as one picture of
    // 100 x 150.
    const unsigned rows = static_cast<unsigned>(pixelCount / static_cast<std::size_t>(width));
    if (GifQuantizeBuffer(static_cast<unsigned>(width), rows, &size, red.data(), green.data(), blue.data(),
                          table.indices.data(), colours.data()) != GIF_OK) {
        *error = "reducing the colours to 256 failed";
        table.indices.clear();
        return table;
    }
    // Kept at one entry or more, since the caller reads an empty table as failure.
    colours.resize(static_cast<std::size_t>(std::max(size, 1)));
    table.colours = std::move(colours);
    return table;
}

// giflib's output callback. UserData is the vector given to EGifOpen, and returning the full
// length tells giflib that the write succeeded.
int Append(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

} // namespace

// Builds the whole table just to see whether it succeeds. Frames without a pixel also give an
// empty table, which is why a count of zero is tested apart.
bool HoldsAtMost256Colours(const std::vector<GifFrame>& frames)
{
    std::size_t count = 0;
    for (const GifFrame& frame : frames)
        count += frame.pixels.size();
    return !ExactTable(frames, count).colours.empty() || count == 0;
}

// Only neighbours are merged: A, A, B, A with delay 5 each becomes A for 10, B for 5, A for 5.
// Whole pixels are compared, so frames that differ just in the ignored top byte stay separate.
std::vector<GifFrame> MergeRepeatedFrames(std::vector<GifFrame> frames)
{
    std::vector<GifFrame> merged;
    for (GifFrame& frame : frames) {
        if (!merged.empty() && merged.back().pixels == frame.pixels) {
            merged.back().delayCentiseconds += frame.delayCentiseconds;
            continue;
        }
        merged.push_back(std::move(frame));
    }
    return merged;
}

std::vector<std::uint8_t> EncodeGif(int width, int height, const std::vector<GifFrame>& frames,
                                    const GifOptions& options, std::string* error)
{
    std::vector<std::uint8_t> bytes;
    // GIF stores both sides as 16-bit numbers, hence the upper limit.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || frames.empty()) {
        *error = "a GIF needs at least one frame of 1 to 65535 pixels on a side";
        return bytes;
    }
    const std::size_t framePixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The rows are later found by arithmetic on one long index array, so a frame of another size
    // would shift all that follow it.
    for (const GifFrame& frame : frames) {
        if (frame.pixels.size() != framePixels) {
            *error = "a frame has another size than the picture";
            return bytes;
        }
    }
    const std::size_t pixelCount = framePixels * frames.size();
    Table table = ExactTable(frames, pixelCount);
    if (table.colours.empty()) {
        table = QuantisedTable(frames, width, pixelCount, error);
        if (table.colours.empty())
            return bytes;
    }
    // Searched before the table is padded with black, so a padding entry cannot be taken for a
    // transparent black. If quantising has removed the exact colour, nothing matches and the
    // picture stays opaque.
    int transparent = -1;
    if (options.transparentRgb >= 0) {
        for (std::size_t i = 0; i < table.colours.size(); ++i) {
            const GifColorType& c = table.colours[i];
            if (((static_cast<std::int64_t>(c.Red) << 16) | (c.Green << 8) | c.Blue) == options.transparentRgb)
                transparent = static_cast<int>(i);
        }
    }

    // Five colours give depth 3 and a table of 8; 256 colours give depth 8. GifMakeMapObject reads
    // the full power of two, so the vector is filled up to that size.
    int depth = 1; // the table holds 2^depth entries, at least two
    while ((std::size_t{1} << depth) < table.colours.size())
        ++depth;
    table.colours.resize(std::size_t{1} << depth, GifColorType{0, 0, 0});

    int status = 0;
    GifFileType* gif = EGifOpen(&bytes, Append, &status);
    if (!gif) {
        *error = std::string("giflib: ") + GifErrorString(status);
        return {};
    }
    ColorMapObject* map = GifMakeMapObject(1 << depth, table.colours.data());
    const bool animated = frames.size() > 1 || options.loop;
    // Extension blocks belong to GIF89a, and the version is written with the screen descriptor, so
    // it has to be chosen before that call.
    EGifSetGifVersion(gif, animated || transparent >= 0);
    bool ok = map && EGifPutScreenDesc(gif, width, height, depth, 0, map) == GIF_OK;
    if (ok && options.loop) {
        // The NETSCAPE2.0 application block: loop count 0, for ever.
        const GifByteType loop[] = {1, 0, 0};
        // The loop block comes before the first frame. Its data is a 1 followed by the loop count
        // in two bytes, low byte first.
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
             EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    for (std::size_t f = 0; ok && f < frames.size(); ++f) {
        // A control block applies to the image after it, so it is written before the image
        // descriptor. A single opaque frame that does not loop needs none.
        if (animated || transparent >= 0) {
            GraphicsControlBlock control{};
            control.DisposalMode = DISPOSAL_UNSPECIFIED;
            control.UserInputFlag = false;
            // The delay field has 16 bits: 70000 is held at 65535, and a negative delay becomes 0.
            control.DelayTime = std::clamp(frames[f].delayCentiseconds, 0, 65535);
            control.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
            GifByteType block[4];
            const std::size_t length = EGifGCBToExtension(&control, block);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block) == GIF_OK;
        }
        // With no local map, the frame uses the shared table from the screen descriptor.
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, &table.indices[f * framePixels + static_cast<std::size_t>(y) * width], width) ==
                 GIF_OK;
    }
    if (map)
        GifFreeMapObject(map);
    // Must be read before EGifCloseFile, which frees gif.
    if (!ok)
        *error = std::string("giflib: ") + GifErrorString(gif->Error);
    // Closing writes the end of the file, so it can fail too; its message is taken only when no
    // earlier one stands. The bytes are emptied on failure so that half a file is never returned.
    if (EGifCloseFile(gif, &status) != GIF_OK && ok) {
        ok = false;
        *error = std::string("giflib: ") + GifErrorString(status);
    }
    if (!ok)
        bytes.clear();
    return bytes;
}

} // namespace tools
