// Helpers of the skin tests: skin files written from readable text, and the bytes the editor
// writes for a text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace skintest {

// Lines joined with CR LF (every line, the last included), as UTF-16LE with the FF FE mark:
// the bytes of a file the editor writes. text uses "\n" between lines.
inline std::vector<std::uint8_t> EditorBytes(const std::string& text)
{
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf += "\r\n";
        else
            crlf += c;
    }
    return testsupport::Utf16Bytes(testsupport::U16(crlf));
}

// A hand-written skin file: the text as given (its line ends included), UTF-16LE with the mark.
inline void WriteSkin(const std::filesystem::path& path, const std::string& text)
{
    testsupport::WriteUtf16(path, testsupport::U16(text));
}

inline std::string ReadText(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes = testsupport::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace skintest
