// The editor's window as a user sees it on an X desktop: the device frame, its screenshots, the
// zoom, the single-instance rule, the message box of a missing language file, and closing.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSet>
#include <cstring>

#include "e2e/e2e_support.h"

namespace fs = std::filesystem;

namespace {

// How many colours a picture has (a screen of one colour shows nothing to compare).
int Colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

class Fixture : public e2e::Desktop {
protected:
    // Compares the screen in the window with the editor's screenshot magnified, a few times:
    // the window repaints a moment after the editor's own picture changed (a blinking caret).
    std::string WindowAgainstScreenshot(const e2e::ScreenArea& area, QImage* shot, QImage* grabbed)
    {
        std::string difference = "no picture";
        for (int attempt = 0; attempt < 20 && !difference.empty(); ++attempt) {
            *shot = Screenshot();
            *grabbed = Grab(area.rect);
            difference = e2e::Difference(*grabbed, e2e::Magnified(*shot, area.scale));
        }
        return difference;
    }
};

struct ZoomCase {
    const char* name;
    std::vector<std::string> args;
    const char* scaleFactor; // QT_SCALE_FACTOR: a high-density desktop, or null
    int width;               // device pixels
    int height;
    int zoom;
    int scale; // physical pixels of a device pixel
};

// Names the case in test listings (in place of its bytes).
void PrintTo(const ZoomCase& c, std::ostream* out) { *out << c.name; }

class Screen : public Fixture, public ::testing::WithParamInterface<ZoomCase> {};

// The screen in the desktop window is the screenshot, every device pixel a sharp block.
TEST_P(Screen, InTheWindowIsTheScreenshotMagnified)
{
    const ZoomCase& c = GetParam();
    if (c.scaleFactor)
        SetEnvironment("QT_SCALE_FACTOR", c.scaleFactor);
    Start(c.args);
    ASSERT_FALSE(HasFailure());
    const e2e::ScreenArea area = Geometry();
    ASSERT_EQ(area.zoom, c.zoom);
    ASSERT_EQ(area.scale, c.scale);
    ASSERT_EQ(area.rect.size(), QSize(c.width * c.scale, c.height * c.scale));

    QImage shot, grabbed;
    const std::string difference = WindowAgainstScreenshot(area, &shot, &grabbed);
    Keep(shot, "screenshot");
    Keep(grabbed, "window");
    ASSERT_EQ(shot.size(), QSize(c.width, c.height));
    EXPECT_EQ(difference, "") << "the window's screen is not the screenshot magnified " << c.scale << "x";
    EXPECT_GT(Colours(shot), 3) << "the screen shows nothing";

    // Each device pixel is one colour over its whole block in the grabbed window.
    int blurred = 0;
    for (int y = 0; y < grabbed.height(); ++y)
        for (int x = 0; x < grabbed.width(); ++x)
            blurred += grabbed.pixel(x, y) != grabbed.pixel(x - x % c.scale, y - y % c.scale);
    EXPECT_EQ(blurred, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, Screen,
    ::testing::Values(ZoomCase{"VgaAt1", {"--zoom", "1"}, nullptr, 480, 640, 1, 1},
                      ZoomCase{"VgaAt2", {"--zoom=2", "--no-panel"}, nullptr, 480, 640, 2, 2},
                      ZoomCase{"QvgaAt3", {"--qvga", "--zoom", "3"}, nullptr, 240, 320, 3, 3},
                      ZoomCase{"VgaFitsTheDesktop", {}, nullptr, 480, 640, 3, 3},
                      ZoomCase{"QvgaAt1OnADoubleDensityDesktop", {"--qvga", "--zoom", "1"}, "2", 240, 320, 1, 2},
                      ZoomCase{"VgaAt1OnADoubleDensityDesktop", {"--zoom", "1"}, "2", 480, 640, 1, 2},
                      // At 150 % a device pixel is the nearest whole number of physical pixels.
                      ZoomCase{"VgaAt1OnA150PercentDesktop", {"--zoom", "1"}, "1.5", 480, 640, 1, 2},
                      ZoomCase{"VgaAt2OnA150PercentDesktop", {"--zoom", "2"}, "1.5", 480, 640, 2, 3},
                      ZoomCase{"QvgaAt3OnA150PercentDesktop", {"--qvga", "--zoom", "3"}, "1.5", 240, 320, 3, 5}),
    [](const auto& info) { return std::string(info.param.name); });

class Frame : public Fixture {
protected:
    // The title bar's Done button, in device pixels.
    static QPoint DoneButton(const e2e::ScreenArea& area)
    {
        const int width = area.rect.width() / area.scale;
        const int caption = width == 240 ? 26 : 52;
        return {width - caption * 6 / 10, caption / 2};
    }
};

TEST_F(Frame, ShowsThePanelBesideTheScreenUnlessAskedNot)
{
    for (const bool panel : {true, false}) {
        SCOPED_TRACE(panel ? "with the panel" : "--no-panel");
        e2e::Process& editor = Start(panel ? std::vector<std::string>{"--zoom", "1"}
                                           : std::vector<std::string>{"--zoom", "1", "--no-panel"});
        ASSERT_FALSE(HasFailure());
        const unsigned long window = WaitForWindow("Vantel Garbwise");
        const std::string shape = Xdotool({"getwindowgeometry", "--shell", std::to_string(window)});
        int width = 0;
        ASSERT_EQ(std::sscanf(shape.c_str() + shape.find("WIDTH="), "WIDTH=%d", &width), 1) << shape;
        const e2e::ScreenArea area = Geometry();
        Keep(Grab(QRect(0, 0, width, area.rect.bottom() + 1)), panel ? "desktop-panel" : "desktop-no-panel");
        if (panel)
            EXPECT_GT(width, area.rect.width() + 150) << "no panel beside the screen";
        else
            EXPECT_EQ(width, area.rect.width());
        Kill(editor);
    }
}

// Done keeps the device's rule: with a skin open it asks "Save skin?" and the editor stays.
// Closing the desktop window asks only over unsaved changes: without a skin, and with a skin
// open but nothing changed, it ends the editor with 0, as Done does without a skin.
TEST_F(Frame, ClosingTheWindowDoesWhatDoneDoes)
{
    struct Outcome {
        bool ended = false;
        int exitCode = -1;
        QImage screen; // when it stayed: the screen once it settled
    };
    const fs::path skin = ModuleFolder() / "skins" / "aqua.skin.ini";
    ASSERT_TRUE(fs::exists(skin));
    auto after = [&](bool close, bool withSkin) {
        std::vector<std::string> args{"--zoom", "2", "--no-panel"};
        if (withSkin)
            args.push_back(skin.string());
        e2e::Process& editor = Start(args);
        const e2e::ScreenArea area = Geometry();
        const QImage before = Screenshot();
        if (close) {
            RequestClose(WaitForWindow("Vantel Garbwise"));
        } else {
            // The stylus on Done: the button shows it is held, then lets go.
            const QPoint done = DoneButton(area);
            Press(area, done.x(), done.y());
            QImage held;
            for (int attempt = 0; attempt < 50 && e2e::Difference(held = Screenshot(), before).empty(); ++attempt) {}
            EXPECT_NE(e2e::Difference(held, before), "") << "the Done button did not take the press";
            Keep(held, "done-held");
            Release();
        }
        // Ended, or a new screen that stays the same for two looks in a row.
        Outcome outcome;
        QImage last = before;
        for (int look = 0; look < 100 && !(outcome.ended = WaitForExit(editor, 100)); ++look) {
            // A close request that the X server did not hand on (seen now and then under heavy
            // load) is made once more, as a user clicks again; a frame that takes closing for
            // something else still fails below.
            if (close && look == 30)
                RequestClose(WaitForWindow("Vantel Garbwise"));
            const QImage now = Screenshot(false);
            if (now.isNull() || e2e::Difference(now, before).empty() || !e2e::Difference(now, last).empty()) {
                last = now;
                continue;
            }
            outcome.screen = now;
            break;
        }
        outcome.exitCode = editor.exitCode;
        Kill(editor);
        return outcome;
    };
    for (const bool withSkin : {false, true}) {
        SCOPED_TRACE(withSkin ? "a skin open" : "no skin");
        const Outcome done = after(false, withSkin);
        const Outcome closed = after(true, withSkin);
        EXPECT_EQ(done.ended, !withSkin);
        EXPECT_TRUE(closed.ended) << "closing with nothing unsaved did not end the editor";
        EXPECT_EQ(closed.exitCode, 0);
        if (withSkin) {
            Keep(done.screen, "done-with-skin");
            EXPECT_FALSE(done.screen.isNull()) << "Done did not ask";
        } else {
            EXPECT_EQ(closed.exitCode, done.exitCode);
        }
    }
}

// A second start hands over to the first: the first window comes to the front over whatever
// covered it, and the second ends with 0 without a window of its own.
TEST_F(Frame, SecondStartRaisesTheFirstAndEndsWithZero)
{
    Start({"--zoom", "1"});
    ASSERT_FALSE(HasFailure());
    const e2e::ScreenArea area = Geometry();
    const unsigned long first = WaitForWindow("Vantel Garbwise");

    // Another program's window over the editor's screen.
    const e2e::RunResult cover = RunTool({"sh", "-c", "command -v xlogo"});
    if (cover.exitCode != 0)
        GTEST_SKIP() << "xlogo (x11-apps) is not installed: nothing to cover the editor with";
    std::vector<std::string> xlogo{"xlogo", "-geometry", "900x900+0+0"};
    e2e::Process& logo = LaunchTool(xlogo);
    ASSERT_NE(WaitForWindow("xlogo"), 0u) << logo.Output();
    QImage shot, grabbed;
    for (int attempt = 0; attempt < 50 && e2e::Difference(Grab(area.rect), Screenshot()).empty(); ++attempt) {}
    ASSERT_NE(e2e::Difference(Grab(area.rect), Screenshot()), "") << "xlogo does not cover the editor";

    const e2e::RunResult second = Run({});
    EXPECT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(WindowAgainstScreenshot(area, &shot, &grabbed), "") << "the first window is still covered";
    Keep(Grab(QRect(0, 0, 1000, 700)), "raised");
    EXPECT_EQ(Xdotool({"search", "--onlyvisible", "--name", "Vantel Garbwise$"}), std::to_string(first) + "\n");
    EXPECT_EQ(Xdotool({"getwindowfocus"}), std::to_string(first) + "\n") << "the raised window has no focus";
}

class ScreenshotCommand : public Fixture {};

// Without a running editor the screenshot command says so and ends with 2, also when an editor
// that crashed left its socket behind; it writes no file.
TEST_F(ScreenshotCommand, WithoutAnEditorEndsWithTwo)
{
    for (const bool leftover : {false, true}) {
        SCOPED_TRACE(leftover ? "a socket left behind" : "no socket");
        if (leftover) {
            const std::string path = (RuntimeFolder() / "garbwise-instance").string();
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            close(fd); // bound, never listening: nobody answers
        }
        const fs::path out = Scratch() / "shot.png";
        const e2e::RunResult run = Run({"--screenshot", out.string()});
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.output.find("garbwise: no running editor to take a screenshot of"), std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(out));
    }
}

class Startup : public Fixture {};

// Without its language file the editor shows "Invalid file: " with the file's device path over
// its screen; closing the window keeps the box, its OK ends the program with 0.
TEST_F(Startup, MissingLanguageFileShowsTheMessageAndEndsWithZeroAfterOk)
{
    fs::remove(ModuleFolder() / "english.lang.txt");
    e2e::Process& editor = Launch({"--zoom", "1", "--no-panel"});
    const unsigned long window = WaitForWindow("Vantel Garbwise");
    ASSERT_NE(window, 0u) << editor.Output();
    std::string where;
    for (int attempt = 0; attempt < 100 && where.rfind("ok ", 0) != 0; ++attempt)
        where = Ask("geometry", 200);
    const QImage box = Screenshot();
    Keep(box, "message-box");
    const std::string expected =
        "Invalid file: " + testsupport::U8(testsupport::ToDevicePath(ModuleFolder())) + "\\english.lang.txt";
    EXPECT_NE(editor.Output().find(expected), std::string::npos) << editor.Output();

    // The box waits for its answer; closing the desktop window does not take it away.
    RequestClose(window);
    EXPECT_FALSE(WaitForExit(editor, 500)) << "closing the window ended the editor under its message box";
    EXPECT_EQ(e2e::Difference(Screenshot(), box), "") << "closing the window changed the screen under the box";

    Focus(window);
    Key("Return");
    ASSERT_TRUE(WaitForExit(editor, 5000)) << "OK did not end the editor";
    EXPECT_EQ(editor.exitCode, 0) << editor.Output();
}

} // namespace

