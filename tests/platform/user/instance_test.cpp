// The per-user socket: how request lines are cut and read, which runtime folder it trusts, the
// lock that serialises starts, which old sockets it replaces, and which connections it closes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/user/instance.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

struct RequestCase {
    const char* line;
    const char* verb;
    const char* argument;
    const char* error; // "" when accepted
};

TEST(InstanceRequest, PathsMustBeAbsoluteAndNoControlCharacterPasses)
{
    const RequestCase cases[] = {
        {"open /home/a/b.skin.ini", "open", "/home/a/b.skin.ini", ""},
        {"open with space/b.skin.ini", "open", "with space/b.skin.ini", "not an absolute path"},
        {"open ", "open", "", "not an absolute path"},
        {"open", "open", "", "not an absolute path"},
        {"screenshot relative.png", "screenshot", "relative.png", "not an absolute path"},
        {"screenshot /tmp/x.png", "screenshot", "/tmp/x.png", ""},
        {"raise", "raise", "", ""},
        {"raise now", "raise", "now", "not understood"},
        {"windows", "windows", "", ""},
        {"geometry", "geometry", "", ""},
        {"panel", "panel", "", ""},
        {"problems", "problems", "", ""},
        {"find Dialog\tVantel Garbwise", "find", "Dialog\tVantel Garbwise", ""},
        {"find Dialog", "find", "Dialog", "not understood"},
        {"open /a\tb", "open", "/a\tb", "a request cannot hold a control character"},
        {"open /a\x1b[2Jb", "open", "/a\x1b[2Jb", "a request cannot hold a control character"},
        {"delete /home", "delete", "/home", "not understood"},
        {"", "", "", "not understood"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.line);
        const user::InstanceRequest request = user::ParseInstanceRequest(c.line);
        EXPECT_EQ(request.verb, c.verb);
        EXPECT_EQ(request.argument, c.argument);
        EXPECT_EQ(request.error, c.error);
    }
    // A NUL inside the line is a control character too.
    EXPECT_NE(user::ParseInstanceRequest(std::string("open /a\0b", 9)).error, "");
}

TEST(InstanceRequest, LinesArriveInPiecesAndAnOverlongOneSpoilsTheStream)
{
    user::RequestFramer framer;
    framer.Add("ope");
    EXPECT_FALSE(framer.NextLine());
    framer.Add("n /a\r\nraise\n");
    EXPECT_EQ(framer.NextLine(), std::optional<std::string>("open /a"));
    EXPECT_EQ(framer.NextLine(), std::optional<std::string>("raise"));
    EXPECT_FALSE(framer.NextLine());

    user::RequestFramer limit;
    limit.Add(std::string(user::kRequestLimit, 'x') + "\n");
    EXPECT_EQ(limit.NextLine()->size(), user::kRequestLimit);

    user::RequestFramer endless;
    endless.Add(std::string(user::kRequestLimit + 2, 'x'));
    EXPECT_TRUE(endless.Bad());
    endless.Add("\nraise\n");
    EXPECT_FALSE(endless.NextLine());
}

TEST(InstanceRequest, OnlyAReadableRegularFileMayBeOpened)
{
    ScratchDir scratch;
    std::ofstream(scratch / "a.skin.ini") << "[x]\n";
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    fs::create_directory(scratch / "folder");
    EXPECT_EQ(user::ReadableRegularFileProblem((scratch / "a.skin.ini").string()), "");
    EXPECT_EQ(user::ReadableRegularFileProblem((scratch / "none").string()), "No such file or directory");
    EXPECT_EQ(user::ReadableRegularFileProblem((scratch / "folder").string()), "not a regular file");
    // A FIFO without a writer: refused at once, not waited on.
    EXPECT_EQ(user::ReadableRegularFileProblem((scratch / "fifo").string()), "not a regular file");
    EXPECT_EQ(user::ReadableRegularFileProblem("/dev/null"), "not a regular file");
}

// Environment of one test: no socket given, no runtime folder, the fallback made in scratch.
class Fallback : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        savedSocket_ = std::getenv("GARBWISE_INSTANCE_SOCKET") ? std::getenv("GARBWISE_INSTANCE_SOCKET") : "";
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("GARBWISE_INSTANCE_SOCKET");
        user::SetFallbackBase(scratch.path().string());
        folder = scratch / ("garbwise-" + std::to_string(getuid()));
    }
    void TearDown() override
    {
        user::SetFallbackBase("/tmp");
        if (!saved_.empty())
            setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        if (!savedSocket_.empty())
            setenv("GARBWISE_INSTANCE_SOCKET", savedSocket_.c_str(), 1);
    }
    ScratchDir scratch;
    fs::path folder;
    std::string saved_, savedSocket_;
};

