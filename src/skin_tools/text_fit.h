// Whether the texts of an item part fit their rectangle, measured with the font the item makes
// for that rectangle and placed as the item draws them (one line, centred both ways, clipped
// to the rectangle as the device clips).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace tools {

struct TextFit {
    int fontPixels = 0;  // the font's character height (em), as CreateItemFont asks for it
    int lineHeight = 0;  // its cell: ascent and descent
    int neededWidth = 0; // the widest of the texts
    std::u16string widest;
    bool topCut = false;    // some ink lies above the rectangle
    bool bottomCut = false; // some ink lies below it (descenders)
};

// Measures the texts as drawn into rect with CreateItemFont(rect, bold).
TextFit MeasureTexts(const RECT& rect, bool bold, const std::vector<std::u16string>& texts);

// The widest value texts an item of that kind prints: "100%" for the battery, "999.9M" for the
// memories, "1000.0M" and "99.99G" for the card and storage items, "100" for the backlight
// level (levels up to 100).
std::vector<std::u16string> ValueTexts(int kind);

// The findings for one text part, in the words of the checker: its key ("TextRect",
// "LabelRect"), "LabelRect is 12 px tall; its 11-pixel bold font needs 14 px: descenders
// will be cut", or the same for a rectangle narrower than its widest text.
struct TextFinding {
    const char* code; // "text-too-short" or "text-too-narrow"
    std::string message;
};
std::vector<TextFinding> TextFitFindings(const char* key, const RECT& rect, bool bold,
                                         const std::vector<std::u16string>& texts);

} // namespace tools
