/*
 * Runs the Win32-style file, folder-search, module-name and path functions against real files in a
 * temporary host folder. Most tests build their files with the host's own calls, turn host paths
 * into backslash paths, call the function under test, and then look at the disk again through the
 * host, so the two sides check each other. Error codes are read straight after the call that
 * failed, since a later call may replace them. Simulated write failures, the module name override
 * and the environment outlast a single call, so whatever a test sets it also puts back.
 */
#include "platform/kernel/files.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

std::u16string Device(const fs::path& p) { return testsupport::ToDevicePath(p); }

TEST(Files, WriteReadSizeAndTruncate)
{
    // Three opens of one file: a long write, a shorter rewrite, then a read. The second text is
    // shorter on purpose, so bytes left over from the first would show in the size and in the
    // text.
    ScratchDir dir;
    std::u16string path = Device(dir / "a.ini");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "hello world", 11, &written, nullptr));
    EXPECT_EQ(written, 11u);
    // The position is 11 after the write, so cutting here must keep all of the text.
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));

    // CREATE_ALWAYS replaces; SetEndOfFile cuts at the current position.
    file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_TRUE(WriteFile(file, "bye", 3, &written, nullptr));
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_TRUE(CloseHandle(file));

    file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The 99 can only turn into 0 if the call writes the high half of the size itself.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(file, &high), 3u);
    EXPECT_EQ(high, 0u);
    char buffer[16] = {};
    DWORD read = 0;
    // Asks for 16 bytes where 3 exist: a short read at the end of the file succeeds and reports
    // the true count.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(std::string(buffer, read), "bye");
    EXPECT_TRUE(CloseHandle(file));
}

