// A seeded random-input soak of the real editor under Xvfb: stylus taps and drags on the canvas
// and the lists, the main menu and the part menu, and random answers to every dialog and message
// box that comes up, on a scratch copy of the bundled skins, for a given time. It records every
// crash (the editor ending by a signal or with a code other than 0), the editor's resident
// memory at the start and the end, and at the end checks that every skin file the editor wrote
// still opens and that saving it again gives the same bytes.
//
//   build/tests/editor_soak                                  one minute, a seed from the clock
//   GARBWISE_SOAK_SECONDS=3600 GARBWISE_SOAK_SEED=42 build/tests/editor_soak
// The seed is printed first; the same seed replays the same choices (the editor's timing may
// still differ a little from run to run).
#include <unistd.h>

#include <QJsonArray>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "e2e/editor_driver.h"
#include "skin/vantel_skin.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

long EnvNumber(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

// The memory of a process in KiB: all it has resident (VmRSS, which grows too as more pages of
// its libraries and fonts are touched), and of that its own heap and stacks (RssAnon), where a
// leak shows. Zeros when it is gone.
struct Memory {
    long resident = 0;
    long anonymous = 0;
};

Memory MemoryOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    Memory memory;
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            memory.resident = std::strtol(line.c_str() + 6, nullptr, 10);
        else if (line.rfind("RssAnon:", 0) == 0)
            memory.anonymous = std::strtol(line.c_str() + 8, nullptr, 10);
    }
    return memory;
}

