// Inside the layer: image files decoded safely, for the imaging factory and the shell's loader.
// Icons come from skin files that people download, so decoding opens regular files only, refuses
// pictures beyond the size limits before decoding them, and reports damage instead of failing
// in any other way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

namespace imaging {

inline constexpr int kMaxSide = 4096;                    // pixels, each way
inline constexpr std::size_t kMaxPixelBytes = 64u << 20; // decoded, at 4 bytes a pixel
inline constexpr std::size_t kMaxFileBytes = 65u << 20;  // an uncompressed picture at the limit fits

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, straight alpha, row-major, top row first
};

enum class DecodeResult { Ok, NotFound, NotRegularFile, TooLarge, Damaged };

// Decodes the first picture of a PNG, JPEG, GIF or BMP file (device path), by its content.
DecodeResult DecodeFile(LPCWSTR path, Picture& picture);

} // namespace imaging