TEST(Files, OpenFailuresCarryTheDeviceErrors)
{
    ScratchDir dir;
    // Each row pairs a path and a creation mode with the error it must give. A missing name in an
    // existing folder is "file not found", while a missing folder on the way is "path not found",
    // even for CREATE_ALWAYS, which creates files but not their folders.
    struct Case {
        std::u16string path;
        DWORD creation;
        DWORD error;
        // clang-format off
    } cases[] = {
        {Device(dir / "missing.ini"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {Device(dir / "no" / "such" / "folder.ini"), OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {Device(dir / "no" / "x.ini"), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {Device(dir.path()), OPEN_EXISTING, ERROR_ACCESS_DENIED},
        // a folder is not a file
        {u"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Cleared before each row, so an error left by the row before cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(CreateFileW(c.path.c_str(), GENERIC_READ, 0, nullptr, c.creation, 0, nullptr), INVALID_HANDLE_VALUE)
            << testsupport::U8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << testsupport::U8(c.path);
    }
}

TEST(Files, RefusesDevicesAndPipesWithoutHanging)
{
    ScratchDir dir;
    fs::path fifo = dir / "pipe.png";
    // Opening a pipe for reading normally waits for a writer, and none comes here. An open that
    // reached it in the ordinary way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::u16string& path : {Device(fifo), std::u16string(u"\\dev\\zero"), std::u16string(u"\\dev\\null")}) {
        // OPEN_EXISTING on names that do exist: the refusal has to come from the kind of file,
        // which is why the error is "access denied" and not "not found".
        EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE)
            << testsupport::U8(path);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
}

TEST(Files, BadHandlesAreRefused)
{
    char buffer[4];
    // Starts at 7 to show that a refused read still sets the count to 0, so a caller that ignores
    // the result sees no bytes.
    DWORD n = 7;
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buffer, 4, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(nullptr));
    // The size has no separate success flag, so the failure shows in the returned value. The high
    // half may be left out.
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
}

TEST(Files, SimulatedFullDiskFailsTheWriteThatCrossesTheLimit)
{
    ScratchDir dir;
    std::u16string path = Device(dir / "full.bin");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The limit counts bytes across writes. With 5 allowed, "abc" uses 3 and leaves 2, so "defg"
    // puts down "de", reports 2 written and fails.
    kernel::SimulateWriteFailureAfter(5);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
    EXPECT_FALSE(WriteFile(file, "defg", 4, &written, nullptr));
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_DISK_FULL);
    kernel::ClearWriteFailure();
    // With the limit lifted the same handle goes on after the partial write.
    EXPECT_TRUE(WriteFile(file, "h", 1, &written, nullptr));
    CloseHandle(file);
    // 3 + 2 + 1 bytes: the part written before the failure stays in the file.
    EXPECT_EQ(fs::file_size(dir / "full.bin"), 6u);
}

TEST(Files, MoveReplacesOnlyWhenAsked)
{
    ScratchDir dir;
    testsupport::WriteBytes(dir / "new.tmp", {1, 2, 3});
    testsupport::WriteBytes(dir / "old.ini", {9});
    std::u16string from = Device(dir / "new.tmp");
    std::u16string to = Device(dir / "old.ini");
    // Without the replace flag an existing target makes the move fail. The source has to survive
    // that, since the next move uses it again.
    EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(testsupport::ReadBytes(dir / "old.ini"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fs::exists(dir / "new.tmp"));
    EXPECT_TRUE(DeleteFileW(to.c_str()));
    // The second delete shows that the first one really removed the name.
    EXPECT_FALSE(DeleteFileW(to.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Files, CopyKeepsAnExistingTargetOnlyWhenAsked)
{
    ScratchDir dir;
    // The bytes follow i * 7 modulo 256, a pattern that repeats only every 256 bytes, so a shift
    // by less than that changes the contents and a lost block changes the length.
    std::vector<std::uint8_t> big(200000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 7);
    testsupport::WriteBytes(dir / "skin.ini", big);
    // The source is made read-only so that the permission check at the end has something to prove:
    // a copy that took over the mode would not be writable by its owner.
    chmod((dir / "skin.ini").c_str(), 0444);
    testsupport::WriteBytes(dir / "user.ini", {9});
    const std::u16string from = Device(dir / "skin.ini");
    const std::u16string to = Device(dir / "user.ini");

    // TRUE asks to fail if the target exists. The 9 must still be there afterwards, so the refusal
    // has to come before the target is touched.
    EXPECT_FALSE(CopyFileW(from.c_str(), to.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(testsupport::ReadBytes(dir / "user.ini"), (std::vector<std::uint8_t>{9}));
    EXPECT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE));
    EXPECT_EQ(testsupport::ReadBytes(dir / "user.ini"), big);
    const std::u16string fresh = Device(dir / "fresh.ini");
    // The same TRUE is no obstacle when the target does not exist yet.
    EXPECT_TRUE(CopyFileW(from.c_str(), fresh.c_str(), TRUE));
    EXPECT_EQ(testsupport::ReadBytes(dir / "fresh.ini"), big);
    // The copy is the user's to change, whatever the source's permissions; nothing else is left.
    EXPECT_NE(fs::status(dir / "fresh.ini").permissions() & fs::perms::owner_write, fs::perms::none);
    // Only skin.ini, user.ini and fresh.ini may remain. A temporary file left by a copy would make
    // it four.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 3);
}

TEST(Files, CopyFailuresCarryTheDeviceErrors)
{
    ScratchDir dir;
    fs::create_directories(dir / "folder");
    testsupport::WriteBytes(dir / "a.ini", {1});
    const std::u16string a = Device(dir / "a.ini");
    const std::u16string missing = Device(dir / "missing.ini");
    const std::u16string folder = Device(dir / "folder");
    const std::u16string nowhere = Device(dir / "no/such/folder/a.ini");
    EXPECT_FALSE(CopyFileW(missing.c_str(), a.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The source is checked as a file: a folder is refused, and the last check of this test makes
    // sure no target was created for it.
    EXPECT_FALSE(CopyFileW(folder.c_str(), missing.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A missing target folder gives "file not found" here, unlike CreateFileW, which answers "path
    // not found" for a missing folder.
    EXPECT_FALSE(CopyFileW(a.c_str(), nowhere.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFileW(nullptr, a.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(fs::exists(dir / "missing.ini"));
}

TEST(Files, AttributesOfFoldersHiddenAndMissingNames)
{
    ScratchDir dir;
    fs::create_directory(dir / "sub");
    testsupport::WriteBytes(dir / ".hidden", {0});
    testsupport::WriteBytes(dir / "plain", {0});
    // Folder and hidden are tested as single bits, since other bits may accompany them. The plain
    // file is compared whole, because FILE_ATTRIBUTE_NORMAL is only valid alone.
    EXPECT_TRUE(GetFileAttributesW(Device(dir / "sub").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // The leading dot is all that sets this file apart from "plain", so the hidden bit comes from
    // the name.
    EXPECT_TRUE(GetFileAttributesW(Device(dir / ".hidden").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributesW(Device(dir / "plain").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(Device(dir / "gone").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(CreateDirectoryW(Device(dir / "made").c_str(), nullptr));
    EXPECT_TRUE(fs::is_directory(dir / "made"));
}

// Collects a whole search as name and attribute pairs, in the order the search gives them. A
// search that cannot start gives an empty list, so callers have to check the contents or the size
// to notice it.
std::vector<std::pair<std::u16string, DWORD>> ListFolder(const std::u16string& pattern)
{
    std::vector<std::pair<std::u16string, DWORD>> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already filled the record with the first match, so it is stored before
    // the next one is asked for. A plain while loop would lose it.
    do
        names.emplace_back(found.cFileName, found.dwFileAttributes);
    while (FindNextFileW(search, &found));
    // The loop also ends on an error, so this tells a finished listing from one that broke off.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
}

TEST(FolderSearch, ListsEverythingButDotEntriesWithAttributes)
{
    ScratchDir dir;
    fs::create_directory(dir / "dark");
    testsupport::WriteBytes(dir / "a.skin.ini", {1, 2, 3, 4});
    testsupport::WriteBytes(dir / ".secret", {0});
    testsupport::WriteBytes(dir / "b.txt", {0});
    // "*.*" has to match names without a dot too, such as "dark".
    auto names = ListFolder(dir.DevicePath() + u"*.*");
    std::set<std::u16string> seen;
    for (auto& [name, attributes] : names) {
        seen.insert(name);
        if (name == u"dark")
            EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
        else
            EXPECT_FALSE(attributes & FILE_ATTRIBUTE_DIRECTORY) << testsupport::U8(name);
        EXPECT_EQ(static_cast<bool>(attributes & FILE_ATTRIBUTE_HIDDEN), name == u".secret") << testsupport::U8(name);
    }
    // The exact set also proves that "." and ".." are left out.
    EXPECT_EQ(seen, (std::set<std::u16string>{u"dark", u"a.skin.ini", u".secret", u"b.txt"}));

    // Masks match without regard to case; the order is the file system's.
    auto ini = ListFolder(dir.DevicePath() + u"*.INI");
    ASSERT_EQ(ini.size(), 1u);
    EXPECT_EQ(ini[0].first, u"a.skin.ini");
    EXPECT_EQ(ListFolder(dir.DevicePath() + u"?.txt").size(), 1u);
}

// Names come by name without regard to case, as a desktop file system lists a folder, whatever
// order the host keeps them in: ASCII by its upper cases ("_" after the letters), a shorter name
// before its longer ones, names that differ only in case by their units.
TEST(FolderSearch, ListsNamesWithoutRegardToCase)
{
    ScratchDir dir;
    // Some neighbours that pin the rule: "Ab" comes before "a_b" because B (0x42) is below _
    // (0x5F), "Case" before "case" because C is below c, and "set10" before "Set2" because digits
    // compare one by one and not as numbers. The last two show that case is ignored beyond ASCII
    // as well: the accented letters count as equal, so a and b decide.
    const std::vector<std::u16string> expected = {u".hidden", u"aab",    u"AAC",    u"Ab",    u"a_b",     u"Case",
                                                  u"case",    u"set0",   u"set1",   u"set10", u"Set2",    u"set3",
                                                  u"skin10",  u"skin30", u"skin40", u"zz",    u"\u00E9a", u"\u00C9b"};
    // Made in an order of their own, folders among the files.
    for (auto name = expected.rbegin(); name != expected.rend(); ++name) {
        // Two of the names are folders, to show that folders are sorted among the files and not
        // grouped apart.
        if (*name == u"set1" || *name == u"Set2")
            fs::create_directory(dir / testsupport::U8(*name));
        else
            testsupport::WriteBytes(dir / testsupport::U8(*name), {0});
    }
    std::vector<std::u16string> seen;
    for (auto& [name, attributes] : ListFolder(dir.DevicePath() + u"*.*"))
        seen.push_back(name);
    EXPECT_EQ(seen, expected);
    // A mask keeps the order of what it lets through.
    seen.clear();
    // The lower-case mask must also let "Set2" through, at its place between "set10" and "set3".
    for (auto& [name, attributes] : ListFolder(dir.DevicePath() + u"s*"))
        seen.push_back(name);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"set0", u"set1", u"set10", u"Set2", u"set3", u"skin10", u"skin30",
                                                 u"skin40"}));
}

TEST(FolderSearch, ListsAFolderLongerThanOneReadOfTheHostListing)
{
    // 1,500 names of 40 bytes and more take several reads of the host's listing.
    ScratchDir dir;
    std::set<std::u16string> expected;
    for (int i = 0; i < 1500; ++i) {
        // The number in front makes each name unique; the lengths run from 50 bytes for 0 to 53
        // for 1499.
        const std::string name = std::to_string(i) + std::string(40, 'n') + ".skin.ini";
        testsupport::WriteBytes(dir / name, {});
        expected.insert(testsupport::U16(name));
    }
    auto names = ListFolder(dir.DevicePath() + u"*.*");
    std::set<std::u16string> seen;
    for (auto& [name, attributes] : names)
        seen.insert(name);
    // The set folds duplicates, so the count is checked as well: a name listed twice where two
    // reads meet would pass the set alone.
    EXPECT_EQ(names.size(), 1500u); // each once
    EXPECT_EQ(seen, expected);
    WIN32_FIND_DATAW found;
    const std::u16string all = dir.DevicePath() + u"*.*";
    HANDLE search = FindFirstFileW(all.c_str(), &found);
    // The full count is known right after the first match, before any FindNextFileW.
    EXPECT_EQ(kernel::SearchResultCount(search), 1500u);
    EXPECT_TRUE(FindClose(search));
}

TEST(FolderSearch, MissingAndEmptyFoldersFail)
{
    ScratchDir dir;
    WIN32_FIND_DATAW found;
    // A missing folder and an existing one without entries give different errors: "path not found"
    // against "file not found". The dot entries do not count as a match.
    std::u16string missing = dir.DevicePath() + u"nothing\\*.*";
    EXPECT_EQ(FindFirstFileW(missing.c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    std::u16string empty = dir.DevicePath() + u"*.*";
    EXPECT_EQ(FindFirstFileW(empty.c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &found));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST(FolderSearch, RecordsHoldOnlyTheNameAndTheAttributesAndTheSearchKnowsItsFolder)
{
    ScratchDir dir;
    fs::create_directory(dir / "real");
    testsupport::WriteBytes(dir / "real" / "a.skin.ini", {0});
    fs::create_directory_symlink(dir / "real", dir / "link");
    WIN32_FIND_DATAW found;
    std::memset(&found, 0x5A, sizeof found); // what a caller's record held before
    const std::u16string throughLink = dir.DevicePath() + u"link\\*.*";
    HANDLE search = FindFirstFileW(throughLink.c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(found.cFileName), u"a.skin.ini");
    // "a.skin.ini" has 10 units, so index 10 is the terminator, and from there to the end of the
    // array nothing of the 0x5A filling may remain.
    EXPECT_TRUE(
        std::all_of(std::begin(found.cFileName) + 10, std::end(found.cFileName), [](WCHAR u) { return u == 0; }));
    // The fields are joined with OR, so one nonzero bit in any of them fails the check. The size
    // stays 0 although the file holds a byte.
    EXPECT_EQ(found.ftCreationTime.dwLowDateTime | found.ftLastAccessTime.dwHighDateTime |
                  found.ftLastWriteTime.dwLowDateTime | found.nFileSizeHigh | found.nFileSizeLow | found.dwOID,
              0u);

    // The folder opened, not the link that led there.
    unsigned long long device = 0, inode = 0, realDevice = 0, realInode = 0;
    // Device and inode together name a folder on the host, so equal pairs mean that the search
    // through the link and the direct path reached the same one.
    ASSERT_TRUE(kernel::SearchFolderIdentity(search, &device, &inode));
    ASSERT_TRUE(kernel::FolderIdentity(Device(dir / "real").c_str(), &realDevice, &realInode));
    EXPECT_EQ(device, realDevice);
    EXPECT_EQ(inode, realInode);
    struct stat info {};
    ASSERT_EQ(stat((dir / "real").c_str(), &info), 0);
    EXPECT_EQ(inode, info.st_ino);
    EXPECT_EQ(kernel::SearchResultCount(search), 1u);
    EXPECT_TRUE(FindClose(search));
    // A bad handle gives false here and a count of 0 below.
    EXPECT_FALSE(kernel::SearchFolderIdentity(INVALID_HANDLE_VALUE, &device, &inode));
    EXPECT_EQ(kernel::SearchResultCount(INVALID_HANDLE_VALUE), 0u);
}

TEST(ModuleName, ProgramPathWithBackslashesAndLimits)
{
    WCHAR buffer[MAX_PATH];
    // On success the result is the length without the terminator, which is why the string below is
    // built from n units.
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::u16string path(buffer, n);
    EXPECT_EQ(path.find(u'/'), std::u16string::npos);
    EXPECT_EQ(path[0], u'\\');
    // Converted back to a host path, the name must lead to a file that exists.
    EXPECT_TRUE(fs::exists(kernel::HostPath(buffer)));
    EXPECT_EQ(GetModuleFileNameW(kernel::ProgramInstance(), buffer, MAX_PATH), n);

    // From here to the clearing call only EXPECT checks are used. A failing ASSERT would leave the
    // test early and keep the override for later tests.
    kernel::SetModuleFileNameOverride(u"\\opt\\garbwise\\garbwise");
    WCHAR small[8];
    // A guard just past the 7 units the call is told about.
    small[7] = u'!';
    // A name that does not fit is cut to 6 units and a terminator, and the result is the buffer
    // size, 7, not the 6 units stored.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 7), 7u);
    EXPECT_EQ(std::u16string(small), u"\\opt\\g");
    EXPECT_EQ(small[7], u'!');
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    kernel::ClearModuleFileNameOverride();
}

TEST(DevicePaths, BackslashesBecomeSlashesAndBack)
{
    EXPECT_EQ(kernel::HostPath(u"\\home\\u\\skins\\dark\\c.skin.ini"), "/home/u/skins/dark/c.skin.ini");
    // A path without a leading backslash stays relative.
    EXPECT_EQ(kernel::HostPath(u"skins\\a"), "skins/a");
    // The host side is UTF-8 and the device side UTF-16: the bytes C3 A4 become the single unit
    // 00E4, and the space is kept.
    EXPECT_EQ(kernel::DevicePath("/tmp/x y/\xc3\xa4.ini"), u"\\tmp\\x y\\\u00e4.ini");
}

} // namespace

namespace {

// Sets an environment variable (or unsets it, for null) for the length of a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied into a string, because the pointer from getenv may no longer be
        // valid once the variable is changed.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // An empty old value is still a value and is set again; only a variable that did not exist
        // is removed.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(HomeFolder, AnEmptyOrRelativeHomeCountsAsUnset)
{
    const passwd* user = getpwuid(getuid());
    ASSERT_TRUE(user && user->pw_dir);
    // The expected fallback is the folder in the user's account entry, or "/" if that is not an
    // absolute path.
    const std::string account = user->pw_dir[0] == '/' ? user->pw_dir : "/";
    // The cast gives the null the same type as the strings; a bare nullptr would leave the list
    // without a common type.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home", "."}) {
        // Restored at the end of each round, so every value starts from the real environment.
        ScopedEnv env("HOME", home);
        EXPECT_EQ(kernel::HomeFolder(), account) << (home ? home : "(unset)");
    }
    ScopedEnv env("HOME", "/somewhere/else");
    EXPECT_EQ(kernel::HomeFolder(), "/somewhere/else");
}
