// The desktop of an end-to-end test: Xvfb, the garbwise program and the tools around it.
#include "e2e/e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Gives each test its own X desktop and drives programs on it as child processes. SetUp fills a
// scratch module folder and starts the server; the display number the server reports must be known
// before Environment builds the variables for any other child. Spawn does the forking for two
// paths: RunTool waits for the end and returns the output, while LaunchTool keeps the process in
// processes_ until StopAll ends it. Input goes out through xdotool runs, requests to the editor
// through its Unix socket, and pictures come back over xcb or from a second run of the program.
extern char** environ;

namespace fs = std::filesystem;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A program found on PATH, or "".
std::string Which(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, since the stream's iterator then starts
    // at its end. For a process that still runs, this is what it has written so far.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns the loop until done() holds or the time is over; answers done(). The pause between
// looks only spaces out the polling of another process.
template <typename Done>
bool Poll(Done done, int timeoutMs, int stepMs = 20)
{
    // The condition is tested before the clock, so a timeout of 0 still takes one look; Start
    // relies on that to ask whether the editor has ended without waiting. With 50 ms and steps of
    // 20, the looks come at about 0, 20, 40 and 60 ms, and the one at 60 is the last.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    return true;
}

void KillGroup(pid_t pid)
{
    // A negative number given to kill means a whole process group. The child makes its group
    // itself after the fork, so a very early kill may find no group yet, and the second call
    // reaches the child alone. The test for a positive pid matters: with -1 the second call would
    // signal every process this user may signal.
    if (pid > 0) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
}

std::string TestName()
{
    // Outside a running test there is no test info, hence the plain fallback name.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "e2e";
}

} // namespace

std::string Process::Output() const { return ReadAll(output); }

void Desktop::SetUp()
{
    for (const char* tool : {"Xvfb", "xdotool"}) {
        // The skip returns from SetUp at once, and the test body does not run. TearDown still
        // does, and finds server_ at -1 and runtime_ empty, so it has nothing to stop or remove.
        if (Which(tool).empty())
            GTEST_SKIP() << tool << " is not installed (scripts/bootstrap.sh installs it): no X desktop to test on";
    }
    // A test that hangs in spite of its bounded waits ends here; its X server and editors go
    // with it (they die with their parent).
    alarm(120);
    module_ = scratch_ / "garbwise";
    fs::create_directories(module_);
    // These copies throw when the source is missing, which ends SetUp as a failure. Only the skins
    // are optional, so only they are looked for first.
    fs::copy_file(GARBWISE_PROGRAM, module_ / "garbwise");
    const fs::path bin = fs::path(GARBWISE_PROGRAM).parent_path();
    fs::copy_file(bin / "english.lang.txt", module_ / "english.lang.txt");
    if (fs::exists(bin / "skins"))
        fs::copy(bin / "skins", module_ / "skins", fs::copy_options::recursive);
    for (const char* folder : {"home", "config", "data", "cache"})
        fs::create_directories(scratch_ / folder);
    // The runtime folder is short: a socket's path has room for about a hundred bytes only.
    char runtime[] = "/tmp/gw-run-XXXXXX";
    // mkdtemp writes the chosen name over the X letters, so it needs a writable array, and
    // runtime_ is set only after it succeeded. An empty runtime_ tells TearDown that there is no
    // folder to delete.
    ASSERT_NE(mkdtemp(runtime), nullptr);
    runtime_ = runtime;
    socket_ = (runtime_ / "garbwise-instance").string();
    // A failed ASSERT inside StartServer returns only from StartServer, so the failure has to be
    // asked for here before xdotool is sent to a display that may not exist.
    StartServer();
    if (!HasFatalFailure())
        Xdotool({"mousemove", "2047", "2047"}); // no pointer over the screen, no hover looks
}

void Desktop::TearDown()
{
    // The programs must be gone before their runtime folder is deleted, as the editor's socket
    // lies in it. The error code keeps a failed removal from throwing.
    StopAll();
    if (!runtime_.empty()) {
        std::error_code ignored;
        fs::remove_all(runtime_, ignored);
    }
    // The alarm belongs to the whole test process, so one left running would go on counting into
    // the next test.
    alarm(0);
}

