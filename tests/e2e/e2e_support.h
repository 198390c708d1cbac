// The desktop of an end-to-end test: a private X server (Xvfb), the real garbwise program run
// from a scratch module folder with a private home, xdotool for the user's hands, grabs of the X
// screen and the program's own screenshots as QImage. Everything a test starts ends with it,
// also when the test fails, and every wait is bounded.
//
//   class Frame : public e2e::Desktop {};
//   TEST_F(Frame, Shows)
//   {
//       e2e::Editor& editor = Start({"--zoom", "1"});   // waits for "Vantel Garbwise"
//       e2e::ScreenArea area = Geometry();             // where the screen is on the X screen
//       QImage grabbed = Grab(area.rect);
//       QImage shot = Screenshot();                    // garbwise --screenshot
//   }
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <QImage>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace e2e {

// A program the test started. Killed (with its process group) by the desktop's teardown if
// it is still running then.
struct Process {
    pid_t pid = -1;
    std::filesystem::path output; // standard output and error together
    bool exited = false;
    int exitCode = -1; // -1 when ended by a signal
    int signal = 0;

    std::string Output() const;
};

// What a finished run said and answered.
struct RunResult {
    bool finished = false; // false: it was killed after the timeout
    int exitCode = -1;
    std::string output;
};

// The emulated screen on the X screen, as the running editor answers "geometry".
struct ScreenArea {
    QRect rect;    // in X screen pixels
    int zoom = 0;  // the frame's zoom
    int scale = 0; // physical pixels of one device pixel (the zoom times the desktop's pixel ratio)
};

// The garbwise program as a user runs it: its X server, its folders and its processes.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The module folder the program runs from (garbwise, english.lang.txt, skins/).
    const std::filesystem::path& ModuleFolder() const { return module_; }
    const std::filesystem::path& Scratch() const { return scratch_.path(); }
    // XDG_STATE_HOME of the programs, where the editor keeps its drafts.
    std::filesystem::path StateFolder() const { return scratch_.path() / "state"; }
    // XDG_RUNTIME_DIR of the programs, where the editor's socket is.
    const std::filesystem::path& RuntimeFolder() const { return runtime_; }
    // The X display of this test (":N").
    const std::string& Display() const { return display_; }

    // Adds NAME=VALUE to the environment of the programs started from now on.
    void SetEnvironment(const std::string& name, const std::string& value) { extra_.push_back(name + "=" + value); }

    // Starts garbwise with the arguments and waits (at most timeoutMs) until the desktop
    // window "Vantel Garbwise" is visible and the editor answers on its socket.
    Process& Start(const std::vector<std::string>& args = {}, int timeoutMs = 15000);
    // Starts garbwise without waiting for anything.
    Process& Launch(const std::vector<std::string>& args);
    // Starts another program of the desktop (found on PATH), ended with the test.
    Process& LaunchTool(const std::vector<std::string>& argv);
    // Starts a window manager (openbox) on this test's server and waits until it manages the
    // screen; false when openbox is not installed. Windows started afterwards get its frames,
    // focus and stacking, as on a user's desktop.
    bool StartWindowManager(int timeoutMs = 15000);
    // Runs garbwise to its end (killed after timeoutMs).
    RunResult Run(const std::vector<std::string>& args, int timeoutMs = 15000);
    // Runs any program of the desktop (xdotool, ...) with this test's display and folders.
    RunResult RunTool(const std::vector<std::string>& argv, int timeoutMs = 10000);

    // Waits until the process ends; false when it still runs after timeoutMs.
    bool WaitForExit(Process& process, int timeoutMs = 10000);
    // Ends a process the test is done with (it and its children).
    void Kill(Process& process);

    // xdotool with this test's display; fails the test when it does not succeed.
    std::string Xdotool(const std::vector<std::string>& args, int timeoutMs = 10000);
    // The X window id of the visible window with this title, or a title that ends in " - " and
    // this one ("aqua.skin.ini - Vantel Garbwise"), waited for (0: none came).
    unsigned long WaitForWindow(const std::string& title, int timeoutMs = 10000);
    // The X screen point at the middle of a device pixel of the screen.
    static QPoint At(const ScreenArea& area, int x, int y);
    // The left button (the stylus) at a device pixel: down, up, or both.
    void Tap(const ScreenArea& area, int x, int y);
    void Press(const ScreenArea& area, int x, int y);
    void Release();
    // Keys as xdotool names them ("Return", "ctrl+q"), to the focused window.
    void Key(const std::string& keys);
    // Text typed key by key, to the focused window.
    void Type(const std::string& text);
    // Gives the window the keyboard focus.
    void Focus(unsigned long window);
    // Sends the window manager's close request (WM_DELETE_WINDOW), as a window's close button does.
    void RequestClose(unsigned long window);

    // One request line to the running editor over its socket; "" when none answers.
    std::string Ask(const std::string& request, int timeoutMs = 5000);
    // The screen's place; fails the test when the editor does not tell it.
    ScreenArea Geometry();

    // The X screen's pixels in rect (the whole screen when rect is null).
    QImage Grab(const QRect& rect = QRect());
    // garbwise --screenshot into the scratch folder, read back; null when it failed, which fails
    // the test unless the editor may be ending (editorRuns false).
    QImage Screenshot(bool editorRuns = true);
    // Saves a picture under build/test-output/e2e/<test>-<name>.png for a human to look at.
    std::filesystem::path Keep(const QImage& image, const std::string& name);

private:
    void StartServer();
    void StopAll();
    std::vector<std::string> Environment() const;
    Process Spawn(const std::vector<std::string>& argv, const std::filesystem::path& output);

    testsupport::ScratchDir scratch_;
    std::filesystem::path module_;
    std::filesystem::path runtime_; // XDG_RUNTIME_DIR, with the editor's socket
    std::string display_;
    std::string socket_;
    pid_t server_ = -1;
    std::vector<std::unique_ptr<Process>> processes_;
    std::vector<std::string> extra_;
    int shots_ = 0;
};

// The buttons of the device's message boxes, as tests press them by id.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;

// A file's bytes ("" when it cannot be read): for comparing saved files.
std::string Bytes(const std::filesystem::path& path);

// The first pixel where two pictures differ, described; "" when they are equal.
std::string Difference(const QImage& a, const QImage& b);
// The picture with every pixel made a zoom × zoom block.
QImage Magnified(const QImage& image, int zoom);

} // namespace e2e
