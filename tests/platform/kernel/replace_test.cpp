// The atomic writer and the reader of outside files, on real special files, links and modes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/kernel/files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

std::string Read(const fs::path& path) { return testsupport::ReadText(path); }

void Write(const fs::path& path, const std::string& text) { testsupport::WriteText(path, text); }

DWORD Replace(const fs::path& path, const std::string& text)
{
    return kernel::ReplaceFileContent(path.string(), text.data(), text.size());
}

// Everything in the folder except the names given: a leftover temporary file shows here.
std::size_t Others(const fs::path& folder, std::size_t expected)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())) - expected;
}

TEST(ReplaceFileContent, RefusesWhatASaveMustNotReplace)
{
    ScratchDir dir;
    fs::create_directory(dir / "folder");
    mkfifo((dir / "fifo").c_str(), 0666);
    fs::create_symlink("missing", dir / "dangling");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    Write(dir / "readonly", "kept");
    chmod((dir / "readonly").c_str(), 0444);
    fs::create_symlink("readonly", dir / "to-readonly");
    const bool device = mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct Case {
        const char* name;
        DWORD error;
    } const cases[] = {
        // clang-format off
        {"folder",      ERROR_DIRECTORY},
        {"fifo",        ERROR_BAD_FILE_TYPE},
        {"dangling",    ERROR_CANT_RESOLVE_FILENAME},
        {"loop-a",      ERROR_CANT_RESOLVE_FILENAME},
        {"readonly",    ERROR_FILE_READ_ONLY}, // for root as well
        {"to-readonly", ERROR_FILE_READ_ONLY},
        {"null",        ERROR_BAD_FILE_TYPE},
        {"absent/x",    ERROR_PATH_NOT_FOUND},
        // clang-format on
    };
    for (const Case& c : cases) {
        if (std::string(c.name) == "null" && !device)
            continue;
        EXPECT_EQ(Replace(dir / c.name, "new"), c.error) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(Read(dir / "readonly"), "kept");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling") && !fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_EQ(Others(dir.path(), device ? 8 : 7), 0u);
}

TEST(ReplaceFileContent, WritesThroughLinksAndKeepsModeAndHardLinks)
{
    ScratchDir dir;
    fs::create_directories(dir / "real");
    Write(dir / "real" / "r", "old");
    chmod((dir / "real" / "r").c_str(), 0640);
    fs::create_symlink("real/r", dir / "link");
    ASSERT_EQ(Replace(dir / "link", "new content"), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(Read(dir / "real" / "r"), "new content");
    struct stat info {};
    ASSERT_EQ(stat((dir / "real" / "r").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Others(dir / "real", 1), 0u);

    // Both names of a hard-linked file see the new content, longer or shorter.
    fs::create_hard_link(dir / "real" / "r", dir / "second");
    ASSERT_EQ(Replace(dir / "second", "a longer content than before"), ERROR_SUCCESS);
    EXPECT_EQ(Read(dir / "real" / "r"), "a longer content than before");
    ASSERT_EQ(Replace(dir / "real" / "r", "short"), ERROR_SUCCESS);
    EXPECT_EQ(Read(dir / "second"), "short");
    EXPECT_EQ(fs::hard_link_count(dir / "second"), 2u);

    // A new file takes the usual mode less the umask.
    const mode_t mask = umask(022);
    ASSERT_EQ(Replace(dir / "fresh", "x"), ERROR_SUCCESS);
    umask(mask);
    ASSERT_EQ(stat((dir / "fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(ReplaceFileContent, FullDiskKeepsTheOldFileAndLeavesNothing)
{
    ScratchDir dir;
    Write(dir / "f", "old");
    kernel::SimulateWriteFailureAfter(2);
    EXPECT_EQ(Replace(dir / "f", "new content"), ERROR_HANDLE_DISK_FULL);
    kernel::ClearWriteFailure();
    EXPECT_EQ(kernel::DescribeError(GetLastError()), "the disk is full");
    EXPECT_EQ(Read(dir / "f"), "old");
    EXPECT_EQ(Others(dir.path(), 1), 0u);

    // A hard-linked file, written in place, gets its old content back.
    fs::create_hard_link(dir / "f", dir / "g");
    kernel::SimulateWriteFailureAfter(5);
    EXPECT_EQ(Replace(dir / "g", "new content"), ERROR_HANDLE_DISK_FULL);
    kernel::ClearWriteFailure();
    EXPECT_EQ(Read(dir / "f"), "old");
    EXPECT_EQ(Others(dir.path(), 2), 0u);
}

TEST(ReadRegularFile, ReadsRegularFilesOnlyWithinTheLimit)
{
    ScratchDir dir;
    Write(dir / "small", "0123456789");
    mkfifo((dir / "fifo").c_str(), 0666);
    struct Case {
        std::string path;
        std::size_t limit;
        bool head;
        DWORD error;
        std::string bytes;
    } const cases[] = {
        // clang-format off
        {(dir / "small").string(),   64, false, ERROR_SUCCESS,         "0123456789"},
        {(dir / "small").string(),   10, false, ERROR_SUCCESS,         "0123456789"},
        {(dir / "small").string(),    9, false, ERROR_FILE_TOO_LARGE,  ""},
        {(dir / "small").string(),    4, true,  ERROR_SUCCESS,         "0123"},
        {(dir / "fifo").string(),    64, false, ERROR_BAD_FILE_TYPE,   ""},
        {dir.path().string(),        64, false, ERROR_DIRECTORY,       ""},
        {"/dev/zero",                64, false, ERROR_BAD_FILE_TYPE,   ""},
        {(dir / "absent").string(),  64, false, ERROR_FILE_NOT_FOUND,  ""},
        // clang-format on
    };
    for (const Case& c : cases) {
        const kernel::FileContent content = kernel::ReadRegularFile(c.path, c.limit, c.head);
        EXPECT_EQ(content.error, c.error) << c.path << " " << c.limit;
        EXPECT_EQ(content.bytes, c.bytes) << c.path << " " << c.limit;
    }
    // Files that tell no size (under /proc) are read to their end.
    const kernel::FileContent status = kernel::ReadRegularFile("/proc/self/status", 1 << 20);
    EXPECT_EQ(status.error, ERROR_SUCCESS);
    EXPECT_NE(status.bytes.find("Pid:"), std::string::npos);
}

} // namespace
