// The command line of the editor.
#include "platform/device/launcher.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/user/instance.h"

namespace device {
namespace {

// The exit codes promised at the end of this text are the ones the functions below return, so a
// change to either side needs the other. ParseOptions also takes --vga and --carry-over, which are
// not listed here.
const char kUsage[] = "Usage: garbwise [OPTION]... [SKIN.skin.ini]\n"
                      "The skin editor of the Vantel Today-screen indicators, on an emulated Pocket PC screen.\n"
                      "A skin named while the editor already runs opens in the running editor.\n"
                      "\n"
                      "  --qvga                 run on the 240 x 320 device (default: 480 x 640, VGA)\n"
                      "  --zoom N               show every device pixel as N x N (1 to 4; default: the zoom\n"
                      "                         last chosen, else the largest that fits the desktop)\n"
                      "  --device-profile FILE  simulate the device figures of a device-profile file\n"
                      "  --no-panel             start with the emulator panel hidden (default: as last shown)\n"
                      "  --screenshot OUT.png   write the screen of the running editor (device pixels) to\n"
                      "                         OUT.png, then exit\n"
                      "  --help                 show this help and exit\n"
                      "  --version              show the version and exit\n"
                      "\n"
                      "\n"
                      "The recent skins, the zoom and the panel are kept in $XDG_CONFIG_HOME/garbwise/settings.ini.\n"
                      "\n"
                      "Exit status: 0 when the editor ended (or a second start handed over to the first and it\n"
                      "opened the skin), 1 when the editor could not start, the running editor did not open the\n"
                      "skin (its user cancelled, or the reason on standard error), or a screenshot could not be\n"
                      "written, 2 for a wrong command line or when --screenshot finds no running editor.\n";

// Answers the exit code itself, so that ParseOptions can report an error and leave in one
// statement.
int Usage(const char* message, const char* argument)
{
    std::fprintf(stderr, "garbwise: %s '%s'\nTry 'garbwise --help' for more information.\n", message, argument);
    return 2;
}

// Takes the value of "--name VALUE" or "--name=VALUE".
bool ValueOf(const char* option, int argc, char** argv, int* i, const char** value)
{
    const std::size_t n = std::strlen(option);
    const char* arg = argv[*i];
    // A false answer leaves *i and *value untouched, so the caller can try the next option on the
    // same argument.
    if (std::strncmp(arg, option, n) != 0)
        return false;
    // "--zoom=2" gives "2", and "--zoom=" gives an empty string, not null: the caller has to check
    // for both.
    if (arg[n] == '=') {
        *value = arg + n + 1;
        return true;
    }
    // The prefix alone is not enough: "--zoomed" begins with "--zoom" but is another word.
    if (arg[n] != 0)
        return false;
    *value = *i + 1 < argc ? argv[++*i] : nullptr;
    // True means that the option was recognized, even when its value is missing: then *value is
    // null. In the two-word form *i now stands on the value, so the caller's loop does not read it
    // again as an argument. The next word is taken whatever it is, even one that begins with a
    // dash.
    return true;
}

} // namespace

// Arguments take effect from left to right: of --qvga and --vga the later one wins, and --help
// ends the reading before a mistake further on is seen. After an error the options read so far
// stay set.
int ParseOptions(int argc, char** argv, Options* options)
{
    bool onlyPaths = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = nullptr;
        // A lone "-" counts as a path, and after "--" so does every argument, which lets a skin's
        // name begin with a dash.
        if (onlyPaths || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
            options->skinPaths.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            onlyPaths = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            // Output may still sit in the buffer, so it is flushed here to turn a failed write,
            // such as on a full disk, into exit code 1.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("garbwise (Vantel Garbwise) %s\n", GARBWISE_VERSION);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        } else if (std::strcmp(arg, "--qvga") == 0) {
            options->qvga = true;
        } else if (std::strcmp(arg, "--vga") == 0) {
            options->qvga = false;
        } else if (std::strcmp(arg, "--no-panel") == 0) {
            options->panel = false;
            options->panelGiven = true;
        } else if (ValueOf("--zoom", argc, argv, &i, &value)) {
            // arg was read before ValueOf moved i, so the message still names the option.
            if (!value)
                return Usage("option requires an argument", arg);
            char* end = nullptr;
            const long zoom = std::strtol(value, &end, 10);
            // "2x" leaves end at the "x" and is refused, as is an empty value. A number too large
            // for long comes back as LONG_MAX and fails the range test, so the cast below loses
            // nothing.
            if (!*value || *end || zoom < 1 || zoom > 4)
                return Usage("invalid zoom (1 to 4)", value);
            options->zoom = static_cast<int>(zoom);
        } else if (ValueOf("--device-profile", argc, argv, &i, &value)) {
            if (!value)
                return Usage("option requires an argument", arg);
            options->profileFile = value;
        } else if (ValueOf("--carry-over", argc, argv, &i, &value)) {
            // The editor's own restart in the other screen profile; not for users.
            if (!value)
                return Usage("option requires an argument", arg);
            options->carryOverFile = value;
        } else if (ValueOf("--screenshot", argc, argv, &i, &value)) {
            if (!value)
                return Usage("option requires an argument", arg);
            options->screenshotPath = value;
        } else {
            return Usage("unrecognized option", arg);
        }
    }
    return -1;
}

int RequestScreenshot(const std::string& path)
{
    std::error_code error;
    // The running editor is another process and may have another working directory, so a relative
    // name would mean another place there.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        std::fprintf(stderr, "garbwise: %s: %s\n", path.c_str(), error.message().c_str());
        return 1;
    }
    std::string answer;
    if (!user::AskRunningEditor("screenshot " + absolute.string(), &answer, 10000)) {
        std::fprintf(stderr, "garbwise: no running editor to take a screenshot of\n");
        return 2;
    }
    if (answer == "ok")
        return 0;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // "error disk full" prints "disk full", 6 being the length of "error "; an answer of another
    // form is printed whole.
    std::fprintf(stderr, "garbwise: %s: %s\n", path.c_str(),
                 answer.rfind("error ", 0) == 0 ? answer.c_str() + 6 : answer.c_str());
    return 1;
}

int HandOverSkin(const std::string& path)
{
    std::error_code error;
    // Normalizing works on the text alone: from /home/u, "skins/../a.skin.ini" becomes
    // "/home/u/a.skin.ini", with no look at the disk and no symbolic links resolved.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    // A path that cannot be handed over answers -1 too, so this start goes on and opens the skin
    // itself.
    if (error)
        return -1;
    // The request is one line.
    if (absolute.string().find_first_of("\r\n") != std::string::npos)
        return -1;
    // The running editor may ask its user about unsaved changes first: then this start waits
    // as long as that takes.
    std::string answer;
    // No message here, unlike in RequestScreenshot: finding no running editor is the ordinary
    // first start.
    if (!user::AskRunningEditor("open " + absolute.string(), &answer, 10000))
        return -1;
    if (answer == "ok")
        return 0;
    std::fprintf(stderr, "garbwise: %s: %s\n", path.c_str(),
                 answer.rfind("error ", 0) == 0 ? answer.c_str() + 6 : answer.c_str());
    return 1;
}

} // namespace device
