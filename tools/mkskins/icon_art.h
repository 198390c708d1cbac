// Icons of the bundled skins, drawn from signed distance fields so that every skin's set shares
// one geometry and differs only in its theme.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkskins {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0; // straight (not premultiplied), 0..255 colour, 0..1 alpha
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels; // row-major, top row first
};

struct IconTheme {
    Rgba outline;
    Rgba bodyTop, bodyBottom; // vertical gradient of the bodies
    Rgba face;                // lighter faces (tops of disks, labels, panels)
    Rgba accent;              // the one coloured detail of each icon
    Rgba sun;                 // the brightness icon's own warm colour
    Rgba highlight;           // gloss over the upper half; alpha 0 for none
    bool antialias = true;    // false: one sample per pixel, flat colours only (GIF icons)
};

enum class IconKind { Battery, Memory, Store, Brightness, Card, Storage };

Picture DrawIcon(IconKind kind, const IconTheme& theme, int size);

// Binary transparency for keyed formats: a pixel more than half covered keeps its colour
// (made opaque), every other pixel becomes the key colour.
std::vector<std::uint32_t> KeyedPixels(const Picture& picture, std::uint32_t keyRgb);

} // namespace mkskins
