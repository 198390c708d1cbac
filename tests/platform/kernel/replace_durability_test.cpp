// The atomic writer's promises beyond the content: the flushes around the rename, the special
// mode bits, links as long as the system follows, busy temporary names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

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

std::size_t Entries(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// What the writer asked of the disk, in order: "flush file <its content>", "rename", "flush
// folder"; and the target's content at each step.
std::vector<std::string> steps;
std::string watched;
int failSyncOfFiles = 0; // errno for the file's flush, 0: none

std::string Now() { return " (target: " + Read(watched) + ")"; }

int RecordSync(int fd)
{
    struct stat info {};
    fstat(fd, &info);
    if (S_ISDIR(info.st_mode)) {
        steps.push_back("flush folder" + Now());
    } else {
        // The writer's descriptor is write-only: the content is read through another.
        steps.push_back("flush file " + Read("/proc/self/fd/" + std::to_string(fd)) + Now());
        if (failSyncOfFiles) {
            errno = failSyncOfFiles;
            return -1;
        }
    }
    return fsync(fd);
}

int RecordRename(const char* from, const char* to)
{
    steps.push_back("rename" + Now());
    return rename(from, to);
}

class Writer : public ::testing::Test {
protected:
    void SetUp() override
    {
        steps.clear();
        failSyncOfFiles = 0;
        kernel::WriterCalls calls;
        calls.sync = RecordSync;
        calls.rename = RecordRename;
        kernel::SetWriterCallsForTests(&calls);
    }
    void TearDown() override { kernel::SetWriterCallsForTests(nullptr); }
};

TEST_F(Writer, FlushesTheNewFileBeforeTheRenameAndTheFolderAfterIt)
{
    ScratchDir dir;
    watched = (dir / "s.skin.ini").string();
    Write(watched, "old");
    ASSERT_EQ(Replace(watched, "new"), ERROR_SUCCESS);
    EXPECT_EQ(steps, (std::vector<std::string>{"flush file new (target: old)", "rename (target: old)",
                                               "flush folder (target: new)"}));
    // A new file too: its folder learns the name only through the flush after the rename.
    steps.clear();
    watched = (dir / "fresh.png").string();
    ASSERT_EQ(Replace(watched, "png"), ERROR_SUCCESS);
    EXPECT_EQ(steps, (std::vector<std::string>{"flush file png (target: )", "rename (target: )",
                                               "flush folder (target: png)"}));
}

TEST_F(Writer, AFailedFlushKeepsTheOldFileAndLeavesNothing)
{
    ScratchDir dir;
    watched = (dir / "s.skin.ini").string();
    Write(watched, "old");
    failSyncOfFiles = EIO;
    EXPECT_NE(Replace(watched, "new"), ERROR_SUCCESS);
    EXPECT_EQ(steps, (std::vector<std::string>{"flush file new (target: old)"})) << "renamed after a failed flush";
    EXPECT_EQ(Read(watched), "old");
    EXPECT_EQ(Entries(dir.path()), 1u) << "the temporary file stays";
    failSyncOfFiles = ENOSPC;
    EXPECT_EQ(Replace(watched, "new"), ERROR_HANDLE_DISK_FULL);
    EXPECT_EQ(Read(watched), "old");
}

TEST_F(Writer, KeepsTheSetIdAndStickyBits)
{
    ScratchDir dir;
    watched = (dir / "f").string();
    for (const mode_t mode : {04755, 02755, 06750, 01644, 07777}) {
        SCOPED_TRACE(mode);
        Write(watched, "old");
        ASSERT_EQ(chmod(watched.c_str(), mode), 0);
        ASSERT_EQ(Replace(watched, "new"), ERROR_SUCCESS);
        struct stat info {};
        ASSERT_EQ(stat(watched.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(Read(watched), "new");
        fs::remove(watched);
    }
}

TEST_F(Writer, FollowsAChainOfLinksAsLongAsTheSystemDoes)
{
    struct Case {
        int links;
        DWORD error;
    };
    // Linux follows 40 links in a row when it opens a path, and no more.
    for (const Case c : {Case{1, ERROR_SUCCESS}, Case{40, ERROR_SUCCESS}, Case{41, ERROR_CANT_RESOLVE_FILENAME}}) {
        SCOPED_TRACE(c.links);
        ScratchDir dir;
        watched = (dir / "real").string();
        Write(watched, "old");
        std::string previous = "real";
        for (int i = 1; i <= c.links; ++i) {
            const std::string name = "link" + std::to_string(i);
            fs::create_symlink(previous, dir / name);
            previous = name;
        }
        EXPECT_EQ(Replace(dir / previous, "new"), c.error);
        EXPECT_EQ(Read(watched), c.error == ERROR_SUCCESS ? "new" : "old");
        EXPECT_TRUE(fs::is_symlink(dir / previous));
        EXPECT_EQ(Entries(dir.path()), static_cast<std::size_t>(c.links + 1)) << "a temporary file stays";
    }
}

// The random parts the writer draws, from a list.
std::vector<std::string> parts;
std::size_t drawn = 0;
std::string NextPart() { return parts[std::min(drawn++, parts.size() - 1)]; }

TEST_F(Writer, TriesAnotherTemporaryNameWhenOneIsTaken)
{
    ScratchDir dir;
    watched = (dir / "s.skin.ini").string();
    Write(watched, "old");
    const fs::path taken = dir / (".garbwise-" + std::to_string(getpid()) + "-taken.tmp");
    Write(taken, "someone else's");
    kernel::WriterCalls calls;
    calls.temporaryPart = NextPart;
    kernel::SetWriterCallsForTests(&calls);

    parts = {"taken", "free"};
    drawn = 0;
    ASSERT_EQ(Replace(watched, "new"), ERROR_SUCCESS);
    EXPECT_EQ(drawn, 2u);
    EXPECT_EQ(Read(watched), "new");
    EXPECT_EQ(Read(taken), "someone else's");
    EXPECT_EQ(Entries(dir.path()), 2u);

    // Every name taken: the save gives up, says why, and touches nothing.
    parts = {"taken"};
    drawn = 0;
    EXPECT_EQ(Replace(watched, "newer"), ERROR_FILE_EXISTS);
    EXPECT_GT(drawn, 1u);
    EXPECT_EQ(kernel::DescribeError(GetLastError()), "no temporary file name is free in the folder");
    EXPECT_EQ(Read(watched), "new");
    EXPECT_EQ(Read(taken), "someone else's");
}

} // namespace