namespace {

struct CommandLineCase {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
};

class CommandLine : public Fixture {};

// The launcher's own answers end the program before any window: help and version with 0, a
// wrong command line with 2 and a reason, an unreadable device profile with 1.
TEST_F(CommandLine, AnswersWithoutAWindow)
{
    const CommandLineCase cases[] = {
        {{"--help"}, 0, "Usage: garbwise [OPTION]... [SKIN.skin.ini]"},
        {{"--version"}, 0, "garbwise (Vantel Garbwise) " GARBWISE_VERSION},
        {{"--zoom", "5"}, 2, "garbwise: invalid zoom (1 to 4) '5'"},
        {{"--zoom=x2"}, 2, "garbwise: invalid zoom (1 to 4) 'x2'"},
        {{"--zoom"}, 2, "garbwise: option requires an argument '--zoom'"},
        {{"--screenshot"}, 2, "garbwise: option requires an argument '--screenshot'"},
        {{"--frobnicate"}, 2, "garbwise: unrecognized option '--frobnicate'"},
        {{"--device-profile", "absent.profile"}, 1, "garbwise: absent.profile: not a readable device profile"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const e2e::RunResult run = Run(c.args);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    EXPECT_EQ(WaitForWindow("Vantel Garbwise", 200), 0u) << "a window showed";
}

} // namespace
