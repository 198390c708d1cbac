// What a change to a skin does to its pictures: the state sheets of two skins side by side, and a
// third panel with every pixel that differs marked.
#pragma once

#include <cstdint>
#include <string>

#include "skin_tools/render.h"

class CVantelSkin;

namespace tools {

// The colour of a changed pixel in the third panel; the pixels that did not change are shown
// faded towards the background, so the captions of the states stay readable beside the marks.
inline constexpr std::uint32_t kChangedPixel = 0xFFFF00FFu;

struct SheetDiff {
    gdi::Surface surface;     // the three panels under a caption line
    std::int64_t changed = 0; // pixels of the sheets that differ (the union of both sizes)
    std::string error;        // empty when both sheets were drawn
};

// Both skins drawn by RenderSheet with the same request. Sheets of different sizes are compared
// over the larger size, the missing part counting as the background.
SheetDiff DiffSheets(CVantelSkin* before, CVantelSkin* after, const RenderRequest& request);

} // namespace tools