void Desktop::StartServer()
{
    int fds[2];
    // Xvfb picks a free display number itself and writes it, with a line end, to the descriptor
    // named by -displayfd. This pipe brings the number back, so tests running side by side need
    // not agree on numbers.
    ASSERT_EQ(pipe(fds), 0);
    const fs::path log = scratch_ / "xvfb.log";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setpgid(0, 0);
        // This setting outlasts the exec, so it holds for Xvfb itself.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        // The write end has to be descriptor 3, as the command line says. With a pipe of 3 and 4,
        // the read end 3 is closed first, then 4 is copied onto 3 and closed. If the write end is
        // 3 already, closing it would lose the only copy.
        if (fds[1] != 3) {
            dup2(fds[1], 3);
            close(fds[1]);
        }
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        // Big enough for the VGA screen at zoom 3 with the panel beside it.
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", "2048x2048x24",
               static_cast<char*>(nullptr));
        // Reached only when the exec failed. _exit skips the exit handlers and stream buffers the
        // child inherited from the test program, which would otherwise run or be written twice.
        _exit(127);
    }
    server_ = pid;
    // With the parent's own write end closed, a server that dies makes read return 0, and the loop
    // below stops at once instead of using up its ten seconds.
    close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The number may arrive in pieces, so only the line end shows that it is complete: "9"
    // followed by "9\n" becomes display ":99". Each poll waits 100 ms at most, so that the
    // deadline is looked at again.
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c[16];
        const ssize_t n = read(fds[0], c, sizeof(c));
        if (n <= 0)
            break;
        number.append(c, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start: " << ReadAll(log);
    display_ = ":" + number.substr(0, number.find('\n'));
}

void Desktop::StopAll()
{
    // The editors first, so that none of them outlives its X server.
    for (auto& process : processes_) {
        // A process already waited for is left alone, because the system may have given its pid to
        // another program.
        if (!process->exited) {
            KillGroup(process->pid);
            WaitForExit(*process, 5000);
        }
    }
    if (server_ > 0) {
        // SIGTERM lets the server remove its lock and socket files; SIGKILL follows only after
        // three seconds. Either way waitpid collects it, so no zombie stays, and setting server_
        // to -1 makes a second call do nothing here.
        kill(server_, SIGTERM);
        int status = 0;
        if (!Poll([&] { return waitpid(server_, &status, WNOHANG) == server_; }, 3000)) {
            KillGroup(server_);
            waitpid(server_, &status, 0);
        }
        server_ = -1;
    }
}

std::vector<std::string> Desktop::Environment() const
{
    // Inherited values of these names are dropped before the test's own are added, because a name
    // that stands twice is normally found at its first place. Some, such as WAYLAND_DISPLAY and
    // DBUS_SESSION_BUS_ADDRESS, get no new value, which keeps the programs off the desktop of
    // whoever runs the tests.
    static const std::vector<std::string> replaced{"DISPLAY",
                                                   "WAYLAND_DISPLAY",
                                                   "QT_QPA_PLATFORM",
                                                   "HOME",
                                                   "XDG_CONFIG_HOME",
                                                   "XDG_DATA_HOME",
                                                   "XDG_CACHE_HOME",
                                                   "XDG_RUNTIME_DIR",
                                                   "XAUTHORITY",
                                                   "SESSION_MANAGER",
                                                   "DBUS_SESSION_BUS_ADDRESS",
                                                   "GARBWISE_INSTANCE_SOCKET",
                                                   "GARBWISE_HOME",
                                                   "GARBWISE_REGISTRY",
                                                   "XDG_STATE_HOME"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(replaced.begin(), replaced.end(), name) == replaced.end())
            env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display_);
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("HOME=" + (scratch_ / "home").string());
    env.push_back("XDG_CONFIG_HOME=" + (scratch_ / "config").string());
    env.push_back("XDG_DATA_HOME=" + (scratch_ / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (scratch_ / "cache").string());
    env.push_back("XDG_STATE_HOME=" + (scratch_ / "state").string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime_.string());
    env.push_back("NO_AT_BRIDGE=1");
    // These are appended and replace nothing: GARBWISE_HOME set by a test is the only entry of
    // that name, as the inherited one was dropped, but a name already in env would stand twice.
    env.insert(env.end(), extra_.begin(), extra_.end());
    return env;
}

