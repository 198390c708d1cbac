// The drag and the start as a user sees them, through a real X server: the real garbwise program
// and its plain-Qt yardsticks (x_yardstick) each on a private Xvfb, driven by this program as
// its own X client. A pointer move is an XTest motion; its time runs until an XShm grab of the
// bar's area shows other pixels. A start runs from the fork until the window's last change of
// pixels (the picture then stays for a second). bench/README.md says how to run it.
#include <benchmark/benchmark.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/kernel/files.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"

// Measures two things on private X servers: how soon a dragged bar is redrawn after a pointer
// move, and how long a program takes from its fork to its final picture. An XServer starts the
// display, injects the input and reads pixels through shared memory, while a Child holds the
// program being watched. Running builds a Dragged for a program and zoom, presses the button on
// its bar and keeps it for later calls, so Drag has nothing to set up. Drag files its times in the
// global moves and Start leaves the editor's window size in editorWindow for the bare window. The
// Reporter reads moves when all runs are over, so it must finish before main removes the scratch
// folder and ends the process.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Keep this even. Drag steps right on odd steps and back on even ones, so 50 moves leave the
// pointer where the next repetition expects it. After an odd count the next repetition's first
// move would go to where the pointer already is, and no pixel would change.
constexpr int kMeasuredMoves = 50;
// After the bar changed, the program finishes its frame (the status line) before the next move.
constexpr auto kSettle = std::chrono::milliseconds(4);

// Top left corner and size, in contrast to the skin's RECT, which holds four edges.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Google Benchmark takes manual times in seconds, so durations are converted here once.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The editor under the benchmark: the one of this build, or another build's (GARBWISE_BENCH_PROGRAM,
// to measure two versions with the same benchmark).
const std::string& Program()
{
    // Read once, on the first call; a variable that is set but empty counts as not set.
    static const std::string program = [] {
        const char* other = std::getenv("GARBWISE_BENCH_PROGRAM");
        return std::string(other && *other ? other : GARBWISE_PROGRAM);
    }();
    return program;
}

