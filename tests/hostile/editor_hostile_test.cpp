// The hostile cases of the editor itself: the real program under Xvfb, driven as a user drives
// it, with files that once froze, hung or flooded it. Every wait is bounded, so a freeze fails
// its row.
#include <sys/stat.h>

#include <QJsonDocument>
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

// The editor's own heap and stacks in KiB (RssAnon), where a leak shows.
long HeapKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::strtol(line.c_str() + 8, nullptr, 10);
    return 0;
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
// The Cancel button's id and the cancel soft key's command.
constexpr int kCancel = 2;

class EditorHostile;

struct EditorCase {
    const char* name;
    void (*probe)(EditorHostile& desktop);
};

void PrintTo(const EditorCase& c, std::ostream* out) { *out << c.name; }

class EditorHostile : public e2e::EditorDesktop, public ::testing::WithParamInterface<EditorCase> {
public:
    void SetUp() override
    {
        EditorDesktop::SetUp();
        // AddressSanitizer keeps freed blocks in a quarantine, which would count as resident.
        const char* asan = std::getenv("ASAN_OPTIONS");
        SetEnvironment("ASAN_OPTIONS", std::string(asan ? asan : "") + ":quarantine_size_mb=0");
    }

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

    // Opens a dialog from the part menu and cancels it: by its Cancel button when it has one,
    // else by the soft key. False when it did not come or go.
    bool OpenAndCancel(int part, const char* entry)
    {
        if (!ChooseFromPartMenu(part, entry))
            return false;
        const e2e::Look look = WaitFor([](const e2e::Look& l) { return l.WindowCount() == 2; }, entry);
        if (look.WindowCount() != 2)
            return false;
        if (look.Control(kCancel))
            PressButton(kCancel);
        else
            SoftKey(kCancel);
        return WaitForMainWindow().WindowCount() == 1;
    }

    using EditorDesktop::Kill;
    using EditorDesktop::Launch;
    using EditorDesktop::ModuleFolder;
    using EditorDesktop::OpenSkin;
    using EditorDesktop::Scratch;
    using EditorDesktop::Screenshot;
    using EditorDesktop::SelectPartRow;
    using EditorDesktop::SetEnvironment;
    using EditorDesktop::StartEditor;
    using EditorDesktop::WaitFor;
};

// A skin with parts far larger than any screen (the renderer refuses it) opens, its keys answer
// at once, and no draw holds more than a screenful of pictures.
void HugePartsOpenAndStayResponsive(EditorHostile& d)
{
    const std::string huge = "-100000,-100000,100000000,100000000";
    for (const std::string type : {"glassroundrect", "glassrect"}) {
        SCOPED_TRACE(type);
        const fs::path skin = d.ModuleFolder() / "skins" / ("huge-" + type + ".skin.ini");
        WriteSkin(skin, "IndicatorRect=30,2,130,14", "IndicatorRect=" + huge);
        e2e::Process& editor = d.StartEditor({"--zoom", "1", "--no-panel", skin.string()});
        ASSERT_FALSE(::testing::Test::HasFailure());
        d.SelectPartRow(0);
        d.WaitFor([](const e2e::Look& l) { return l.Control(1006) && l.Control(1006)->value("mark").toInt() == 0; },
                  "the icon selected");
        // Twenty keys, each of which drew the bar again for seconds.
        d.WalkThePartList(5);
        ASSERT_FALSE(::testing::Test::HasFailure());
        // A 480 x 640 screen is 1.2 MB; the editor starts at about 40 MB. The bar's whole
        // pictures were 480 MB. A sanitized editor's shadow and quarantine take some 350 MB of
        // their own (the old pictures would add 480 MB and their shadow on top).
#if defined(__SANITIZE_ADDRESS__)
        constexpr long kPeakLimitKib = 700 * 1024;
#else
        constexpr long kPeakLimitKib = 200 * 1024;
#endif
        EXPECT_LT(PeakKib(editor.pid), kPeakLimitKib) << "the editor's peak resident size, KiB";
        EXPECT_GT(d.Screenshot().width(), 0);
        d.Kill(editor);
    }
}

// The part menu's dialogs opened and cancelled on the real screen: the heap ends where it was
// after the first rounds (each Geometry once kept some 17 KB of the style's pictures).
void DialogsOpenedAndCancelledLeaveTheHeapFlat(EditorHostile& d)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator keeps what it once held resident (its size classes and shadow),
    // so the resident heap says nothing here; dialog_memory_test counts its bytes in use instead.
    GTEST_SKIP() << "the resident heap of a sanitized editor does not show leaks";