Process Desktop::Spawn(const std::vector<std::string>& argv, const fs::path& output)
{
    // The strings stay here while args and envp hold bare pointers into them, so env must not
    // change once envp is filled. Both arrays are ready before the fork and end with the null
    // pointer exec requires.
    std::vector<std::string> env = Environment();
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    Process process;
    process.output = output;
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A file takes any amount of output, where a pipe nobody reads would fill up and block the
        // program. Truncating it matters for RunTool, which uses the same name for each run.
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        if (chdir(scratch_.path().c_str()) != 0)
            _exit(126);
        // The program itself by path; a tool found on this test's PATH.
        if (argv[0].find('/') != std::string::npos)
            execve(args[0], args.data(), envp.data());
        else {
            // execvp searches PATH but takes no environment argument, so the child's own environ
            // is switched first. The parent's stays as it was. A failed exec shows up later as
            // exit code 127, a failed chdir as 126.
            environ = envp.data();
            execvp(args[0], args.data());
        }
        _exit(127);
    }
    process.pid = pid;
    return process;
}

Process& Desktop::LaunchTool(const std::vector<std::string>& argv)
{
    // The count of processes started so far numbers the file: process-0.out, then process-1.out.
    // Each Process has its own allocation, so the references handed out stay valid when the vector
    // grows.
    const fs::path output = scratch_ / ("process-" + std::to_string(processes_.size()) + ".out");
    processes_.push_back(std::make_unique<Process>(Spawn(argv, output)));
    return *processes_.back();
}

bool Desktop::StartWindowManager(int timeoutMs)
{
    // "command -v" is built into the shell, hence the sh. Looking first lets a missing openbox be
    // a plain false, while one that is installed but never gets ready also fails the test.
    if (RunTool({"sh", "-c", "command -v openbox"}).exitCode != 0)
        return false;
    // Openbox runs its start-up command once it manages the screen.
    const fs::path ready = scratch_ / "window-manager-ready";
    LaunchTool({"openbox", "--startup", "touch " + ready.string()});
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!fs::exists(ready) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(ready)) << "openbox did not start within " << timeoutMs << " ms";
    return fs::exists(ready);
}

Process& Desktop::Launch(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{(module_ / "garbwise").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return LaunchTool(argv);
}

Process& Desktop::Start(const std::vector<std::string>& args, int timeoutMs)
{
    Process& editor = Launch(args);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool answered = false;
    while (Clock::now() < deadline && !answered) {
        // An editor that has already ended is reported at once with its output. The short waits of
        // 500 ms below bring the loop back to this check; a round begun just before the deadline
        // can run about a second past it.
        if (WaitForExit(editor, 0)) {
            ADD_FAILURE() << "garbwise ended (" << editor.exitCode << ") before its window showed:\n"
                          << editor.Output();
            return editor;
        }
        // The window alone is not enough: the editor must also answer a request. rfind from
        // position 0 tests whether the answer starts with "ok ".
        if (WaitForWindow("Vantel Garbwise", 500) != 0)
            answered = Ask("geometry", 500).rfind("ok ", 0) == 0;
    }
    // What is streamed after EXPECT_TRUE is evaluated only when it fails, so the extra window
    // search and request cost nothing in a good start.
    EXPECT_TRUE(answered) << "no window \"Vantel Garbwise\" answering after " << timeoutMs << " ms (window "
                          << WaitForWindow("Vantel Garbwise", 500) << ", geometry \"" << Ask("geometry", 500)
                          << "\"):\n"
                          << editor.Output();
    if (!answered)
        Keep(Grab(), "start-failed");
    return editor;
}

RunResult Desktop::RunTool(const std::vector<std::string>& argv, int timeoutMs)
{
    const fs::path output = scratch_ / "tool.out";
    Process process = Spawn(argv, output);
    RunResult result;
    // This process is not in processes_, so StopAll would not find it; it has to be ended here.
    // After a kill, finished is false and exitCode is -1. The output is read before returning,
    // because the next run overwrites tool.out.
    result.finished = WaitForExit(process, timeoutMs);
    if (!result.finished) {
        KillGroup(process.pid);
        WaitForExit(process, 5000);
    }
    result.exitCode = process.exitCode;
    result.output = process.Output();
    return result;
}

RunResult Desktop::Run(const std::vector<std::string>& args, int timeoutMs)
{
    std::vector<std::string> argv{(module_ / "garbwise").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv, timeoutMs);
}

bool Desktop::WaitForExit(Process& process, int timeoutMs)
{
    // The system hands out an exit status only once, so it is stored and later calls answer from
    // it. A program that exits with 3 gives exitCode 3 and signal 0; one ended by SIGKILL gives -1
    // and 9.
    if (process.exited)
        return true;
    return Poll(
        [&] {
            int status = 0;
            if (waitpid(process.pid, &status, WNOHANG) != process.pid)
                return false;
            process.exited = true;
            process.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            process.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return true;
        },
        timeoutMs, 10);
}

void Desktop::Kill(Process& process)
{
    if (process.exited)
        return;
    KillGroup(process.pid);
    WaitForExit(process, 5000);
}

QPoint Desktop::At(const ScreenArea& area, int x, int y)
{
    // Half a scale moves the point from the corner of the magnified pixel to its middle. With the
    // area at (100, 50) and scale 3, device pixel (10, 4) gives 100 + 30 + 1 and 50 + 12 + 1, so
    // (131, 63).
    return area.rect.topLeft() + QPoint(x * area.scale + area.scale / 2, y * area.scale + area.scale / 2);
}

void Desktop::Press(const ScreenArea& area, int x, int y)
{
    const QPoint p = At(area, x, y);
    // Move and press go in one xdotool run, in this order. The button stays down after xdotool has
    // ended, until Release, so a test can move the pointer between the two for a drag.
    Xdotool({"mousemove", std::to_string(p.x()), std::to_string(p.y()), "mousedown", "1"});
}

void Desktop::Release() { Xdotool({"mouseup", "1"}); }

void Desktop::Tap(const ScreenArea& area, int x, int y)
{
    const QPoint p = At(area, x, y);
    Xdotool({"mousemove", std::to_string(p.x()), std::to_string(p.y()), "click", "1"});
}

void Desktop::Key(const std::string& keys) { Xdotool({"key", "--clearmodifiers", keys}); }

void Desktop::Type(const std::string& text) { Xdotool({"type", "--delay", "5", text}); }

// With --sync xdotool returns only when the window has the focus, so a Key or Type that follows
// does not go to the window before it.
void Desktop::Focus(unsigned long window) { Xdotool({"windowfocus", "--sync", std::to_string(window)}); }

std::string Desktop::Xdotool(const std::vector<std::string>& args, int timeoutMs)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult run = RunTool(argv, timeoutMs);
    EXPECT_TRUE(run.finished && run.exitCode == 0) << "xdotool " << args.front() << " failed: " << run.output;
    return run.output;
}

