// Where the editor lists and saves skins: beside itself in a build folder, in the user's own
// folder (seeded from the bundled skins) when installed or when GARBWISE_HOME names one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/module_folder.h"
#include "app/skins_folder.h"
#include "platform/kernel/files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::ToDevicePath;
using testsupport::U8;

namespace {

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A program folder with bundled skins (one in a subfolder, with its icon) and a data folder.
class SkinsFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"GARBWISE_HOME", "XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        unsetenv("GARBWISE_HOME");
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("HOME", (dir / "home").c_str(), 1);
        Write(dir / "program/skins/aqua.skin.ini", "aqua");
        Write(dir / "program/skins/aqua-battery.png", "icon");
        Write(dir / "program/skins/dark/carbon.skin.ini", "carbon");
        kernel::SetModuleFileNameOverride(ToDevicePath(dir / "program/garbwise"));
        SetModuleFolder(kernel::ProgramInstance());
    }
    void TearDown() override
    {
        kernel::ClearModuleFileNameOverride();
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    void Install() { Write(dir / "program" / U8(kInstalledMarker), ""); }
    static std::string Folder()
    {
        WCHAR buffer[MAX_PATH];
        EXPECT_TRUE(GetSkinsFolder(buffer));
        return U8(buffer);
    }
    static std::string Device(const fs::path& path) { return U8(ToDevicePath(path)); }

    ScratchDir dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(SkinsFolder, BuildFolderEditorKeepsItsSkinsBesideItself)
{
    EXPECT_EQ(Folder(), Device(dir / "program/skins"));
    EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST_F(SkinsFolder, InstalledEditorSeedsTheUsersFolderFromTheBundledSkins)
{
    Install();
    EXPECT_EQ(Folder(), Device(dir / "data/garbwise/skins"));
    EXPECT_EQ(Read(dir / "data/garbwise/skins/aqua.skin.ini"), "aqua");
    EXPECT_EQ(Read(dir / "data/garbwise/skins/aqua-battery.png"), "icon");
    EXPECT_EQ(Read(dir / "data/garbwise/skins/dark/carbon.skin.ini"), "carbon");
    // No temporary file is left beside a copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data/garbwise/skins/dark"), {}), 1);
}

TEST_F(SkinsFolder, DataFolderDefaultsToTheHomesLocalShare)
{
    Install();
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Folder(), Device(dir / "home/.local/share/garbwise/skins"));
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(Folder(), Device(dir / "home/.local/share/garbwise/skins"));
    EXPECT_TRUE(fs::exists(dir / "home/.local/share/garbwise/skins/dark/carbon.skin.ini"));
}

TEST_F(SkinsFolder, GarbwiseHomeNamesTheFolderEvenInABuildFolder)
{
    setenv("GARBWISE_HOME", (dir / "mine/").c_str(), 1);
    EXPECT_EQ(Folder(), Device(dir / "mine/skins"));
    EXPECT_EQ(Read(dir / "mine/skins/aqua.skin.ini"), "aqua");
    EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST_F(SkinsFolder, UsersFilesAreNeverReplacedAndDeletedOnesStayDeleted)
{
    Install();
    Folder();
    const fs::path user = dir / "data/garbwise/skins";
    Write(user / "aqua.skin.ini", "changed by the user");
    fs::remove_all(user / "dark");
    Write(dir / "program/skins/aqua.skin.ini", "aqua, upgraded");

    EXPECT_EQ(Folder(), Device(user));
    EXPECT_EQ(Read(user / "aqua.skin.ini"), "changed by the user");
    EXPECT_FALSE(fs::exists(user / "dark"));
}

TEST_F(SkinsFolder, AnUpgradeBringsNewBundledSkinsOnce)
{
    Install();
    Write(dir / "data/garbwise/skins/aqua.skin.ini", "the user's own aqua");
    Folder();
    EXPECT_EQ(Read(dir / "data/garbwise/skins/aqua.skin.ini"), "the user's own aqua");

    Write(dir / "program/skins/dark/night.skin.ini", "night");
    Write(dir / "program/skins/sky/sky.skin.ini", "sky");
    Folder();
    EXPECT_EQ(Read(dir / "data/garbwise/skins/dark/night.skin.ini"), "night");
    EXPECT_EQ(Read(dir / "data/garbwise/skins/sky/sky.skin.ini"), "sky");
    // Both the copied and the already present files are on the record, once each.
    const std::string record = Read(dir / "data/garbwise" / U8(kSeedRecord));
    for (const char* line : {"aqua.skin.ini\n", "aqua-battery.png\n", "dark\\carbon.skin.ini\n",
                             "dark\\night.skin.ini\n", "sky\\sky.skin.ini\n"}) {
        const std::size_t at = record.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        EXPECT_EQ(record.find(line, at + 1), std::string::npos) << line;
    }
}

TEST_F(SkinsFolder, AFolderThatCannotBeMadeLeavesTheBundledSkinsListed)
{
    Install();
    Write(dir / "data", "a file where the data folder should be");
    EXPECT_EQ(Folder(), Device(dir / "program/skins"));
}

TEST_F(SkinsFolder, UnknownModuleFolderGivesNoFolder)
{
    kernel::SetModuleFileNameOverride(u"garbwise");
    SetModuleFolder(kernel::ProgramInstance());
    WCHAR buffer[MAX_PATH] = u"x";
    EXPECT_FALSE(GetSkinsFolder(buffer));
    EXPECT_EQ(buffer[0], 0);
}

TEST(SeedSkins, ReportsAFileThatCouldNotBeCopied)
{
    ScratchDir dir;
    Write(dir / "bundled/a.skin.ini", "a");
    Write(dir / "bundled/sub/b.skin.ini", "b");
    fs::create_directories(dir / "user");
    // "sub" is taken by a file, so b cannot be copied; a still is, and only a is on the record.
    Write(dir / "user/sub", "not a folder");
    const std::u16string record = ToDevicePath(dir / "record.txt");
    EXPECT_FALSE(SeedSkins(ToDevicePath(dir / "bundled").c_str(), ToDevicePath(dir / "user").c_str(), record.c_str()));
    EXPECT_EQ(Read(dir / "user/a.skin.ini"), "a");
    EXPECT_EQ(Read(dir / "record.txt"), "a.skin.ini\n");
}

} // namespace
