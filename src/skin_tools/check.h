// The skin checker: everything in a skin file that the editor reads differently from what its
// author probably meant, or drops on save. One finding per problem, named by section and key.
#pragma once

#include <string>
#include <vector>

#include "skin_tools/render.h"

class CVantelSkin;

namespace tools {

struct Finding {
    std::string section; // as written in the file, or the name of a missing section; "" for the file
    std::string key;     // as written, or the name of a missing key; "" for a whole section
    std::string message;
    // What kind of finding, for scripts: a fixed word such as "unknown-key", "bad-value",
    // "parts-overlap" or "text-too-short"; the message may change wording, the code does not.
    std::string code;
};

struct CheckReport {
    std::vector<Finding> findings;
    std::string error; // the file could not be checked at all (cannot be opened); findings empty
};

struct CheckOptions {
    Screen screen = Screen::Vga; // the Today screen width that parts must stay within
};

// What the checker looks at, and what counts as a finding:
// - lines the editor's reader drops or reads otherwise: text before the first section, lines
//   without "=" or with an empty key or value, a "[" inside a line (it opens a section there), a
//   second "=" (the value is the text after the last), a last line without a line break, an
//   unclosed header, CR-only line ends, names and values beyond 299 characters;
// - sections and keys the editor does not read (dropped on save), duplicates (the first counts);
// - missing sections and the keys that the editor always writes, with what it uses instead;
// - values that do not parse as their syntax (rectangle, point, integer, flag 0/1, R,G,B with
//   each component 0..255, zones m,r,y), with the value the editor reads;
// - zone thresholds outside 0..100, red above yellow, a zone mode other than 0 or 1;
// - icon files that are missing, not loadable images, beyond the loader's 4096 x 4096 pixels or
//   larger than the Today screen (480 x 640 VGA, 240 x 320 QVGA), or whose path is too long;
// - labels holding "[" or "=" (the file format cannot store them), a shown label without text;
// - parts of an item (icon at IconPos with the picture's size, IndicatorRect, TextRect,
//   LabelRect; only shown ones) that are empty (no pixel), that lie outside the item (any pixel
//   left of or above the item's origin, or right of the Today screen's width from it), or that
//   overlap another shown part (at least one pixel in both rectangles; rectangles exclude their
//   right and bottom edges, so parts that only touch do not overlap);
// - shown value texts and labels whose rectangle cuts them (common/text_fit.h): too short for
//   the ink of their font's line, or narrower than the widest text they show.
// More, for the document as a whole:
// - value texts and labels in a colour too close to what is behind them: a contrast ratio below
//   3:1 (as the web's accessibility guidelines measure it) against the bar colours they overlap,
//   or against the Today screen's white where they overlap no bar;
// - a skin whose six items stack into a picture beyond what garbwise-render draws (8192 x 8192).
CheckReport CheckSkin(const std::string& hostPath, const CheckOptions& options);

// The same rules over a document as the editor holds it, through the text a save of it would
// write; its icons are found beside skinHostPath. Nothing is read from the skin's own file, so
// what the reader would drop of the file on disk is not reported.
CheckReport CheckDocument(CVantelSkin* document, const std::string& skinHostPath, const CheckOptions& options);

// The finding's item kind (the item list's order, battery 0 ... storage 5) and part (icon 0,
// bar 1, value text 2, label 3), -1 where it concerns no item or no part: for a list of findings
// whose click selects what a finding names.
int FindingItemKind(const Finding& finding);
int FindingPart(const Finding& finding);

// The finding code of a skin that garbwise-render refuses to draw.
inline constexpr char kRenderRefusesCode[] = "render-refuses";

} // namespace tools
