// The editor's launcher and its desktop frame: the command line in the GNU manner, the device
// frame window (title bar, screen and soft keys of the emulated device, magnified) with the
// emulator panel beside it, and the requests of other starts (raise, screenshot).
#pragma once

#include <string>
#include <vector>

namespace device {

struct Options {
    bool qvga = false;
    int zoom = 0; // 0: the largest that fits the desktop
    bool panel = true;
    bool panelGiven = false; // --no-panel was given: it wins over the saved setting
    std::string profileFile;
    std::string screenshotPath;
    std::vector<std::string> skinPaths; // skins named on the command line
    std::string carryOverFile;          // what a switch of the screen profile carried over
};

// Reads the command line. Answers -1 to go on, or the exit code when the launcher is done
// (--help, --version, an error of the command line: 2).
int ParseOptions(int argc, char** argv, Options* options);

// Asks the running editor of this user to write its screen, device pixels as shown at zoom 1,
// to path. Answers the exit code: 0 written, 1 it could not write, 2 no editor runs.
int RequestScreenshot(const std::string& path);

// Hands a skin path to the running editor of this user, which opens it. Answers -1 when no
// editor runs (this start goes on and opens it itself), else the exit code: 0 handed over, 1
// the running editor refused it (the reason on standard error).
int HandOverSkin(const std::string& path);

// Applies the options (screen profile, device profile) and prepares the frame, which appears
// with the editor's first window.
bool Start(const Options& options);

// After the editor ended: true when the user asked for a restart in another screen profile,
// with the arguments to restart with.
bool RestartRequested(std::vector<std::string>* arguments);

} // namespace device
