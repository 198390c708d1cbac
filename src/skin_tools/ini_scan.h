// A second reading of a skin file's raw text, step for step with the editor's INI reader, that
// keeps what the reader throws away: lines it drops and why, line numbers, and the raw text of
// each line. The checker uses it to explain what a hand-written file loses; what the editor
// actually reads always comes from ReadIniFile itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

enum class LineProblem {
    TextBeforeFirstSection, // the reader skips everything before the first "["
    NoEquals,               // a body line without "=" yields nothing
    EmptyKey,               // "=value"
    EmptyValue,             // "key="
    SecondEquals,           // "key=a=b": the value read is the text after the last "="
    BracketInLine,          // a "[" inside a line starts a section there; the line is dropped
    LastLineWithoutBreak,   // text after the last line feed is not read
    UnclosedHeader,         // a "[" without "]" swallows the rest of the file
    HeaderSpansLines,       // a header whose name holds a line break (a "]" missing on its line)
    LoneCarriageReturn,     // lines ended by CR alone run together into one line
    Cut,                    // a name, key or value beyond the reader's 299 units
};

struct ScannedLine {
    int line = 0;     // 1-based, counted at line feeds
    int section = -1; // index into ScanResult::sections; -1 before the first one
    LineProblem problem;
    std::u16string key;  // as the reader collects it (spaces before "=" left out)
    std::u16string text; // the whole raw line, CR and LF left out
};

struct ScannedSection {
    std::u16string name;
    int line = 0;
};

struct ScanResult {
    std::vector<ScannedSection> sections; // every header the reader turns into a section
    std::vector<ScannedLine> problems;    // in file order
};

// The bytes as UTF-16LE units, as the reader takes them (an odd last byte ignored).
ScanResult ScanIniText(const std::vector<std::uint8_t>& bytes);

} // namespace tools
