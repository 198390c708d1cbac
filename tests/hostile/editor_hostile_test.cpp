// The hostile cases of the editor itself: the real program under Xvfb, driven as a user drives
// it, with files that once froze, hung or flooded it. Every wait is bounded, so a freeze fails
// its row.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "e2e/editor_driver.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The clean test skin with one line replaced, as the editor's UTF-16 file with CR LF lines.
void WriteSkin(const fs::path& path, const std::string& from, const std::string& to)
{
    std::string text = Slurp(testsupport::InputPath("tools/clean.skin.txt"));
    if (!from.empty())
        text.replace(text.find(from), from.size(), to);
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    testsupport::WriteUtf16(path, testsupport::U16(crlf));
    fs::copy_file(testsupport::InputPath("tools/battery.png"), path.parent_path() / "battery.png",
                  fs::copy_options::overwrite_existing);
}

// The largest resident size the process has had, in KiB (0 when it is gone).
long PeakKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// How long a key may take to show on the screen: far beyond the few milliseconds it takes, far
// below the seconds a frozen editor took.
constexpr int kKeyAnswers = 3000;

class EditorHostile : public e2e::EditorDesktop {
protected:
    void SetUp() override
    {
        EditorDesktop::SetUp();
        // AddressSanitizer keeps freed blocks in a quarantine, which would count as resident.
        const char* asan = std::getenv("ASAN_OPTIONS");
        SetEnvironment("ASAN_OPTIONS", std::string(asan ? asan : "") + ":quarantine_size_mb=0");
    }

    fs::path ConfigFolder() const { return Scratch() / "config" / "garbwise"; }

    // Presses keys on the part list and waits for the current part each one brings.
    void WalkThePartList(int rounds)
    {
        for (int round = 0; round < rounds; ++round) {
            for (const auto& [key, part] : {std::pair{"Down", 1}, {"Down", 2}, {"Next", 3}, {"Prior", 0}}) {
                Key(key);
                WaitFor(
                    [part = part](const e2e::Look& l) {
                        return l.Control(1006) && l.Control(1006)->value("mark").toInt() == part;
                    },
                    std::string("the part ") + std::to_string(part) + " after " + key, kKeyAnswers);
                if (HasFailure())
                    return;
            }
        }
    }
};

// A skin with parts far larger than any screen (the renderer refuses it) opens, its keys answer
// at once, and no draw holds more than a screenful of pictures.
TEST_F(EditorHostile, HugePartsOpenAndStayResponsive)
{
    const std::string huge = "-100000,-100000,100000000,100000000";
    for (const std::string type : {"glassroundrect", "glassrect"}) {
        SCOPED_TRACE(type);
        const fs::path skin = ModuleFolder() / "skins" / ("huge-" + type + ".skin.ini");
        WriteSkin(skin, "IndicatorRect=30,2,130,14", "IndicatorRect=" + huge);
        std::string text = Slurp(skin);
        e2e::Process& editor = StartEditor({"--zoom", "1", "--no-panel", skin.string()});
        ASSERT_FALSE(HasFailure());
        // The bar is the first of the clean skin's parts after the icon: select it from the list.
        SelectPartRow(0);
        WaitFor([](const e2e::Look& l) { return l.Control(1006) && l.Control(1006)->value("mark").toInt() == 0; },
                "the icon selected");
        // Twenty keys, each of which drew the bar again for seconds.
        WalkThePartList(5);
        ASSERT_FALSE(HasFailure());
        const long peak = PeakKib(editor.pid);
        // A 480 x 640 screen is 1.2 MB; the editor starts at about 40 MB. The bar's whole
        // pictures were 480 MB.
        EXPECT_LT(peak, 200 * 1024) << "the editor's peak resident size, KiB";
        EXPECT_TRUE(Screenshot().width() > 0);
        Kill(editor);
    }
}

} // namespace
