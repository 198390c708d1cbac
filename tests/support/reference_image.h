// Whole-picture comparison against the reference pictures in tests/inputs/.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"

namespace testsupport {

// Reads a PNG into a surface (alpha dropped); an empty surface when it cannot be read.
gdi::Surface LoadPng(const std::filesystem::path& path);

// Compares every pixel. On a mismatch it writes <name>.actual.png and <name>.diff.png
// (differing pixels in magenta over a dimmed copy of the expected picture) under the test
// output folder and answers a message naming the first differing pixels; "" when equal.
std::string CompareWithReference(const gdi::Surface& actual, const gdi::Surface& expected, const std::string& name);

// One row of tests/inputs/gdi-reference/manifest.tsv: case name, command and its numbers.
struct ReferenceCase {
    std::string name;
    std::string command;
    std::vector<std::string> args;
};
// Every case of the manifest whose command is the given one.
std::vector<ReferenceCase> ReferenceCases(const std::string& command);
std::filesystem::path ReferencePicture(const std::string& caseName);

// The colour every reference picture starts from: a pixel of it was left untouched.
inline constexpr std::uint32_t kReferenceBackground = gdi::kOpaque | 0x123456u;
// A surface of the given size filled with the reference background.
gdi::Surface ReferenceCanvas(int width, int height);
// Argument i of a case as a decimal number, or as a hex RRGGBB colour (a COLORREF).
int IntArg(const ReferenceCase& c, std::size_t i);
COLORREF ColorArg(const ReferenceCase& c, std::size_t i);
// Compares a drawn case with its picture, as CompareWithReference does; "" when equal.
std::string CompareWithCase(const gdi::Surface& actual, const ReferenceCase& c);

} // namespace testsupport
