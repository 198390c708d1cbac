#include "ui/drafts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/crt/wide.h"
#include "platform/kernel/files.h"

namespace drafts {
namespace {

constexpr char kMagic[] = "garbwise draft 1\n";
constexpr char kCarryMagic[] = "garbwise profile switch 1\n";
// A skin is at most 1 MB; its text in UTF-16 twice that, and the header.
constexpr std::size_t kDraftLimit = 4u << 20;

long long Nanoseconds(const kernel::FileContent& content)
{
    return content.modifiedSeconds * 1000000000LL + content.modifiedNanoseconds;
}

std::uint64_t Fnv1a(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

void AppendUnits(std::string* bytes, const std::u16string& text)
{
    // UTF-16 units, little-endian: every unit comes back, whatever it is.
    bytes->reserve(bytes->size() + text.size() * 2);
    for (const char16_t unit : text) {
        bytes->push_back(static_cast<char>(unit & 0xFF));
        bytes->push_back(static_cast<char>(unit >> 8));
    }
}

bool ReadUnits(std::string_view bytes, std::u16string* text)
{
    if (bytes.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text->push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8));
    return true;
}

} // namespace

std::string Folder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string base = state && *state == '/' ? std::string(state) : kernel::HomeFolder() + "/.local/state";
    return base + "/garbwise/drafts";
}

std::string FileFor(const std::u16string& skinPath)
{
    char name[32];
    std::snprintf(name, sizeof(name), "%016llx.draft", static_cast<unsigned long long>(Fnv1a(wide::ToUtf8(skinPath))));
    return Folder() + "/" + name;
}

bool Write(const std::u16string& skinPath, const std::u16string& text)
{
    // The path is the header's second line.
    if (skinPath.empty() || skinPath.find_first_of(u"\r\n") != std::u16string::npos)
        return false;
    if (!kernel::MakeFolders(Folder()))
        return false;
    std::string bytes = kMagic + wide::ToUtf8(skinPath) + "\n";
    AppendUnits(&bytes, text);
    return kernel::ReplaceFileContent(FileFor(skinPath), bytes.data(), bytes.size()) == ERROR_SUCCESS;
}

void Remove(const std::u16string& skinPath)
{
    std::error_code ignored;
    std::filesystem::remove(FileFor(skinPath), ignored);
}

std::optional<Draft> Read(const std::string& file)
{
    const kernel::FileContent content = kernel::ReadRegularFile(file, kDraftLimit);
    if (content.error != ERROR_SUCCESS || content.bytes.rfind(kMagic, 0) != 0)
        return std::nullopt;
    const std::size_t start = sizeof(kMagic) - 1;
    const std::size_t end = content.bytes.find('\n', start);
    if (end == std::string::npos)
        return std::nullopt;
    Draft draft;
    draft.file = file;
    draft.skinPath = wide::FromUtf8(std::string_view(content.bytes).substr(start, end - start));
    if (draft.skinPath.empty() || !ReadUnits(std::string_view(content.bytes).substr(end + 1), &draft.text))
        return std::nullopt;
    draft.modified = Nanoseconds(content);
    return draft;
}

std::vector<Draft> Pending()
{
    std::vector<Draft> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), error)) {
        if (entry.path().extension() != ".draft")
            continue;
        std::optional<Draft> draft = Read(entry.path().string());
        if (!draft)
            continue;
        const kernel::FileContent skin = kernel::ReadRegularFile(kernel::HostPath(draft->skinPath.c_str()), 1, true);
        draft->skinGone = skin.error == ERROR_FILE_NOT_FOUND || skin.error == ERROR_PATH_NOT_FOUND;
        // A skin written after its draft (by a save elsewhere) is not offered the older text;
        // the draft stays, as every draft stays until the user decides.
        if (!draft->skinGone && skin.error == ERROR_SUCCESS && Nanoseconds(skin) >= draft->modified)
            continue;
        found.push_back(std::move(*draft));
    }
    std::sort(found.begin(), found.end(), [](const Draft& a, const Draft& b) { return a.modified > b.modified; });
    return found;
}

std::string WriteCarryOver(const CarryOver& carry)
{
    if (carry.skinPath.find_first_of(u"\r\n") != std::u16string::npos || !kernel::MakeFolders(Folder()))
        return {};
    std::string bytes = kCarryMagic + wide::ToUtf8(carry.skinPath) + "\n" + std::to_string(carry.item) + " " +
                        std::to_string(carry.part) + " " + (carry.modified ? "1" : "0") + "\n";
    AppendUnits(&bytes, carry.text);
    const std::string file = Folder() + "/profile-switch";
    return kernel::ReplaceFileContent(file, bytes.data(), bytes.size()) == ERROR_SUCCESS ? file : std::string();
}

std::optional<CarryOver> TakeCarryOver(const std::string& file)
{
    const kernel::FileContent content = kernel::ReadRegularFile(file, kDraftLimit);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    if (content.error != ERROR_SUCCESS || content.bytes.rfind(kCarryMagic, 0) != 0)
        return std::nullopt;
    const std::string_view bytes(content.bytes);
    const std::size_t start = sizeof(kCarryMagic) - 1;
    const std::size_t pathEnd = bytes.find('\n', start);
    const std::size_t figuresEnd = pathEnd == std::string::npos ? pathEnd : bytes.find('\n', pathEnd + 1);
    if (figuresEnd == std::string::npos)
        return std::nullopt;
    CarryOver carry;
    carry.skinPath = wide::FromUtf8(bytes.substr(start, pathEnd - start));
    int modified = 0;
    const std::string figures(bytes.substr(pathEnd + 1, figuresEnd - pathEnd - 1));
    if (carry.skinPath.empty() || std::sscanf(figures.c_str(), "%d %d %d", &carry.item, &carry.part, &modified) != 3 ||
        !ReadUnits(bytes.substr(figuresEnd + 1), &carry.text))
        return std::nullopt;
    carry.modified = modified != 0;
    return carry;
}

} // namespace drafts