TEST_F(Fallback, IsUsedOnlyWhenItIsTheUsersOwnClosedFolder)
{
    std::string problem;
    EXPECT_EQ(user::InstanceSocketPath(&problem), (folder / "instance").string()) << problem;
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // Opened to everyone (as another user who made it first would leave it).
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(user::InstanceSocketPath(&problem), "");
    EXPECT_NE(problem.find("mode is not 0700"), std::string::npos) << problem;

    // A link to a folder of the right mode is still not the folder.
    fs::remove(folder);
    fs::create_directory(scratch / "elsewhere");
    chmod((scratch / "elsewhere").c_str(), 0700);
    fs::create_directory_symlink(scratch / "elsewhere", folder);
    problem.clear();
    EXPECT_EQ(user::InstanceSocketPath(&problem), "");
    EXPECT_NE(problem.find("a link"), std::string::npos) << problem;

    fs::remove(folder);
    std::ofstream(folder.string()) << "x";
    EXPECT_EQ(user::InstanceSocketPath(&problem), "");
    EXPECT_NE(problem.find("not a folder"), std::string::npos) << problem;

    // Owned by another user (root may give it away).
    if (getuid() == 0) {
        fs::remove(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), 12345, 12345), 0);
        EXPECT_EQ(user::InstanceSocketPath(&problem), "");
        EXPECT_NE(problem.find("another user"), std::string::npos) << problem;
    }
}

// A raw listening socket at path: accepts connections into its backlog, answers nothing.
int ListenRaw(const fs::path& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int ConnectRaw(const fs::path& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when the other side closed the connection (read answers the end).
bool Closed(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0)
        return false;
    char c;
    return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

class Socket : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(guitest::Application());
        user::StopListening();
        path = scratch / "socket";
        setenv("GARBWISE_INSTANCE_SOCKET", path.c_str(), 1);
    }
    void TearDown() override
    {
        user::StopListening();
        user::SetIdleLimit(10000);
        user::UnlockStart();
    }
    ScratchDir scratch;
    fs::path path;
};

TEST_F(Socket, APathTooLongForASocketAddressIsReported)
{
    const std::string longPath = (scratch / std::string(120, 'x')).string();
    setenv("GARBWISE_INSTANCE_SOCKET", longPath.c_str(), 1);
    std::string problem;
    EXPECT_EQ(user::InstanceSocketPath(&problem), "");
    EXPECT_NE(problem.find("too long for a socket address"), std::string::npos) << problem;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(user::ListenForOtherStarts([](const user::InstanceRequest&, std::shared_ptr<user::InstanceReply>) {}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("too long"), std::string::npos);
}

// A socket left behind by an editor that ended is replaced; one that somebody answers on stays.
TEST_F(Socket, OnlyASocketNobodyAnswersOnIsReplaced)
{
    const int live = ListenRaw(path);
    ASSERT_GE(live, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(user::ListenForOtherStarts([](const user::InstanceRequest&, std::shared_ptr<user::InstanceReply>) {}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("another editor answers"), std::string::npos);
    EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << "the live editor's socket was removed";
    EXPECT_GE(ConnectRaw(path), 0) << "the live editor can no longer be reached";

    // The same socket once its editor is gone: nobody answers, so it is taken over.
    close(live);
    ASSERT_TRUE(user::ListenForOtherStarts(
        [](const user::InstanceRequest&, std::shared_ptr<user::InstanceReply> reply) { reply->Finish("ok"); }));
    // The client blocks; the editor answers from this thread's event loop.
    std::string answer;
    std::atomic<bool> done = false;
    std::thread client([&] {
        user::AskRunningEditor("raise", &answer);
        done = true;
    });
    EXPECT_TRUE(guitest::WaitFor([&] { return done.load(); }, 10000));
    client.join();
    EXPECT_EQ(answer, "ok");
}

// The start lock is held until this start listens; another holder meanwhile is refused.
TEST_F(Socket, TheStartLockIsHeldUntilTheEditorListens)
{
    ASSERT_TRUE(user::LockStart());
    const int other = open((path.string() + ".lock").c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "a second start got the lock while the first held it";
    ASSERT_TRUE(user::ListenForOtherStarts([](const user::InstanceRequest&, std::shared_ptr<user::InstanceReply>) {}));
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "listening did not give the lock up";
    close(other);
}

// A connection without a complete request is closed after the idle limit; one whose request
// waits for the editor's user (connected earlier, so past the limit too) stays open, and hears
// "asking" before its answer.
TEST_F(Socket, IdleConnectionsCloseAndOnesWaitingForTheUserStay)
{
    std::shared_ptr<user::InstanceReply> held;
    ASSERT_TRUE(user::ListenForOtherStarts(
        [&](const user::InstanceRequest& request, std::shared_ptr<user::InstanceReply> reply) {
            EXPECT_EQ(request.verb, "open");
            reply->Asking();
            held = reply;
        }));
    user::SetIdleLimit(200);
    const int waiting = ConnectRaw(path);
    ASSERT_GE(waiting, 0);
    const std::string request = "open /some/skin.skin.ini\n";
    ASSERT_EQ(send(waiting, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    ASSERT_TRUE(guitest::WaitFor([&] { return held != nullptr; }, 10000));
    const int idle = ConnectRaw(path);
    ASSERT_GE(idle, 0);
    ASSERT_TRUE(send(idle, "open /half", 10, 0) == 10);
    EXPECT_TRUE(guitest::WaitFor([&] { return Closed(idle); }, 10000)) << "an idle connection stayed open";
    EXPECT_FALSE(Closed(waiting)) << "a connection waiting for the user was closed";

    held->Finish("error cancelled");
    std::string got;
    ASSERT_TRUE(guitest::WaitFor(
        [&] {
            char buffer[64];
            const ssize_t n = recv(waiting, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
            return got.find("cancelled\n") != std::string::npos;
        },
        10000))
        << got;
    EXPECT_EQ(got, "asking\nerror cancelled\n");
    close(idle);
    close(waiting);
}

} // namespace
