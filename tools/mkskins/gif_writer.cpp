#include "gif_writer.h"

#include "platform/kernel/files.h"
#include "skin_tools/gif_writer.h"

namespace mkskins {

bool WriteGif(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels,
              std::int64_t transparentRgb)
{
    tools::GifOptions options;
    options.transparentRgb = transparentRgb;
    std::string error;
    std::vector<tools::GifFrame> frames(1);
    frames[0].pixels = pixels;
    const std::vector<std::uint8_t> bytes = tools::EncodeGif(width, height, frames, options, &error);
    // A keyed icon must keep its colours exactly: more than 256 would be reduced.
    if (bytes.empty() || !tools::HoldsAtMost256Colours(frames))
        return false;
    return kernel::ReplaceFileContent(path, bytes.data(), bytes.size()) == ERROR_SUCCESS;
}

} // namespace mkskins
