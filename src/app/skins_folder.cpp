#include "app/skins_folder.h"

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/module_folder.h"
#include "platform/crt/wide.h"
#include "platform/kernel/files.h"

namespace {

struct Seeding {
    std::u16string bundled; // no trailing backslash
    std::u16string user;    // no trailing backslash
    std::set<std::u16string> offered;
    std::vector<std::u16string> listed; // offered in this run, to be added to the record
    bool ok = true;
};

// A record lists a few hundred names at most.
constexpr std::size_t kMaxRecordBytes = 1 << 20;

// The record's text, the empty text when there is none yet, or nothing when what stands there
// cannot be read as a record (a folder, a FIFO, a file beyond the limit): then nothing is seeded,
// rather than seeding again what the user removed.
std::optional<std::string> ReadRecord(const WCHAR* path)
{
    kernel::FileContent file = kernel::ReadRegularFile(kernel::HostPath(path), kMaxRecordBytes);
    if (file.error == ERROR_FILE_NOT_FOUND || file.error == ERROR_PATH_NOT_FOUND)
        return std::string();
    if (file.error != ERROR_SUCCESS)
        return std::nullopt;
    return std::move(file.bytes);
}

// Replaces the record whole: a new file beside it, renamed over it.
bool WriteRecord(const WCHAR* path, const std::string& text)
{
    const std::u16string temporary = std::u16string(path) + u".new";
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    ok = ok && MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileW(temporary.c_str());
    return ok;
}

// Makes the user's folders on the way to relative (a file's path below the user folder).
bool MakeParents(const Seeding& seeding, const std::u16string& relative)
{
    for (std::size_t slash = relative.find(u'\\'); slash != std::u16string::npos;
         slash = relative.find(u'\\', slash + 1)) {
        const std::u16string folder = seeding.user + u"\\" + relative.substr(0, slash);
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return true;
}

void SeedFile(Seeding& seeding, const std::u16string& relative)
{
    if (seeding.offered.count(relative))
        return;
    const std::u16string source = seeding.bundled + u"\\" + relative;
    const std::u16string target = seeding.user + u"\\" + relative;
    // A path the device could not hold is left out rather than cut.
    if (target.size() >= static_cast<std::size_t>(MAX_PATH)) {
        seeding.ok = false;
        return;
    }
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const bool copied = MakeParents(seeding, relative) && CopyFileW(source.c_str(), target.c_str(), TRUE);
        // A file that appeared meanwhile is the user's: it counts as offered.
        if (!copied && GetLastError() != ERROR_FILE_EXISTS) {
            seeding.ok = false;
            return;
        }
    }
    seeding.offered.insert(relative);
    seeding.listed.push_back(relative);
}

// relative is empty or a subfolder's path below the bundled folder, ending with a backslash.
void SeedFolder(Seeding& seeding, const std::u16string& relative)
{
    const std::u16string pattern = seeding.bundled + u"\\" + relative + u"*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::u16string name = relative + found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            SeedFolder(seeding, name + u"\\");
        else
            SeedFile(seeding, name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

bool SeedSkins(const WCHAR* bundledFolder, const WCHAR* userFolder, const WCHAR* recordFile)
{
    if (!bundledFolder || !userFolder || !recordFile)
        return false;
    Seeding seeding;
    seeding.bundled = bundledFolder;
    seeding.user = userFolder;
    std::optional<std::string> read = ReadRecord(recordFile);
    if (!read)
        return false;
    std::string record = std::move(*read);
    for (std::size_t start = 0; start < record.size();) {
        std::size_t end = record.find('\n', start);
        if (end == std::string::npos)
            end = record.size();
        if (end > start)
            seeding.offered.insert(wide::FromUtf8(std::string_view(record).substr(start, end - start)));
        start = end + 1;
    }
    SeedFolder(seeding, u"");
    if (seeding.listed.empty())
        return seeding.ok;
    if (!record.empty() && record.back() != '\n')
        record += '\n';
    for (const std::u16string& relative : seeding.listed)
        record += wide::ToUtf8(relative) + "\n";
    return WriteRecord(recordFile, record) && seeding.ok;
}

bool GetSkinsFolder(WCHAR* buffer)
{
    if (!buffer)
        return false;
    WCHAR bundled[MAX_PATH];
    WCHAR marker[MAX_PATH];
    if (!MakeModulePath(bundled, u"skins") || !MakeModulePath(marker, kInstalledMarker)) {
        buffer[0] = 0;
        return false;
    }
    const bool installed = GetFileAttributesW(marker) != INVALID_FILE_ATTRIBUTES;
    // A folder the user names is taken by a build-folder editor too.
    const char* home = std::getenv("GARBWISE_HOME");
    const bool ownHome = home && *home;
    StringCchCopyW(buffer, MAX_PATH, bundled);
    if (!installed && !ownHome)
        return true;
    const std::string data = kernel::UserDataFolder();
    const std::u16string user = kernel::DevicePath(data + "/skins");
    const std::u16string record = kernel::DevicePath(data) + u"\\" + kSeedRecord;
    if (record.size() >= static_cast<std::size_t>(MAX_PATH) || user.size() >= static_cast<std::size_t>(MAX_PATH) ||
        !kernel::MakeFolders(data + "/skins"))
        return true;
    // A skin that could not be copied is missing from the user's list, but every other one is
    // there and can be saved: the folder is the user's all the same.
    SeedSkins(bundled, user.c_str(), record.c_str());
    StringCchCopyW(buffer, MAX_PATH, user.c_str());
    return true;
}