#endif
    const char* value = std::getenv("GARBWISE_DIALOG_CYCLES");
    const int cycles = value && *value ? std::atoi(value) : 40;
    struct Row {
        int part;
        const char* entry;
    } const rows[] = {{1, "Geometry"}, {1, "Tune zones"}, {2, "Customize color"}, {0, "Change icon"}};
    e2e::Process& editor = d.StartEditor();
    ASSERT_TRUE(d.OpenSkin("aqua"));
    // The first rounds of every dialog fill what fills once (the dialogs' fonts, the explorer's
    // icons, the screen's reused pictures and the panel's state pictures): the first dialog
    // measured grew 100-150 KiB while the others stayed flat, so all settle before any is measured.
    constexpr int kSettle = 15;
    for (const Row& row : rows)
        for (int i = 0; i < kSettle; ++i)
            ASSERT_TRUE(d.OpenAndCancel(row.part, row.entry)) << row.entry << " settling round " << i;
    // The resident heap moves by a few hundred KiB either way from one dialog to the next (the
    // allocator's arenas grow and are trimmed), so the figure is taken over all of them: after
    // every dialog's rounds it must be back within 1 % of where it was. Each dialog's own bytes
    // in use are counted exactly, a thousand rounds each, by dialog_memory_test.
    const long start = HeapKib(editor.pid);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        const long before = HeapKib(editor.pid);
        for (int i = 0; i < cycles; ++i)
            ASSERT_TRUE(d.OpenAndCancel(row.part, row.entry)) << "round " << i;
        std::printf("%s: heap %ld -> %ld KiB over %d cycles\n", row.entry, before, HeapKib(editor.pid), cycles);
    }
    const long end = HeapKib(editor.pid);
    EXPECT_LE(end - start, start / 100) << "KiB of heap after " << cycles << " cycles of each dialog";
}

// What the editor reads at its start, each in turn a FIFO without a writer (whose open would
// wait for one), a folder or a file far beyond its size: the settings, the registry file and
// the language file. The editor starts (or, without its language file, says so) all the same.
void FilesReadAtStartThatAreNoFilesDoNotHang(EditorHostile& d)
{
    const fs::path settings = d.Scratch() / "config" / "garbwise" / "settings.ini";
    const fs::path registry = d.Scratch() / "registry.reg";
    fs::create_directories(settings.parent_path());
    d.SetEnvironment("GARBWISE_REGISTRY", registry.string());
    struct Row {
        const char* what;
        void (*make)(const fs::path& path);
    } const kinds[] = {
        {"a FIFO", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& path) { fs::create_directories(path); }},
        {"a file of 4 GB",
         [](const fs::path& path) {
             std::ofstream(path) << "[view]\nzoom=2\n";
             fs::resize_file(path, std::uintmax_t{4} << 30);
         }},
    };
    for (const Row& kind : kinds) {
        SCOPED_TRACE(kind.what);
        for (const fs::path& path : {settings, registry}) {
            SCOPED_TRACE(path.filename().string());
            // The editor writes its settings as it runs: what the last start left goes first.
            fs::remove_all(settings);
            kind.make(path);
            e2e::Process& editor = d.StartEditor();
            ASSERT_FALSE(::testing::Test::HasFailure());
            d.Kill(editor);
            fs::remove_all(path);
        }
        // Without its language file the editor names it in a message ("Invalid file", "File too
        // large"), and ends when it is read.
        const fs::path language = d.ModuleFolder() / "english.lang.txt";
        fs::rename(language, d.Scratch() / "english.lang.txt");
        kind.make(language);
        e2e::Process& editor = d.Launch({"--zoom", "1"});
        d.WaitFor([](const e2e::Look& l) { return QJsonDocument(l.Json()).toJson().contains("english.lang.txt"); },
                  "the message that the language file is not one");
        d.Kill(editor);
        fs::remove_all(language);
        fs::rename(d.Scratch() / "english.lang.txt", language);
    }
}

// clang-format off
const EditorCase kCases[] = {
    {"HugePartsOpenAndStayResponsive",            HugePartsOpenAndStayResponsive},
    {"DialogsOpenedAndCancelledLeaveTheHeapFlat", DialogsOpenedAndCancelledLeaveTheHeapFlat},
    {"FilesReadAtStartThatAreNoFilesDoNotHang",   FilesReadAtStartThatAreNoFilesDoNotHang},
};
// clang-format on

TEST_P(EditorHostile, Case) { GetParam().probe(*this); }

INSTANTIATE_TEST_SUITE_P(Table, EditorHostile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EditorCase>& info) { return info.param.name; });

} // namespace
