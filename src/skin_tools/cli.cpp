/*
 * Gathers what command-line programs over skin files share: wording option errors, making text fit
 * for a terminal or JSON, reporting lost output, opening skins by host path, and parsing numbers.
 * Paths go through DevicePathOf before the skin reader sees them, and a failed open is explained
 * from the host side by OpenFailure. WriteStandardOutput and FinishStandardOutput share a saved
 * errno, so an early write failure can still be named at exit. FinishStandardOutput closes the
 * stream and therefore comes after the last output.
 */
#include "skin_tools/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/ini.h"
#include "platform/com/com.h"
#include "platform/crt/wide.h"
#include "platform/kernel/files.h"
#include "skin/skin_file.h"
#include "skin/vantel_skin.h"

namespace tools {

// Call it straight after getopt_long reports the error: it reads the globals optind and optopt,
// which the next call changes. The table must end with an entry whose name is null.
std::string OptionError(const option* options, int result, int argc, char** argv)
{
    // getopt_long has stepped over a long option in error; a short one's letter is in optopt.
    const std::string text = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    if (text.rfind("--", 0) != 0) {
        const std::string letter(1, static_cast<char>(optopt));
        return result == ':' ? "option requires an argument -- '" + letter + "'" : "invalid option -- '" + letter + "'";
    }
    // For "--size=3" the "=" is at 6, so four characters from index 2 give "size".
    const std::size_t equals = text.find('=');
    const std::string name = text.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    int matches = 0;
    const option* match = nullptr;
    // An exact name beats longer names that begin with it. Given "out" and "output", "--out" finds
    // the first, while "--ou" counts two matches and is ambiguous.
    for (const option* o = options; o->name; ++o) {
        if (name == o->name) {
            matches = 1;
            match = o;
            break;
        }
        if (std::string_view(o->name).starts_with(name)) {
            ++matches;
            match = o;
        }
    }
    if (matches > 1)
        return "option '--" + name + "' is ambiguous";
    if (!match)
        return "unrecognized option '--" + name + "'";
    if (result == ':')
        return "option '--" + std::string(match->name) + "' requires an argument";
    // The name fits one option and no argument is missing, so the error left is a value given to
    // an option that takes none. The full name is shown even if the user abbreviated it.
    return "option '--" + std::string(match->name) + "' doesn't allow an argument";
}

void PrintVersion(const char* program) { std::printf("%s (Vantel Garbwise) %s\n", program, GARBWISE_VERSION); }

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when the bytes there are not one.
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and pass
    // as ASCII in the comparison below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // A stray continuation byte matches no lead pattern. The size test must precede the loop,
    // which would otherwise read past a sequence cut off at the end.
    if (length == 0 || i + length > text.size())
        return 0;
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    static const std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80, for example, decodes to 0, below the 0x80 that two bytes must reach.
    if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

std::string Hex(unsigned char byte)
{
    static const char kDigits[] = "0123456789abcdef";
    return std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

} // namespace

// Meant for reading, not for decoding back: a backslash already in the text passes unchanged.
std::string Printable(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text, i);
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // C1 controls are two bytes in UTF-8: U+0080..U+009F.
        const bool c1 = length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        // A byte that starts no valid sequence is escaped alone, so decoding resumes at the very
        // next byte. U+0085 becomes "\xc2\x85".
        if (length == 0 || lead < 0x20 || lead == 0x7F || c1) {
            for (std::size_t k = 0; k < (length == 0 ? 1 : length); ++k)
                out += Hex(static_cast<unsigned char>(text[i + k]));
            i += length == 0 ? 1 : length;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

// The result includes its quotes. Each undecodable byte becomes one U+FFFD escape, so the output
// stays valid UTF-8 whatever the input.
std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text, i);
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (lead == '"' || lead == '\\') {
            out += '\\';
            out += static_cast<char>(lead);
        } else if (lead < 0x20 || lead == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", lead);
            out += escape;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out + "\"";
}

namespace {

int standardOutputErrno = 0; // why a write to standard output failed, for the report at exit

} // namespace

// True means that stdio accepted the bytes; they may still sit in its buffer, and their loss then
// shows only at the final fclose.
bool WriteStandardOutput(const void* data, std::size_t size)
{
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) == size)
        return true;
    standardOutputErrno = errno;
    return false;
}