unsigned long Desktop::WaitForWindow(const std::string& title, int timeoutMs)
{
    // With --sync xdotool itself waits for a match, and RunTool's timeout is what ends a vain
    // search. The title is used as part of a regular expression, so special characters in it count
    // as such. If several windows match, strtoul takes the first id printed.
    const RunResult run =
        RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "(^| - )" + title + "$"}, timeoutMs);
    if (!run.finished || run.exitCode != 0)
        return 0;
    return std::strtoul(run.output.c_str(), nullptr, 10);
}

void Desktop::RequestClose(unsigned long window)
{
    xcb_connection_t* x = xcb_connect(display_.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x)) << "cannot open " << display_;
    auto atom = [x](const char* name) {
        // The 0 asks the server to create the atom if it does not exist yet. xcb replies are
        // allocated with malloc and belong to the caller.
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask sends the event to the client that created the window, so this works
    // without a window manager too.
    xcb_send_event(x, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // A round trip, so that the server has handled the request before the connection goes.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    xcb_disconnect(x);
}

std::string Desktop::Ask(const std::string& request, int timeoutMs)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing null, so a length equal to the array's size is already
    // too long. On Linux the array has 108 bytes, and 107 characters are the most that fit.
    if (socket_.size() >= sizeof(address.sun_path))
        return "";
    std::memcpy(address.sun_path, socket_.c_str(), socket_.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "";
    std::string reply;
    // Each request opens its own connection. While the editor is not listening yet, connect fails
    // and the answer is "", which lets Start simply ask again.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string line = request + "\n";
        // Without MSG_NOSIGNAL, an editor that closes the connection early would end the whole
        // test program with SIGPIPE.
        if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
            const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
            while (reply.find('\n') == std::string::npos && Clock::now() < deadline) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0)
                    continue;
                char buffer[256];
                const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                reply.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    close(fd);
    // The line end is cut off. If none came before the timeout or the close, find gives npos and
    // whatever did arrive is returned.
    return reply.substr(0, reply.find('\n'));
}

