// Fault injection: saves killed at random moments, and a save onto a full file system. After
// every kill the skin is the old or the new content, whole, and nothing of the save is visible
// to the catalogue.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "bounded.h"
#include "core/ini.h"
#include "core/ptr_array.h"
#include "hostile_support.h"
#include "platform/kernel/files.h"
#include "platform/user/menu.h"
#include "skin/catalogue.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace hostile {
namespace {

// A skin tree of a few thousand entries, so that a save takes long enough to be cut.
std::unique_ptr<IniNode> Tree(const std::u16string& value)
{
    auto root = std::make_unique<IniNode>(u"Root", true);
    for (int s = 0; s < 8; ++s) {
        auto* section = new IniNode(s == 0 ? u"general" : u"battery", true);
        for (int i = 0; i < 400; ++i)
            section->AddChild(new IniNode((u"key" + testsupport::U16(std::to_string(i))).c_str(), value.c_str()));
        root->AddChild(section);
    }
    return root;
}

std::string Written(const std::u16string& value)
{
    const fs::path dir = fs::temp_directory_path() / ("garbwise-fault-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "x.skin.ini";
    WriteIniFile(Tree(value).get(), testsupport::ToDevicePath(file).c_str());
    std::string bytes = Slurp(file);
    fs::remove_all(dir);
    return bytes;
}

// The names of the skins the catalogue lists in a folder.
std::string Listed(const fs::path& folder)
{
    HMENU menu = CreatePopupMenu();
    PtrArray* catalogue = NewPtrArray(10);
    BuildSkinMenu(menu, testsupport::ToDevicePath(folder).c_str(), catalogue);
    std::string names;
    for (int i = 0; i < catalogue->count; ++i)
        names += (names.empty() ? "" : " ") + testsupport::U8(static_cast<SkinEntry*>(catalogue->items[i])->name);
    DestroyMenu(menu);
    DestroyEntryArray(catalogue);
    delete catalogue;
    return names;
}

TEST(FaultInjection, KilledSavesLeaveTheOldOrTheNewSkinWhole)
{
    testsupport::ScratchDir dir;
    const fs::path target = dir / "s.skin.ini";
    const std::string first = Written(u"first content of the skin");
    const std::string second = Written(u"second, longer content of the same skin");
    WriteText(target, first);
    const std::u16string device = testsupport::ToDevicePath(target);

    // How long one save takes on this machine (and build): the kills land within a few saves.
    const auto trees =
        std::make_pair(Tree(u"first content of the skin"), Tree(u"second, longer content of the same skin"));
    const auto started = std::chrono::steady_clock::now();
    WriteIniFile(trees.first.get(), device.c_str());
    const auto save = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

    std::mt19937 random(12345);
    int sawFirst = 0, sawSecond = 0, leftovers = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int round = 0; round < 200 && std::chrono::steady_clock::now() < end; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            for (int i = 0;; ++i) {
                WriteIniFile((i % 2 ? trees.first : trees.second).get(), device.c_str());
                if (i == 0 && write(ready[1], "r", 1) != 1)
                    _exit(1);
            }
        }
        ASSERT_GT(pid, 0);
        close(ready[1]);
        // Once the child's first save is done, the kill comes within the next few.
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<long long>(0, 3 * std::max<long long>(save.count(), 100))(random)));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);

        const std::string now = Slurp(target);
        ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
        (now == first ? sawFirst : sawSecond)++;
        ASSERT_EQ(Listed(dir.path()), "s") << "round " << round;
        int hidden = 0;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            ASSERT_TRUE(name == "s.skin.ini" || name[0] == '.') << name << " is visible in the folder";
            hidden += name[0] == '.' ? 1 : 0;
        }
        // A kill inside a save leaves its temporary, hidden by its dot; the next save (another
        // process) removes it, so they never pile up.
        ASSERT_LE(hidden, 1) << "round " << round << ": temporaries of killed saves pile up";
        leftovers += hidden;
    }
    // Both contents came up, and kills landed inside saves.
    EXPECT_GT(sawFirst, 0);
    EXPECT_GT(sawSecond, 0);
    EXPECT_GT(leftovers, 0);
    std::printf("%d rounds: %d first, %d second, %d cut inside a save\n", sawFirst + sawSecond, sawFirst, sawSecond,
                leftovers);
    // A save of this process removes what the last killed one left.
    ASSERT_EQ(WriteIniFile(trees.first.get(), device.c_str()), 1);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string(), "s.skin.ini") << "a stale temporary stayed";
}

TEST(FaultInjection, SaveOntoAFullFileSystemFailsAndKeepsTheOldFile)
{
    testsupport::ScratchDir dir;
    const Outcome outcome = RunBounded(
        [](const fs::path& scratch) -> std::string {
            std::string why;
            const fs::path full = scratch / "full";
            if (!MountTmpfs(full, 64 * 1024, &why))
                return "skip: " + why;
            Expectations e;
            const fs::path target = full / "s.skin.ini";
            WriteText(target, "old skin");
            FillDisk(full);
            const int saved = WriteIniFile(Tree(u"new").get(), testsupport::ToDevicePath(target).c_str());
            e.Equal(std::to_string(saved), "0", "WriteIniFile's answer");
            e.Equal(kernel::DescribeError(GetLastError()), "the disk is full", "the reason");
            e.Equal(Slurp(target), "old skin", "the old file");
            e.Equal(Listing(full), "filler s.skin.ini", "the folder");
            return e.Text();
        },
        dir.path(), 10);
    ASSERT_TRUE(outcome.finished) << outcome.message;
    if (outcome.message.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << outcome.message.substr(6);
    EXPECT_EQ(outcome.message, "");
}

} // namespace
} // namespace hostile