int FinishStandardOutput(const char* program, int status, int failureStatus)
{
    // Must be read before fclose, after which the stream may not be touched.
    const bool lostEarlier = std::ferror(stdout) != 0;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    if (closed && !lostEarlier)
        return status;
    // After an early failure fclose can succeed and leave errno at 0; the saved value then
    // supplies the reason.
    const int reason = errno != 0 ? errno : standardOutputErrno;
    std::fprintf(stderr, "%s: write error%s%s\n", program, reason ? ": " : "", reason ? std::strerror(reason) : "");
    return failureStatus;
}

std::optional<std::u16string> DevicePathOf(const std::string& hostPath, std::string* error)
{
    if (hostPath.find('\\') != std::string::npos) {
        *error = hostPath + ": the name holds a backslash, which device paths use as the folder separator";
        return std::nullopt;
    }
    std::error_code failure;
    std::filesystem::path absolute = std::filesystem::absolute(hostPath, failure);
    if (failure) {
        *error = hostPath + ": " + failure.message();
        return std::nullopt;
    }
    // Normalizing is purely textual: "/a/b/../c" becomes "/a/c" without following links, and the
    // file need not exist.
    return kernel::DevicePath(absolute.lexically_normal().string());
}

// Returns an empty string when the file opens now, leaving the caller to use another reason.
std::string OpenFailure(const std::string& hostPath)
{
    struct stat info {};
    if (stat(hostPath.c_str(), &info) != 0)
        return std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "it is a folder";
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    // O_NONBLOCK keeps the open from hanging should the path have become a FIFO since the stat.
    const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::strerror(errno);
    close(fd);
    return "";
}

TextSkin OpenSkinAsText(const std::string& hostPath, std::string* error)
{
    TextSkin result;
    std::optional<std::u16string> path = DevicePathOf(hostPath, error);
    if (!path)
        return result;
    // The editor's own reader, in place: icons are found beside the skin whatever its encoding.
    const SkinFile read = ReadSkinFile(reinterpret_cast<const WCHAR*>(path->c_str()));
    if (read.failure != SkinFile::Failure::None) {
        // Only a failed open is probed again; for other failures, or an empty probe result, the
        // reader's own reason is used.
        const std::string reason = read.failure == SkinFile::Failure::CannotOpen ? OpenFailure(hostPath) : "";
        *error = hostPath + ": " + (reason.empty() ? wide::ToUtf8(read.reason) : reason);
        return result;
    }
    result.skin = read.skin;
    result.holdsSections = read.holdsSections;
    result.fromUtf8 = read.encoding == SkinEncoding::Utf8 || read.encoding == SkinEncoding::Utf8Marked;
    return result;
}

CVantelSkin* OpenSkin(const std::string& hostPath, std::string* error) { return OpenSkinAsText(hostPath, error).skin; }

bool HoldsSkinSections(const std::string& hostPath)
{
    std::string error;
    const std::optional<std::u16string> path = DevicePathOf(hostPath, &error);
    // A path that cannot be converted counts as false, its message dropped. The leading "::"
    // selects the global function instead of this one.
    return path && ::HoldsSkinSections(reinterpret_cast<const WCHAR*>(path->c_str()));
}

std::optional<std::int64_t> ParseNumber(const std::string& text, std::int64_t low, std::int64_t high)
{
    // At most 18 digits stay below 10^18, so neither the accumulation nor the negation can
    // overflow. The sign and leading zeros count towards the limit.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (negative)
        value = -value;
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// Call before the Qt application object is created, since Qt reads the platform choice then. The
// logging rule does not overwrite one the user has already set.
void StartPlatform()
{
    // Headless: never a window, whatever display the environment names.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's notes about the desktop session (no XDG_RUNTIME_DIR on a build server) mean nothing
    // to a user of a command-line tool.
    setenv("QT_LOGGING_RULES", "*.warning=false", 0);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}

} // namespace tools