std::string Shown(const Memory& memory)
{
    return std::to_string(memory.resident) + " KiB resident (" + std::to_string(memory.anonymous) + " KiB heap)";
}

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Soak : public e2e::EditorDesktop {
protected:
    std::mt19937 random_;

    int Below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool Chance(int percent) { return Below(100) < percent; }

    // A name for "Save as...": mostly one of a few (the folder does not fill up), now and then
    // one the editor must refuse.
    std::string SaveAsName()
    {
        // "aqua" exists from the start and "memo" holds no skin: "Save as..." onto them asks first.
        static const char* names[] = {"soak0", "soak1",    "soak2", "aqua",  "memo",
                                      "",      "soak/bad", "so:ak", "soak*", "soak|x"};
        return names[Below(Chance(80) ? 5 : 10)];
    }
    std::string SomeText()
    {
        // Few letters: a name typed into "Save as..." makes one of a few files only.
        static const char letters[] = "ab =[";
        std::string text;
        for (int n = Below(4); n > 0; --n)
            text += letters[Below(static_cast<int>(sizeof(letters)) - 1)];
        return text;
    }
    QPoint Anywhere(const QRect& r) { return {r.x() + Below(r.width()), r.y() + Below(r.height())}; }

    void TapAt(QPoint p) { TapPoint(p); }

    fs::path notes_; // a text file that is no skin, handed over now and then
    bool trace_ = false;
    pid_t editorPid_ = 0;
    // Each action with the editor's heap before it, so that growth can be laid at an action.
    void Trace(const e2e::Look& look, const char* what)
    {
        if (trace_)
            std::printf("soak: %ld KiB heap [%s] %s\n", MemoryOf(editorPid_).anonymous,
                        look.Top().toStdString().c_str(), what);
    }

    // One random action on the main window.
    void OnMainWindow(const e2e::Look& look)
    {
        const QRect list = look.ControlRect(1006);
        const QRect preview(0, list.bottom() + 1, area_.rect.width() / area_.scale,
                            look.Key(1).top() - list.bottom() - 1);
        switch (Below(20)) {
        case 0:
        case 1:
        case 2: // the main menu
            Trace(look, "the Menu button");
            TapRect(look.ControlRect(1001));
            break;
        case 3:
        case 4:
        case 5: { // the part menu of a row
            const auto row = look.Row(1006, Below(4));
            if (row) {
                Trace(look, ("the part menu on " + row->value("text").toString().toStdString()).c_str());
                RightTapRect(e2e::RectOf(*row));
            }
            break;
        }
        case 6:
        case 7: { // a row, on its text or its checkbox
            const auto row = look.Row(1006, Below(4));
            if (row) {
                const QRect r = e2e::RectOf(*row);
                const QPoint at = Chance(50) ? QPoint(r.x() + 16, r.center().y()) : Anywhere(r);
                Trace(look, ("a tap on the row " + row->value("text").toString().toStdString() + " at " +
                             std::to_string(at.x()) + "," + std::to_string(at.y()))
                                .c_str());
                TapAt(at);
            }
            break;
        }
        case 8: { // another item from the item list
            Trace(look, "the item list");
            TapRect(look.ControlRect(1003));
            for (int n = Below(6); n > 0; --n)
                Key(Chance(50) ? "Down" : "Up");
            Key(Chance(80) ? "Return" : "Escape");
            break;
        }
        case 9: // a second start handing over a file that is no skin: refused with a box
            if (Chance(20)) {
                Trace(look, "a second start with a file that is no skin");
                Launch({notes_.string()});
            }
            break;
        case 19: // OK or cancel of the main window: the prompt, then a new start
            if (Chance(3)) {
                Trace(look, "OK or cancel of the main window");
                TapRect(Chance(50) ? look.Key(Below(2) + 1) : look.Done());
            }
            break;
        default: { // the stylus on the canvas: a tap or a drag, mostly near the item
            const QRect near(preview.x(), preview.y(), preview.width(), std::min(preview.height(), 120));
            const QPoint from = Anywhere(Chance(85) ? near : preview);
            const QPoint to = Anywhere(preview.adjusted(-20, -40, 20, 20));
            const std::string where = std::to_string(from.x()) + "," + std::to_string(from.y()) + " to " +
                                      std::to_string(to.x()) + "," + std::to_string(to.y());
            if (Chance(25)) {
                Trace(look, ("a tap on the canvas at " + where).c_str());
                TapAt(from);
            } else {
                Trace(look, ("a drag on the canvas from " + where).c_str());
                Drag(from, to, 2 + Below(6));
            }
            break;
        }
        }
    }

    // One random answer to a dialog or message box on top.
    void OnDialog(const e2e::Look& look)
    {
        const QJsonArray controls =
            look.Json().value("windows").toArray().first().toObject().value("controls").toArray();
        const int choice = Below(10);
        if (choice < 4 && !controls.isEmpty()) { // a control: tap it, type into an edit field
            const QJsonObject control = controls[Below(static_cast<int>(controls.size()))].toObject();
            const QRect r = e2e::RectOf(control);
            if (r.isEmpty() || !control.value("visible").toBool())
                return;
            Trace(look, ("a tap on control " + std::to_string(control.value("id").toInt())).c_str());
            TapAt(Anywhere(r));
            const QString type = control.value("class").toString().toUpper();
            if (type == "EDIT") {
                Key("ctrl+a");
                const std::string text = Chance(50) ? SaveAsName() : SomeText();
                const std::string typed = Chance(70) && look.Control(1014) ? std::to_string(Below(300) - 50) : text;
                Trace(look, ("typing \"" + typed + "\"").c_str());
                TypeText(typed);
            } else if (type == "MSCTLS_TRACKBAR32") {
                Key(Chance(50) ? "End" : "Home");
            } else if (type == "SYSTREEVIEW32" || type == "SYSLISTVIEW32") {
                for (int n = Below(4); n > 0; --n)
                    Key("Down");
            }
            return;
        }
        if (choice < 9) { // the soft keys, the Done button
            const QRect key = choice < 7 ? look.Key(1 + Below(2)) : look.Done();
            if (!key.isEmpty()) {
                Trace(look, choice < 7 ? "a soft key" : "the Done button");
                TapRect(key);
            }
            return;
        }
        const char* key = Chance(50) ? "Return" : "Escape";
        Trace(look, key);
        Key(key);
    }

    void OnMenu(const e2e::Look& look)
    {
        if (Chance(5)) {
            Key("Escape");
            return;
        }
        std::vector<QJsonObject> entries;
        for (const QJsonValue& m : look.Menus()) {
            for (const QJsonValue& e : m.toObject().value("entries").toArray()) {
                const QJsonObject entry = e.toObject();
                if (!entry.value("separator").toBool() && entry.value("enabled").toBool())
                    entries.push_back(entry);
            }
        }
        if (entries.empty()) {
            Key("Escape");
            return;
        }
        const QJsonObject& entry = entries[static_cast<std::size_t>(Below(static_cast<int>(entries.size())))];
        Trace(look, ("the menu entry " + entry.value("text").toString().toStdString()).c_str());
        TapRect(e2e::RectOf(entry));
    }
};