// A scratch folder for the run, removed at the end.
const fs::path& Scratch()
{
    // Made on the first call and the same for the rest of the run. mkdtemp writes the final name
    // over the X's, so the template has to be a writable array and not a pointer to a literal.
    static const fs::path path = [] {
        char name[] = "/tmp/gw-xbench-XXXXXX";
        if (!mkdtemp(name)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return fs::path(name);
    }();
    return path;
}

// A child process in a group of its own, killed with its group.
class Child {
public:
    // With pipeOut the child's standard output goes to a pipe that Line reads; otherwise it goes
    // to /dev/null. The constructor returns right after the fork, so a program that cannot be
    // executed shows up later, as an empty Line or a screen that stays unchanged.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool pipeOut = false)
    {
        int fds[2] = {-1, -1};
        // Close-on-exec keeps both ends out of the programs started later. The copy that dup2 puts
        // on descriptor 1 does not carry the flag, so the child's output survives the exec.
        if (pipeOut && pipe2(fds, O_CLOEXEC) != 0)
            std::exit(1);
        pid_ = fork();
        if (pid_ == 0) {
            // A group of its own lets the destructor kill whatever the program has started without
            // hitting this process.
            setpgid(0, 0);
            // The kernel kills the child when its parent ends. main relies on this, because it
            // leaves through _exit and runs no destructor of a static object.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(pipeOut ? fds[1] : null, 1);
            dup2(null, 2);
            // The arrays only point into the strings of argv and env. The fork gave the child its
            // own copy of those, and they stay valid until the exec replaces the process. Both
            // arrays need the closing null pointer.
            std::vector<char*> args, envs;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            for (const std::string& e : env)
                envs.push_back(const_cast<char*>(e.c_str()));
            envs.push_back(nullptr);
            execvpe(args[0], args.data(), envs.data());
            // Reached only when the exec fails. _exit skips the exit handlers and the stdio
            // buffers copied from the parent, which would otherwise be written a second time.
            _exit(127);
        }
        if (pipeOut) {
            // While the parent held the write end open, a read would not see the end of the stream
            // after the child's death, and Line would wait out its whole timeout.
            close(fds[1]);
            out_ = fds[0];
        }
    }
    ~Child()
    {
        // The check matters after a failed fork: pid_ is then -1, and kill with -1 addresses every
        // process the user may signal.
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            // The group exists only once the child has run setpgid. Killing the process by its own
            // number covers a child that has not got that far.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // One line of its standard output, "" when none came in time.
    std::string Line(int timeoutMs)
    {
        // Reads byte by byte, so whatever follows the newline stays in the pipe for the next call.
        // The short poll lets the deadline be checked about every 20 ms. A line cut off by the
        // deadline or by the end of the stream is dropped and "" returned. Without a pipe out_ is
        // -1, which poll ignores, so the call waits out its time.
        std::string line;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char c = 0;
            if (read(out_, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return "";
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// A private Xvfb and this program's connection to it, with a shared-memory segment for grabs.
class XServer {
public:
    // Returns with a server that is ready for use: started, connected, its shared segment attached
    // and the pointer parked. Any step that fails ends the whole benchmark, since nothing can be
    // measured without a display.
    XServer(int width, int height) : width_(width), height_(height)
    {
        int fds[2];
        if (pipe(fds) != 0)
            std::exit(1);
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds[0]);
            // Descriptor 3 is the one named to -displayfd below. The pipe is made without
            // close-on-exec because dup2 does nothing when the write end already is 3, and the
            // flag would then close it at the exec.
            dup2(fds[1], 3);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            // With -displayfd the server picks a free display number itself and writes it to the
            // pipe, so several servers can run side by side. -noreset keeps it from starting
            // afresh when its last client leaves.
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        server_ = pid;
        // Has to come before the read loop: if Xvfb dies early, the read then reports the end of
        // the stream and number stays empty, where an open write end here would make it wait
        // forever.
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            std::exit(1);
        }
        // A server that reports 99 becomes ":99", the form that both xcb_connect and the DISPLAY
        // variable take.
        display_ = ":" + number;
        x_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(x_)) {
            std::fprintf(stderr, "cannot connect to %s\n", display_.c_str());
            std::exit(1);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        // Room for a grab of the whole screen at 4 bytes a pixel: 1920 x 1600 needs 12,288,000
        // bytes. Smaller grabs use the front of the segment.
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        // This side maps the segment for reading only; the X server is the one that writes to it.
        pixels_ = static_cast<const std::uint32_t*>(shmat(id, nullptr, SHM_RDONLY));
        segment_ = xcb_generate_id(x_);
        // The checked request waits for the server's answer, so both sides are attached when the
        // next line marks the segment for removal. The kernel then frees it once the last of them
        // detaches, even if the benchmark is killed.
        xcb_generic_error_t* error = xcb_request_check(x_, xcb_shm_attach_checked(x_, segment_, id, 0));
        shmctl(id, IPC_RMID, nullptr);
        if (error || pixels_ == reinterpret_cast<const std::uint32_t*>(-1)) {
            std::fprintf(stderr, "no MIT-SHM on %s\n", display_.c_str());
            std::exit(1);
        }
        // The pointer waits in the last pixel of the screen, 1919,1599 on a 1920 x 1600 server,
        // until a drag needs it.
        Move(width - 1, height - 1);
    }
    ~XServer()
    {
        xcb_disconnect(x_);
        shmdt(pixels_);
        kill(-server_, SIGKILL);
        kill(server_, SIGKILL);
        waitpid(server_, nullptr, 0);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return display_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The pixels of r, row after row, as the server holds them now.
    std::vector<std::uint32_t> Grab(const Rect& r)
    {
        // The pixels arrive in the shared segment, not in the reply, so the reply is freed unread.
        // Waiting for it is still necessary: it tells that the server has finished writing. The
        // next Grab or Same overwrites the segment from its start, which is why the result is a
        // copy.
        std::free(
            xcb_shm_get_image_reply(x_,
                                    xcb_shm_get_image(x_, root_, static_cast<int16_t>(r.x), static_cast<int16_t>(r.y),
                                                      static_cast<uint16_t>(r.w), static_cast<uint16_t>(r.h), ~0u,
                                                      XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
                                    nullptr));
        return std::vector<std::uint32_t>(pixels_, pixels_ + static_cast<std::size_t>(r.w) * r.h);
    }
    // Compares r with what a grab held, without keeping a copy.
    bool Same(const Rect& r, const std::vector<std::uint32_t>& before)
    {
        // before must come from a Grab of the same r, as its size sets how many bytes are
        // compared. Comparing in the segment itself saves an allocation and a copy on each turn of
        // the loops that call this while time runs.
        std::free(
            xcb_shm_get_image_reply(x_,
                                    xcb_shm_get_image(x_, root_, static_cast<int16_t>(r.x), static_cast<int16_t>(r.y),
                                                      static_cast<uint16_t>(r.w), static_cast<uint16_t>(r.h), ~0u,
                                                      XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
                                    nullptr));
        return std::memcmp(pixels_, before.data(), before.size() * 4) == 0;
    }
    void Move(int x, int y)
    {
        // The 0 after the event type makes x and y absolute positions on the root window. xcb only
        // queues requests, so the flush is what sends the motion at once.
        xcb_test_fake_input(x_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        xcb_flush(x_);
    }
    void Button(bool down)
    {
        // Presses or releases button 1 wherever the pointer stands; the coordinates have no
        // meaning for a button event. Move therefore has to come first.
        xcb_test_fake_input(x_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
        xcb_flush(x_);
    }

private:
    int width_, height_;
    pid_t server_ = -1;
    std::string display_;
    xcb_connection_t* x_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_shm_seg_t segment_ = 0;
    const std::uint32_t* pixels_ = nullptr;
};

// The environment of a program on a server: its own home, settings and runtime folder (so that
// two editors never hand over to each other).
std::vector<std::string> Environment(const XServer& server, const fs::path& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // The old entries are left out and not just followed by new ones, because a lookup
        // normally finds the first entry of a name. A rfind from position 0 tests for a prefix, so
        // QT_SCALE_FACTOR, for example, is dropped and cannot change the size of what is measured.
        if (name != "DISPLAY" && name != "HOME" && name.rfind("XDG_", 0) != 0 && name.rfind("QT_", 0) != 0 &&
            name != "WAYLAND_DISPLAY")
            env.push_back(entry);
    }
    for (const char* folder : {"config", "data", "cache", "run"})
        fs::create_directories(home / folder);
    // The XDG rules ask for a runtime folder that only its owner can enter, and Qt checks this.
    // Ask looks for the editor's socket in this same folder.
    fs::permissions(home / "run", fs::perms::owner_all);
    env.push_back("DISPLAY=" + server.Display());
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
    env.push_back("QT_QPA_PLATFORM=xcb");
    return env;
}

// One request line to an editor on its socket; "" when none answers.
std::string Ask(const fs::path& home, const std::string& request, int timeoutMs = 2000)
{
    // Each call opens a connection of its own and closes it after one reply. While the editor is
    // still starting, connect fails at once and "" comes back, so callers can simply ask again.
    const std::string path = (home / "run" / "garbwise-instance").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A socket address holds a short fixed array, and the path must fit with its closing zero.
    if (path.size() >= sizeof(address.sun_path))
        return "";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string reply;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string line = request + "\n";
        // MSG_NOSIGNAL turns a connection closed by the other side into a failed send; the default
        // would be a SIGPIPE that ends the benchmark.
        if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
            const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
            // A stream may deliver one line in several pieces, so they are collected until the
            // newline is there, the peer closes or the time is up.
            while (reply.find('\n') == std::string::npos && Clock::now() < deadline) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0)
                    continue;
                char buffer[4096];
                const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                reply.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    if (fd >= 0)
        close(fd);
    // Cuts the newline and anything behind it. Without a newline find returns npos, and substr
    // then gives back all that was received.
    return reply.substr(0, reply.find('\n'));
}

// The bundled skin the editor opens, copied where a drag can do it no harm.
fs::path SkinCopy()
{
    // Copied once and shared by all editors of the run. The skins folder has to lie next to the
    // program, which also holds for a program named by GARBWISE_BENCH_PROGRAM. Only its regular
    // files are taken; subfolders are passed over.
    static const fs::path skin = [] {
        const fs::path from = fs::path(Program()).parent_path() / "skins";
        const fs::path to = Scratch() / "skins";
        fs::create_directories(to);
        for (const auto& entry : fs::directory_iterator(from)) {
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), to / entry.path().filename());
        }
        return to / "aqua.skin.ini";
    }();
    return skin;
}

// What a drag needs of a program on the screen: where to press, the area the bar covers, the
// physical pixels of one device pixel.
struct DragTarget {
    int grabX = 0, grabY = 0; // the press, in X screen pixels
    int scale = 1;
    Rect bar; // in X screen pixels
};

// The program that the drag moves, running on its own server.
class Dragged {
public:
    virtual ~Dragged() = default;
    XServer& Server() { return *server_; }
    const DragTarget& Target() const { return target_; }

protected:
    // The order of these members counts: they are destroyed from last to first, so the program is
    // killed before the server it draws on.
    std::unique_ptr<XServer> server_;
    std::unique_ptr<Child> child_;
    DragTarget target_;
};

// Gives each zoom its own home: "drag-editor-" and 2 make "drag-editor-2".
std::string Tag(const char* what, int zoom) { return std::string(what) + std::to_string(zoom); }

// The constructor does all the work: it starts the editor, asks it over its socket until the skin
// is open, and combines the answers with the skin's own rectangles into the press point and the
// watched area.
class EditorDragged : public Dragged {
public:
    explicit EditorDragged(int zoom)
    {
        server_ = std::make_unique<XServer>(1920, 1600);
        const fs::path home = Scratch() / Tag("drag-editor-", zoom);
        const fs::path skin = SkinCopy();
        child_ =
            std::make_unique<Child>(std::vector<std::string>{Program(), "--zoom", std::to_string(zoom), skin.string()},
                                    Environment(*server_, home));
        // The skin open, alone on the screen.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        QJsonObject list;
        int x = 0, y = 0, w = 0, h = 0, z = 0, scale = 0;
        while (Clock::now() < deadline) {
            // All six numbers must be read for the answer to count. The first two become the
            // window's origin on the screen and the last one the scale.
            if (std::sscanf(Ask(home, "geometry").c_str(), "ok %d %d %d %d %d %d", &x, &y, &w, &h, &z, &scale) == 6) {
                // The JSON follows the three characters "ok ". Any answer that does not parse
                // gives an empty object, hence no windows, and the loop asks again.
                const std::string answer = Ask(home, "windows");
                const QJsonObject look =
                    QJsonDocument::fromJson(
                        QByteArray::fromStdString(answer.substr(answer.rfind("ok ", 0) == 0 ? 3 : 0)))
                        .object();
                const QJsonArray windows = look.value("windows").toArray();
                bool open = false;
                // More than one window means that something else is open beside the main one, so
                // the wait goes on.
                if (windows.size() == 1) {
                    for (const auto control : windows[0].toObject().value("controls").toArray()) {
                        const QJsonObject c = control.toObject();
                        // Control 1006 supplies the rectangle from which the item's place is
                        // worked out; the text of control 1007 shows that the skin has been
                        // loaded.
                        if (c.value("id").toInt() == 1006)
                            list = c;
                        if (c.value("id").toInt() == 1007 && c.value("text").toString().endsWith("aqua.skin.ini"))
                            open = true;
                    }
                }
                if (open && !list.isEmpty())
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (list.isEmpty()) {
            std::fprintf(stderr, "the editor did not open the skin at zoom %d\n", zoom);
            std::exit(1);
        }
        // The item stands just under the part list; the press goes inside the bar, clear of
        // the texts drawn over it.
        const QJsonArray r = list.value("rect").toArray();
        // The rectangle is x, y, width, height in device pixels, so r[1] + r[3] is its lower edge.
        // A control at 10,20 of 200 x 300 puts the item's origin at 13,324.
        const int ox = r[0].toInt() + 3, oy = r[1].toInt() + r[3].toInt() + 4;
        std::unique_ptr<CVantelSkin> loaded(LoadSkin(kernel::DevicePath(skin.string()).c_str()));
        if (!loaded) {
            std::fprintf(stderr, "cannot read %s\n", skin.c_str());
            std::exit(1);
        }
        const ItemStyle& battery = *loaded->GetBatteryStyle();
        const RECT bar = battery.indicatorRect;
        // The areas that the press must avoid; the label's counts only when the label is shown.
        std::vector<RECT> above{battery.textRect};
        if (battery.GetLabelVisible())
            above.push_back(battery.labelRect);
        int gx = -1, gy = -1;
        // Goes row by row from the top left, a little inside the bar's edges, and stops at the
        // first pixel outside all of these areas. Right and bottom edges are exclusive: with a bar
        // from 0,0 to 100,14 and a text from 0,0 to 50,14 the search starts at 2,1 and ends at
        // 50,1.
        for (int py = bar.top + 1; py < bar.bottom - 1 && gx < 0; ++py) {
            for (int px = bar.left + 2; px < bar.right - 2 && gx < 0; ++px) {
                bool covered = false;
                for (const RECT& a : above)
                    covered = covered || (px >= a.left && px < a.right && py >= a.top && py < a.bottom);
                if (!covered) {
                    gx = px;
                    gy = py;
                }
            }
        }
        target_.scale = scale;
        // From device pixels to screen pixels; half a scale more lands in the middle of the
        // magnified pixel. With x = 100, ox = 13, gx = 20 and scale 2 this is 100 + 66 + 1 = 167.
        target_.grabX = x + (ox + gx) * scale + scale / 2;
        target_.grabY = y + (oy + gy) * scale + scale / 2;
        // Two device pixels wider on each side than the bar, so that its edges stay inside the
        // watched area when it moves by one. A bar of 100 x 14 at scale 2 gives an area of 208 x
        // 36 screen pixels.
        target_.bar = {x + (ox + bar.left - 2) * scale, y + (oy + bar.top - 2) * scale,
                       (bar.right - bar.left + 4) * scale, (bar.bottom - bar.top + 4) * scale};
    }
};

// Needs no search, as the yardstick's layout is fixed. The numbers here repeat those in
// x_yardstick.cpp and have to change together with them.
class YardstickDragged : public Dragged {
public:
    explicit YardstickDragged(int zoom)
    {
        server_ = std::make_unique<XServer>(1920, 1600);
        child_ = std::make_unique<Child>(std::vector<std::string>{GARBWISE_YARDSTICK, "drag", std::to_string(zoom)},
                                         Environment(*server_, Scratch() / Tag("drag-yardstick-", zoom)), true);
        int x = 0, y = 0;
        // The line is printed from the first paint, so by then the window has its place and the
        // origin is valid.
        if (std::sscanf(child_->Line(30000).c_str(), "ready %d %d", &x, &y) != 2) {
            std::fprintf(stderr, "the yardstick did not start\n");
            std::exit(1);
        }
        // Its bar: 100 x 14 at device row 100, its left edge 50 pixels left of the pointer.
        const int px = 240, py = 107;
        target_.scale = zoom;
        target_.grabX = x + px * zoom + zoom / 2;
        target_.grabY = y + py * zoom + zoom / 2;
        target_.bar = {x + (px - 50 - 2) * zoom, y + 98 * zoom, 104 * zoom, 18 * zoom};
    }
};

// The programs under the drag live through the whole run, each pressed on its bar.
Dragged& Running(bool editor, int zoom)
{
    // Static, because the library calls the benchmark function anew for every repetition, and
    // starting the program and its drag again would cost time and change the conditions. The
    // button stays down from here on.
    static std::map<std::pair<bool, int>, std::unique_ptr<Dragged>> running;
    auto& slot = running[{editor, zoom}];
    if (!slot) {
        if (editor)
            slot = std::make_unique<EditorDragged>(zoom);
        else
            slot = std::make_unique<YardstickDragged>(zoom);
        const DragTarget& t = slot->Target();
        XServer& server = slot->Server();
        server.Move(t.grabX, t.grabY);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server.Button(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Past the drag threshold and back, until the bar follows.
        for (int i = 0; i < 8; ++i) {
            // Even turns go 6 device pixels to the right, odd ones back. The eighth move, i = 7,
            // ends on the press point, which is where Drag takes the pointer to be.
            server.Move(t.grabX + (i % 2 ? 0 : 6 * t.scale), t.grabY);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    }
    return *slot;
}

// Every move's time per benchmark, for the table at the end.
std::map<std::string, std::vector<std::vector<double>>> moves;

// One device pixel right, then back, as often as the benchmark asks: the time from the motion
// to the first grab of the bar's area that differs from before it.
void Drag(benchmark::State& state, bool editor)
{
    const int zoom = static_cast<int>(state.range(0));
    Dragged& program = Running(editor, zoom);
    XServer& server = program.Server();
    const DragTarget& t = program.Target();
    std::vector<double> times;
    int step = 0;
    for (auto _ : state) {
        // Taken before each move, since the last picture of the previous one may not have been the
        // end of its frame.
        const std::vector<std::uint32_t> before = server.Grab(t.bar);
        const auto start = Clock::now();
        // step runs 1, 2, 3, so the offset alternates between one device pixel and none, and every
        // move really changes the position.
        server.Move(t.grabX + (++step % 2) * t.scale, t.grabY);
        bool changed = false;
        // Grabs without a pause, so the time is resolved to about one round trip to the server.
        // The 2 s limit keeps a program that has stopped drawing from blocking the run.
        while (!changed && Clock::now() - start < std::chrono::seconds(2))
            changed = !server.Same(t.bar, before);
        const double seconds = Seconds(Clock::now() - start);
        if (!changed) {
            state.SkipWithError("the bar did not change within 2 s");
            break;
        }
        // Only this value counts as the iteration's time; the grab before the move and the pause
        // after it stay out.
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        std::this_thread::sleep_for(kSettle);
    }
    // One list per call, that is, per repetition, which the Reporter needs for the spread of
    // medians. It looks up the same keys, such as "editor/1", so the two must agree.
    moves[std::string(editor ? "editor/" : "yardstick/") + std::to_string(zoom)].push_back(times);
}

void DragEditor(benchmark::State& state) { Drag(state, true); }
void DragYardstick(benchmark::State& state) { Drag(state, false); }

// The size of the editor's window at start, for the bare window of the same size.
struct Size {
    int w = 0, h = 0;
};
// Filled by the first editor start or by the probe in Start; a width of 0 means not yet known.
Size editorWindow;

// The top-level window's size once the program has mapped one.
Size MappedWindow(const std::string& display)
{
    // Uses a short-lived connection of its own. With no window manager on the private server, the
    // top-level windows are direct children of the root. The largest viewable one wins, so small
    // helper windows do not matter; with none the size stays 0 x 0.
    xcb_connection_t* x = xcb_connect(display.c_str(), nullptr);
    Size size;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, children[i]), nullptr);
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x, xcb_get_geometry(x, children[i]), nullptr);
            if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && g->width * g->height > size.w * size.h)
                size = {g->width, g->height};
            std::free(a);
            std::free(g);
        }
        std::free(tree);
    }
    xcb_disconnect(x);
    return size;
}

// From the fork to the last change of the screen's pixels, the picture then unchanged for a
// second.
double TimeStart(XServer& server, const std::vector<std::string>& argv, const fs::path& home, Size* window)
{
    const Rect all{0, 0, server.Width(), server.Height()};
    const std::vector<std::uint32_t> empty = server.Grab(all);
    std::vector<std::uint32_t> last = empty;
    // Prepared before the clock starts, so that making folders is not counted as part of the
    // start.
    const std::vector<std::string> env = Environment(server, home);
    const auto start = Clock::now();
    auto changed = start;
    Child child(argv, env);
    // Each change restarts the quiet second. If the picture changes at 180 ms and for the last
    // time at 240 ms, the loop ends near 1240 ms and the result is 0.24 s; the wait itself is not
    // counted. The 20 s limit ends the watch on a picture that keeps changing.
    while (Clock::now() - changed < std::chrono::seconds(1) && Clock::now() - start < std::chrono::seconds(20)) {
        if (!server.Same(all, last)) {
            // The time is noted before the new full grab, so the cost of that copy does not add to
            // the result.
            changed = Clock::now();
            last = server.Grab(all);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Must be asked while child is still alive: leaving the function kills the program, and its
    // window goes with it.
    if (window)
        *window = MappedWindow(server.Display());
    // A final picture equal to the one before the fork gives -1, which Start reports as an error.
    return last == empty ? -1 : Seconds(changed - start);
}

void Start(benchmark::State& state, bool editor)
{
    static std::map<bool, std::unique_ptr<XServer>> servers;
    auto& server = servers[editor];
    if (!server)
        server = std::make_unique<XServer>(1280, 1024);
    // The bare window takes the editor's size, which is missing when StartEditor was filtered out
    // or did not succeed. One untimed editor start then finds it, on a server of its own so that
    // the one used for the bare window stays untouched.
    if (!editor && editorWindow.w == 0) {
        static XServer probe(1280, 1024);
        TimeStart(probe, {Program(), "--zoom", "1", SkinCopy().string()}, Scratch() / "start-editor-probe",
                  &editorWindow);
    }
    for (auto _ : state) {
        // The window is asked for its size only until that is known; later starts pass a null
        // pointer and skip the query.
        const double seconds = editor ? TimeStart(*server, {Program(), "--zoom", "1", SkinCopy().string()},
                                                  Scratch() / "start-editor", editorWindow.w ? nullptr : &editorWindow)
                                      : TimeStart(*server,
                                                  {GARBWISE_YARDSTICK, "window", std::to_string(editorWindow.w),
                                                   std::to_string(editorWindow.h)},
                                                  Scratch() / "start-bare", nullptr);
        if (seconds < 0) {
            state.SkipWithError("nothing showed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    if (editor)
        state.counters["window_w"] = editorWindow.w;
    if (editor)
        state.counters["window_h"] = editorWindow.h;
}

void StartEditor(benchmark::State& state) { Start(state, true); }
void StartBareWindow(benchmark::State& state) { Start(state, false); }

// The argument is the zoom. The Reporter looks for exactly 1 and 2, so another zoom added here
// would be measured but not appear in the closing table.
BENCHMARK(DragEditor)->Arg(1)->Arg(2)->Iterations(kMeasuredMoves)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DragYardstick)->Arg(1)->Arg(2)->Iterations(kMeasuredMoves)->UseManualTime()->Unit(benchmark::kMillisecond);
// One start per repetition; more samples come from the library's repetitions option. Registered
// ahead of StartBareWindow so that in the usual order the window size is already known there.
BENCHMARK(StartEditor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StartBareWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// Per pair: the median and the 90th percentile of every move of the run, their ratios, and the
// spread of the medians of single repetitions; for the starts the minimum and the median.
class Reporter : public benchmark::ConsoleReporter {
public:
    // Collects the times of single runs for the closing table and thins out the console output:
    // with repetitions only the median line is passed on, without them every run is.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            // With manual timing the accumulated time is the sum of the times that were set, in
            // seconds, so the division gives seconds per start. Aggregates are left out, as they
            // would count the same runs twice.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                starts_[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                              static_cast<double>(run.iterations));
            if (run.repetitions <= 1 || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
                shown.push_back(run);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-24s %-10s %-10s %-10s %-10s %-8s %-8s %s\n", "drag (ms per move)", "ours med", "ours p90",
                    "yard med", "yard p90", "med/med", "p90/p90", "repetition medians: ours, yardstick");
        for (const char* zoom : {"1", "2"}) {
            const auto ours = moves.find(std::string("editor/") + zoom);
            const auto yard = moves.find(std::string("yardstick/") + zoom);
            // A pair needs both sides; a filter on the command line may have left one out.
            if (ours == moves.end() || yard == moves.end())
                continue;
            // Pools the repetitions: three of 50 moves give one list of 150, from which the median
            // and the 90th percentile are taken.
            const auto all = [](const std::vector<std::vector<double>>& reps) {
                std::vector<double> v;
                for (const auto& r : reps)
                    v.insert(v.end(), r.begin(), r.end());
                return v;
            };
            // Smallest and largest of the repetitions' medians, in milliseconds. A wide range
            // tells that the run was noisy and the ratios should be read with care.
            const auto spread = [](const std::vector<std::vector<double>>& reps) {
                std::vector<double> medians;
                for (const auto& r : reps)
                    medians.push_back(Quantile(r, 0.5) * 1e3);
                char text[64];
                std::snprintf(text, sizeof text, "%.2f-%.2f",
                              medians.empty() ? 0 : *std::min_element(medians.begin(), medians.end()),
                              medians.empty() ? 0 : *std::max_element(medians.begin(), medians.end()));
                return std::string(text);
            };
            const std::vector<double> o = all(ours->second), y = all(yard->second);
            const double om = Quantile(o, 0.5) * 1e3, op = Quantile(o, 0.9) * 1e3;
            const double ym = Quantile(y, 0.5) * 1e3, yp = Quantile(y, 0.9) * 1e3;
            // The ratios are ours divided by the yardstick's: medians of 6 ms and 4 ms print 1.50,
            // so above 1 the editor is the slower one.
            std::printf("%-24s %-10.2f %-10.2f %-10.2f %-10.2f %-8.2f %-8.2f %s, %s\n",
                        (std::string("zoom ") + zoom).c_str(), om, op, ym, yp, om / ym, op / yp,
                        spread(ours->second).c_str(), spread(yard->second).c_str());
        }
        const auto editor = starts_.find("StartEditor");
        const auto bare = starts_.find("StartBareWindow");
        if (editor != starts_.end() && bare != starts_.end()) {
            // An entry in starts_ comes into being with its first value, so the lists found here
            // are not empty and the minimum exists.
            const double em = *std::min_element(editor->second.begin(), editor->second.end()) * 1e3;
            const double bm = *std::min_element(bare->second.begin(), bare->second.end()) * 1e3;
            const double ed = Quantile(editor->second, 0.5) * 1e3, bd = Quantile(bare->second, 0.5) * 1e3;
            std::printf("\n%-24s %-10s %-10s %-10s %-10s %-8s %-8s\n", "start (ms)", "ours min", "ours med", "bare min",
                        "bare med", "min/min", "med/med");
            std::printf("%-24s %-10.1f %-10.1f %-10.1f %-10.1f %-8.2f %-8.2f\n", "to the final picture", em, ed, bm, bd,
                        em / bm, ed / bd);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::vector<double>> starts_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        Reporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    // The programs and servers end with this process (their death signal); the folder goes now.
    std::error_code ignored;
    // The programs may still be running and writing here; with the error code a failed removal is
    // passed over and throws nothing.
    fs::remove_all(Scratch(), ignored);
    std::fflush(stdout);
    // Skips the destructors of the static maps, which would otherwise kill and wait for each
    // program and server in turn. _exit does not flush stdio either, so the flush has to come
    // before it.
    _exit(0);
}
