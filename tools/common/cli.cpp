#include "common/cli.h"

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
#include "skin/vantel_skin.h"

namespace tools {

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
    return kernel::DevicePath(absolute.lexically_normal().string());
}

std::string OpenFailure(const std::string& hostPath)
{
    struct stat info {};
    if (stat(hostPath.c_str(), &info) != 0)
        return std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "it is a folder";
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::strerror(errno);
    close(fd);
    return "";
}

CVantelSkin* OpenSkin(const std::string& hostPath, std::string* error)
{
    std::optional<std::u16string> path = DevicePathOf(hostPath, error);
    if (!path)
        return nullptr;
    try {
        CVantelSkin* skin = LoadSkin(reinterpret_cast<const WCHAR*>(path->c_str()));
        if (!skin)
            *error = hostPath + ": cannot be read";
        return skin;
    } catch (const WCHAR* message) {
        const std::string reason = OpenFailure(hostPath);
        *error = hostPath + ": " + (reason.empty() ? wide::ToUtf8(message) : reason);
        return nullptr;
    }
}

bool HoldsSkinSections(const std::string& hostPath)
{
    std::string error;
    const std::optional<std::u16string> path = DevicePathOf(hostPath, &error);
    if (!path)
        return false;
    try {
        std::unique_ptr<IniNode> tree(ReadIniFile(reinterpret_cast<const WCHAR*>(path->c_str())));
        for (const WCHAR* name :
             {u"general", u"indicators", u"battery", u"memory", u"store", u"card", u"storage", u"brightness"})
            if (IniNode::FindSection(tree.get(), name))
                return true;
    } catch (const WCHAR*) {
    }
    return false;
}

namespace {

// A skin is a few kilobytes; anything beyond this is no skin.
constexpr std::size_t kMaxTextSkinBytes = 16u << 20;

// UTF-8 text (after its mark, when it has one) as UTF-16, or nothing when the bytes are not
// UTF-8 (the device's UTF-16 among them) or hold no header at all.
std::optional<std::u16string> Utf8Skin(std::string_view bytes)
{
    const bool marked = bytes.substr(0, 3) == "\xEF\xBB\xBF";
    if (marked)
        bytes.remove_prefix(3);
    if (bytes.find('[') == std::string_view::npos)
        return std::nullopt;
    std::u16string units = wide::FromUtf8(bytes);
    for (char16_t unit : units)
        if (unit == 0 || (unit >= 0xDC80 && unit <= 0xDCFF)) // a byte that is not UTF-8 text
            return std::nullopt;
    return units;
}

} // namespace

TextSkin OpenSkinAsText(const std::string& hostPath, std::string* error)
{
    TextSkin result;
    if (HoldsSkinSections(hostPath)) {
        result.skin = OpenSkin(hostPath, error);
        result.holdsSections = result.skin != nullptr;
        return result;
    }
    const kernel::FileContent file = kernel::ReadRegularFile(hostPath, kMaxTextSkinBytes);
    if (const std::optional<std::u16string> units = file.error == ERROR_SUCCESS ? Utf8Skin(file.bytes) : std::nullopt) {
        // The device's form of the same text, read by the editor's own reader from a private
        // copy. Icons are not found beside that copy: this serves tools that write the skin
        // back, which keep icon names and never draw them.
        const std::string folder = std::filesystem::temp_directory_path().string();
        std::string temporary = folder + "/.garbwise-text-XXXXXX.skin.ini";
        const int fd = mkstemps(temporary.data(), 9);
        if (fd >= 0) {
            std::u16string text = u"\uFEFF" + *units;
            const bool written = kernel::WriteAll(fd, text.data(), text.size() * sizeof(char16_t)) == 0;
            close(fd);
            if (written && HoldsSkinSections(temporary)) {
                std::string ignored;
                result.skin = OpenSkin(temporary, &ignored);
                result.fromUtf8 = result.holdsSections = result.skin != nullptr;
            }
            unlink(temporary.c_str());
            if (result.skin)
                return result;
        }
    }
    result.skin = OpenSkin(hostPath, error);
    return result;
}

std::optional<std::int64_t> ParseNumber(const std::string& text, std::int64_t low, std::int64_t high)
{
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

} // namespace tools

// Under LeakSanitizer: fontconfig, which Qt's font engine starts with the first text drawn,
// keeps blocks that no pointer reaches for the life of the process (about 2 KB, once). They are
// not leaks of ours and would fail every sanitizer run of the tools. Unused in other builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tools {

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
