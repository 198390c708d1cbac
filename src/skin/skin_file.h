// Reading a skin file as text: the device's UTF-16LE (with or without its mark) and UTF-8 (with
// or without its mark), as text editors on the desktop write skins. One reader for the editor
// and the tools, so a file opens the same way everywhere; the language file keeps the device's
// UTF-16 reader alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

class CVantelSkin;

enum class SkinEncoding {
    Utf16,         // the device's form: UTF-16LE with its mark FF FE
    Utf16Unmarked, // UTF-16LE without a mark
    Utf8,          // UTF-8 without a mark
    Utf8Marked,    // UTF-8 with its mark EF BB BF
};

// The bytes of a skin file as UTF-16 units.
struct SkinBytes {
    SkinEncoding encoding = SkinEncoding::Utf16;
    bool valid = true;         // false: neither UTF-16LE nor UTF-8
    std::size_t badOffset = 0; // when not valid: the byte where the first bad UTF-8 sequence starts
    std::u16string units;      // the text, without its mark; empty when not valid
};

// A file with a zero byte is UTF-16LE (UTF-8 text holds none); anything else must be UTF-8
// throughout. UTF-16 is taken unit for unit, as the device takes it (an odd last byte is
// ignored). UTF-8 text gets a final line break when it lacks one: the device's reader drops a
// last line without one, and a text editor shows it as a line like any other.
SkinBytes DecodeSkinBytes(std::string_view bytes);
// Only the encoding, without decoding: for a note about the file as it lies on disk.
SkinEncoding SkinEncodingOf(std::string_view bytes);

// A skin file read from disk.
struct SkinFile {
    enum class Failure {
        None,
        CannotOpen, // missing, unreadable, a folder, a device, or a path beyond 259 characters
        TooLarge,   // beyond the INI reader's limit
        BadBytes,   // neither UTF-16LE nor UTF-8
    };
    Failure failure = Failure::None;
    std::u16string message; // when failed: what the user is told, the path included
    std::u16string reason;  // when failed: the same without the path ("the file is too large")
    SkinEncoding encoding = SkinEncoding::Utf16;
    bool holdsSections = false;  // at least one section of a skin (general, indicators, an item)
    CVantelSkin* skin = nullptr; // owned by the caller; null when failed
};

// Reads the file and builds the document as LoadSkin does, its icons found beside the file;
// without buildDocument only the failure, the encoding and holdsSections are answered.
SkinFile ReadSkinFile(const WCHAR* path, bool buildDocument = true);

// Why a file is no skin, for the user: "<path> is not a skin: it holds no section of one
// (general, indicators or an item)".
std::u16string NotASkinMessage(const WCHAR* path);
