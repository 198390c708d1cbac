// The keyed icons as GIF, written by giflib: one frame, a global colour table, optionally one
// colour marked transparent. Qt reads GIF but does not write it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkskins {

// pixels are 0xRRGGBB, row-major; at most 256 distinct colours. transparentRgb, when it occurs
// in the picture, becomes the transparent index. Answers false when the colours do not fit or
// the file cannot be written.
bool WriteGif(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels,
              std::int64_t transparentRgb);

} // namespace mkskins