TEST_F(Soak, RandomInput)
{
    alarm(0); // the soak's own time limit applies, not a test's
    const long seconds = EnvNumber("GARBWISE_SOAK_SECONDS", 60);
    const auto seed = static_cast<unsigned>(
        EnvNumber("GARBWISE_SOAK_SEED", static_cast<long>(Clock::now().time_since_epoch().count() % 1000000007)));
    std::printf("soak: seed %u, %ld s (GARBWISE_SOAK_SEED=%u replays it)\n", seed, seconds, seed);
    std::fflush(stdout);
    random_.seed(seed);
    trace_ = EnvNumber("GARBWISE_SOAK_TRACE", 0) != 0;

    const fs::path skins = ModuleFolder() / "skins";
    // Besides the bundled skins: a file of the catalogue that holds no skin, a skin as a text
    // editor writes it (UTF-8, bare LF), and a text file outside the skins.
    std::ofstream(skins / "memo.skin.ini", std::ios::binary) << "Buy milk\n";
    std::ofstream(skins / "plain.skin.ini", std::ios::binary)
        << "[general]\nName=Plain\n[battery]\nIndicatorRect=30,2,130,14\nLabel=Caf\xC3\xA9\n";
    notes_ = Scratch() / "notes.txt";
    std::ofstream(notes_, std::ios::binary) << "Buy milk\n";
    std::map<fs::path, std::string> bundled;
    for (const auto& entry : fs::recursive_directory_iterator(skins))
        if (entry.is_regular_file())
            bundled[entry.path()] = Bytes(entry.path());

    const auto end = Clock::now() + std::chrono::seconds(seconds);
    int starts = 0, crashes = 0, closes = 0, hangs = 0;
    long actions = 0;
    Memory first, last, peak;
    struct Run {
        long actions = 0;
        Memory start, end;
    } longest;
    auto nextReport = Clock::now() + std::chrono::minutes(5);
    while (Clock::now() < end) {
        const int failedBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        e2e::Process& editor = StartEditor();
        ++starts;
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failedBefore)
            break;
        if (!OpenSkin(Chance(50) ? "aqua" : "classic"))
            break;
        editorPid_ = editor.pid;
        const Memory runStart = MemoryOf(editor.pid);
        const long runStartActions = actions;
        if (first.resident == 0)
            first = runStart;
        int unanswered = 0;
        while (Clock::now() < end) {
            if (WaitForExit(editor, 0))
                break;
            const e2e::Look look = Screen(10000);
            if (!look.Valid()) {
                if (WaitForExit(editor, 2000))
                    break;
                if (++unanswered >= 3) {
                    ++hangs;
                    ADD_FAILURE() << "the editor stopped answering after " << actions << " actions (seed " << seed
                                  << ")";
                    Keep(Grab(), "hang-" + std::to_string(hangs));
                    Kill(editor);
                    break;
                }
                continue;
            }
            unanswered = 0;
            ++actions;
            if (look.MenuShown())
                OnMenu(look);
            else if (look.WindowCount() == 1 && look.Control(1006))
                OnMainWindow(look);
            else
                OnDialog(look);
            const Memory now = MemoryOf(editor.pid);
            if (now.resident > 0) {
                last = now;
                peak.resident = std::max(peak.resident, now.resident);
                peak.anonymous = std::max(peak.anonymous, now.anonymous);
            }
            if (Clock::now() >= nextReport) {
                std::printf("soak: %ld actions, %d starts, %d crashes, %s\n", actions, starts, crashes,
                            Shown(now).c_str());
                std::fflush(stdout);
                nextReport += std::chrono::minutes(5);
            }
        }
        const bool over = !editor.exited && Clock::now() >= end;
        if (over)
            last = MemoryOf(editor.pid);
        // Each start of the editor: its memory after opening the first skin and at its last
        // action.
        std::printf("soak: start %d: %ld actions, %s after the first open, %s at the end\n", starts,
                    actions - runStartActions, Shown(runStart).c_str(), Shown(last).c_str());
        if (actions - runStartActions > longest.actions)
            longest = {actions - runStartActions, runStart, last};
        if (over) {
            Kill(editor);
            break;
        }
        if (editor.exited) {
            if (editor.signal != 0 || editor.exitCode != 0) {
                ++crashes;
                // A core dump (ulimit -c) is kept for the debugger beside the test output.
                for (const auto& file : fs::directory_iterator(Scratch())) {
                    if (file.path().filename().string().rfind("core", 0) == 0) {
                        const fs::path kept = testsupport::OutputPath("soak/core-" + std::to_string(seed) + "-" +
                                                                      std::to_string(crashes));
                        fs::copy_file(file.path(), kept, fs::copy_options::overwrite_existing);
                        fs::remove(file.path());
                        std::printf("soak: core dump kept as %s\n", kept.c_str());
                    }
                }
                ADD_FAILURE() << "the editor ended with code " << editor.exitCode << ", signal " << editor.signal
                              << " after " << actions << " actions (seed " << seed << "):\n"
                              << editor.Output();
            } else {
                ++closes;
            }
        }
    }

    // Every file the editor wrote opens, and saving what it opened gives the same bytes.
    int checked = 0, unchanged = 0;
    const fs::path again = Scratch() / "again.skin.ini";
    for (const auto& entry : fs::recursive_directory_iterator(skins)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || path.filename().string().find(".skin.ini") == std::string::npos)
            continue;
        const std::string bytes = Bytes(path);
        if (bundled.count(path) && bundled[path] == bytes) {
            ++unchanged;
            continue;
        }
        ++checked;
        CVantelSkin* skin = nullptr;
        try {
            skin = LoadSkin(testsupport::ToDevicePath(path).c_str());
        } catch (...) {
        }
        EXPECT_NE(skin, nullptr) << path << " does not open";
        if (!skin)
            continue;
        EXPECT_TRUE(HoldsSkinSections(testsupport::ToDevicePath(path).c_str())) << path << " holds no skin";
        EXPECT_NE(SaveSkin(testsupport::ToDevicePath(again).c_str(), skin), 0) << path;
        EXPECT_EQ(Bytes(again), bytes) << path << " saved again differs";
        delete skin;
    }
    std::printf("soak: seed %u, %ld s, %ld actions, %d starts, %d closes by OK or cancel, %d crashes, %d hangs\n", seed,
                seconds, actions, starts, closes, crashes, hangs);
    std::printf("soak: memory %s at the start, %s at the end, %s at most\n", Shown(first).c_str(), Shown(last).c_str(),
                Shown(peak).c_str());
    std::printf("soak: the longest start: %ld actions, %s after the first open, %s at the end\n", longest.actions,
                Shown(longest.start).c_str(), Shown(longest.end).c_str());
    std::printf("soak: %d saved skin files checked (open, save again, same bytes), %d left as bundled\n", checked,
                unchanged);
    EXPECT_EQ(crashes, 0);
}

} // namespace