ScreenArea Desktop::Geometry()
{
    const std::string answer = Ask("geometry");
    ScreenArea area;
    int x = 0, y = 0, w = 0, h = 0, zoom = 0, scale = 0;
    // All six numbers must be read: "ok 40 60 320 320 2 2" gives a 320x320 rect at (40, 60) with
    // zoom 2 and scale 2. On a shorter answer the test is marked as failed but goes on, with the
    // unread values at 0.
    if (std::sscanf(answer.c_str(), "ok %d %d %d %d %d %d", &x, &y, &w, &h, &zoom, &scale) != 6)
        ADD_FAILURE() << "the editor did not tell where its screen is: \"" << answer << "\"";
    area.rect = QRect(x, y, w, h);
    area.zoom = zoom;
    area.scale = scale;
    return area;
}

QImage Desktop::Grab(const QRect& rect)
{
    xcb_connection_t* x = xcb_connect(display_.c_str(), nullptr);
    // xcb_connect returns an object even when it fails, and that object must be released as well.
    if (xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        ADD_FAILURE() << "cannot open " << display_;
        return {};
    }
    const xcb_setup_t* setup = xcb_get_setup(x);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    const QRect area = rect.isNull() ? QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels) : rect;
    QImage image;
    // The rectangle has to lie wholly on the X screen; otherwise the server answers with an error
    // and reply is null. The ~0u asks for all colour planes.
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(x,
                            xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(area.x()),
                                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                          static_cast<uint16_t>(area.height()), ~0u),
                            nullptr);
    // The server of these tests: depth 24 in 32-bit pixels, least significant byte first,
    // which is QImage's RGB32 in memory.
    if (reply && reply->depth == 24 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
        xcb_get_image_data_length(reply) == area.width() * area.height() * 4) {
        // The QImage made here only points into the reply, so copy() must take the pixels before
        // the reply is freed below.
        image = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32)
                    .copy();
    } else {
        ADD_FAILURE() << "cannot grab " << area.width() << "x" << area.height() << " of the X screen";
    }
    std::free(reply);
    xcb_disconnect(x);
    return image;
}

QImage Desktop::Screenshot(bool editorRuns)
{
    // Each shot gets a new file name, so a run that wrote nothing cannot leave an earlier picture
    // to be read as its own. The conversion below gives the format Grab returns.
    const fs::path path = scratch_ / ("screenshot-" + std::to_string(shots_++) + ".png");
    const RunResult run = Run({"--screenshot", path.string()});
    if (editorRuns) {
        EXPECT_TRUE(run.finished && run.exitCode == 0)
            << "garbwise --screenshot: " << run.exitCode << " " << run.output;
    }
    QImage image(QString::fromStdString(path.string()));
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

fs::path Desktop::Keep(const QImage& image, const std::string& name)
{
    std::string file = TestName() + "-" + name + ".png";
    // Names of parameterized tests contain slashes, which would be taken for folders:
    // "All/Frame.Shows/0" with "start-failed" becomes "All_Frame.Shows_0-start-failed.png".
    std::replace(file.begin(), file.end(), '/', '_');
    const fs::path path = testsupport::OutputPath("e2e/" + file);
    image.save(QString::fromStdString(path.string()), "PNG");
    return path;
}

std::string Bytes(const std::filesystem::path& path) { return testsupport::ReadText(path); }

std::string Difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) {
        std::ostringstream text;
        text << "sizes differ: " << a.width() << "x" << a.height() << " and " << b.width() << "x" << b.height();
        return text.str();
    }
    // One common format lets the rows be read as QRgb whatever the pictures came in. Two null
    // pictures have the same size and no pixels, so they count as equal.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    long count = 0;
    std::ostringstream first;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // Rebuilding both values with qRgb sets the same alpha, so the unused top byte of an
            // RGB32 pixel cannot make a difference.
            if (qRgb(qRed(p[col]), qGreen(p[col]), qBlue(p[col])) == qRgb(qRed(q[col]), qGreen(q[col]), qBlue(q[col])))
                continue;
            // Only the first difference is described, though all are counted. The colours are
            // printed without leading zeros, so pure blue reads "#ff": "2 pixels differ, first at
            // (3, 0): #ff0000 and #ff".
            if (count++ == 0)
                first << "first at (" << col << ", " << row << "): #" << std::hex << (p[col] & 0xFFFFFF) << " and #"
                      << (q[col] & 0xFFFFFF) << std::dec;
        }
    }
    if (count == 0)
        return "";
    return std::to_string(count) + " pixels differ, " + first.str();
}

QImage Magnified(const QImage& image, int zoom)
{
    // The fast transformation repeats the nearest pixel and blends nothing, so the result can be
    // compared exactly. A 2x1 picture at zoom 3 becomes 6x3, two solid blocks.
    return image.scaled(image.width() * zoom, image.height() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace e2e
