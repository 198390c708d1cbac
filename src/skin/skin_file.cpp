#include "skin/skin_file.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/ini.h"
#include "platform/crt/wide.h"
#include "platform/kernel/files.h"
#include "skin/skin_keys.h"
#include "skin/vantel_skin.h"

namespace {

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

constexpr std::string_view kUtf16Mark = "\xFF\xFE";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Appends the UTF-8 text as UTF-16; false with the offset of the first bad sequence (a stray
// continuation byte, a cut sequence, an overlong form, a surrogate, a value beyond Unicode).
bool Utf8ToUnits(std::string_view text, std::size_t base, std::u16string* out, std::size_t* bad)
{
    out->reserve(text.size());
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            out->push_back(lead);
            ++i;
            continue;
        }
        const std::size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool good = length != 0 && i + length <= text.size();
        std::uint32_t code = lead & (0x7F >> length);
        for (std::size_t k = 1; good && k < length; ++k) {
            good = (byte(i + k) & 0xC0) == 0x80;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        static const std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!good || code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            *bad = base + i;
            return false;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return true;
}

// The thrown texts outlive the throw, as the INI reader's own message does.
std::u16string thrownMessage;

std::u16string Path(const WCHAR* path) { return path ? std::u16string(path) : std::u16string(); }

} // namespace

SkinEncoding SkinEncodingOf(std::string_view bytes)
{
    if (StartsWith(bytes, kUtf16Mark))
        return SkinEncoding::Utf16;
    if (StartsWith(bytes, kUtf8Mark))
        return SkinEncoding::Utf8Marked;
    return std::memchr(bytes.data(), 0, bytes.size()) ? SkinEncoding::Utf16Unmarked : SkinEncoding::Utf8;
}

SkinBytes DecodeSkinBytes(std::string_view bytes)
{
    SkinBytes text;
    text.encoding = SkinEncodingOf(bytes);
    if (text.encoding == SkinEncoding::Utf16 || text.encoding == SkinEncoding::Utf16Unmarked) {
        const std::size_t start = text.encoding == SkinEncoding::Utf16 ? 2 : 0;
        text.units.resize((bytes.size() - start) / 2);
        for (std::size_t i = 0; i < text.units.size(); ++i)
            text.units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[start + 2 * i]) |
                                                  static_cast<unsigned char>(bytes[start + 2 * i + 1]) << 8);
        return text;
    }
    const std::size_t start = text.encoding == SkinEncoding::Utf8Marked ? kUtf8Mark.size() : 0;
    if (!Utf8ToUnits(bytes.substr(start), start, &text.units, &text.badOffset)) {
        text.valid = false;
        text.units.clear();
        return text;
    }
    if (!text.units.empty() && text.units.back() != u'\n')
        text.units.push_back(u'\n');
    return text;
}

std::u16string NotASkinMessage(const WCHAR* path)
{
    return Path(path) + u" is not a skin: it holds no section of one (general, indicators or an item).";
}

SkinFile ReadSkinFile(const WCHAR* path, bool buildDocument)
{
    SkinFile read;
    if (!path || wcslen(path) >= MAX_PATH) {
        read.failure = SkinFile::Failure::CannotOpen;
        read.reason = u"the name is too long";
        read.message = u"Invalid file: " + Path(path);
        return read;
    }
    kernel::FileContent file = kernel::ReadRegularFile(kernel::HostPath(path), kIniFileLimit);
    if (file.error == ERROR_FILE_TOO_LARGE) {
        read.failure = SkinFile::Failure::TooLarge;
        read.reason = u"the file is too large (over 16 MB, a skin is a few kilobytes)";
        read.message = u"File too large (over 16 MB, a skin is a few kilobytes): " + Path(path);
        return read;
    }
    if (file.error != ERROR_SUCCESS) {
        read.failure = SkinFile::Failure::CannotOpen;
        read.reason = wide::FromUtf8(kernel::DescribeError(file.error));
        read.message = u"Invalid file: " + Path(path);
        return read;
    }
    SkinBytes text = DecodeSkinBytes(file.bytes);
    // Only one form of a large file is held at a time: the bytes go once they are units, the
    // units once they are a tree.
    std::string().swap(file.bytes);
    read.encoding = text.encoding;
    if (!text.valid) {
        read.failure = SkinFile::Failure::BadBytes;
        read.reason = u"neither UTF-16 nor UTF-8 text (the first bad byte sequence starts at byte " +
                      wide::FromUtf8(std::to_string(text.badOffset)) + u")";
        read.message = Path(path) + u": " + read.reason;
        return read;
    }
    std::unique_ptr<IniNode> root(ParseIniText(text.units.data(), text.units.size()));
    std::u16string().swap(text.units);
    for (const skinformat::Section& section : skinformat::Sections())
        read.holdsSections = read.holdsSections || IniNode::FindSection(root.get(), section.name);
    if (!buildDocument)
        return read;
    // Icon names are relative to the skin file's folder, kept with its backslash.
    std::u16string folder = path;
    folder.resize(folder.find_last_of(u'\\') == std::u16string::npos ? 0 : folder.find_last_of(u'\\') + 1);
    read.skin = BuildSkinFromTree(root.get(), folder.c_str());
    return read;
}

CVantelSkin* LoadSkin(const WCHAR* path)
{
    SkinFile read = ReadSkinFile(path);
    switch (read.failure) {
    case SkinFile::Failure::None:
        return read.skin;
    case SkinFile::Failure::CannotOpen:
        ThrowInvalidFile(path); // the reader's own message
    case SkinFile::Failure::TooLarge:
    case SkinFile::Failure::BadBytes:
        break;
    }
    thrownMessage = read.message;
    throw static_cast<const WCHAR*>(thrownMessage.c_str());
}

bool HoldsSkinSections(const WCHAR* path) { return ReadSkinFile(path, false).holdsSections; }
