// The frame's settings file: what a damaged or hand-edited file gives, and that the list of
// recent skins stays short and without repeats.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QSettings>
#include <QStringList>

#include "platform/device/settings.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    void Write(const std::string& text)
    {
        fs::create_directories(scratch / "garbwise");
        std::ofstream(scratch / "garbwise/settings.ini") << text;
    }
    testsupport::ScratchDir scratch;
};

TEST_F(Settings, NothingSavedGivesNothing)
{
    EXPECT_EQ(device::SavedZoom(), std::nullopt);
    EXPECT_EQ(device::SavedPanelShown(), std::nullopt);
    EXPECT_TRUE(device::RecentSkins().empty());
    EXPECT_FALSE(fs::exists(scratch / "garbwise"));
}

TEST_F(Settings, AZoomOutOfRangeOrNoNumberIsNotTaken)
{
    for (const char* zoom : {"0", "5", "-1", "two", ""}) {
        SCOPED_TRACE(zoom);
        Write(std::string("[view]\nzoom=") + zoom + "\n");
        EXPECT_EQ(device::SavedZoom(), std::nullopt);
    }
    Write("[view]\nzoom=4\npanel=false\n");
    EXPECT_EQ(device::SavedZoom(), std::optional<int>(4));
    EXPECT_EQ(device::SavedPanelShown(), std::optional<bool>(false));
}

TEST_F(Settings, AHandEditedRecentListIsCutToTenWithoutRepeats)
{
    std::string list;
    for (int i = 0; i < 14; ++i)
        list += (i ? ", " : "") + std::string("/s/") + std::to_string(i % 12) + ".skin.ini";
    Write("[recent]\nskins=" + list + "\n");
    const std::vector<std::string> recent = device::RecentSkins();
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), "/s/0.skin.ini");
    EXPECT_EQ(recent.back(), "/s/9.skin.ini");
    device::RememberSkin("/s/new.skin.ini");
    EXPECT_EQ(device::RecentSkins().front(), "/s/new.skin.ini");
    EXPECT_EQ(device::RecentSkins().size(), 10u);
    device::ForgetSkin("/s/new.skin.ini");
    EXPECT_EQ(device::RecentSkins().front(), "/s/0.skin.ini");
}

// The file is the one QSettings writes: a list written by either side reads back the same on
// the other, with the characters a path may hold that the form must escape.
TEST_F(Settings, RecentListsReadTheSameInQSettingsForm)
{
    const std::vector<std::string> paths = {"/plain/a.skin.ini",     "/with, comma/b.skin.ini",
                                            " /lead and trail ",     "/quote\"and\\back/c.skin.ini",
                                            "/line\nend/d.skin.ini", "/caf\xC3\xA9/e.skin.ini"};
    const QString file = QString::fromStdString(device::SettingsFilePath());
    fs::create_directories(scratch / "garbwise");
    {
        QSettings theirs(file, QSettings::IniFormat);
        QStringList list;
        for (const std::string& path : paths)
            list.push_back(QString::fromStdString(path));
        theirs.setValue("recent/skins", list);
        theirs.setValue("other/kept", "something of a later editor");
    }
    EXPECT_EQ(device::RecentSkins(), paths);

    device::RememberSkin("/new, one.skin.ini");
    device::SaveZoom(3);
    std::vector<std::string> expected = paths;
    expected.insert(expected.begin(), "/new, one.skin.ini");
    EXPECT_EQ(device::RecentSkins(), expected);
    QSettings theirs(file, QSettings::IniFormat);
    QStringList read = theirs.value("recent/skins").toStringList();
    ASSERT_EQ(read.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(read[static_cast<qsizetype>(i)].toStdString(), expected[i]);
    EXPECT_EQ(theirs.value("view/zoom").toInt(), 3);
    EXPECT_EQ(theirs.value("other/kept").toString(), "something of a later editor");
}

// What stands where the file should be is never waited for, nor read beyond a settings file's
// size: a FIFO without a writer (whose open would block), a folder, a huge file.
TEST_F(Settings, ASpecialOrHugeFileReadsAsNothingSaved)
{
    fs::create_directories(scratch / "garbwise");
    const fs::path file = scratch / "garbwise/settings.ini";
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(device::SavedZoom(), std::nullopt);
    EXPECT_TRUE(device::RecentSkins().empty());
    device::SaveZoom(2); // refused: the FIFO stays
    EXPECT_TRUE(fs::is_fifo(file));
    fs::remove(file);

    fs::create_directories(file);
    EXPECT_EQ(device::SavedPanelShown(), std::nullopt);
    fs::remove(file);

    Write("[view]\nzoom=2\n" + std::string(1 << 20, '#'));
    EXPECT_EQ(device::SavedZoom(), std::nullopt);
}

} // namespace

namespace {

// Presets keep the order they were saved in; a name saved again takes the new figures in its
// place; a hand-edited file's nameless entries are left out; beyond the cap nothing new is kept.
TEST_F(Settings, PresetsKeepTheirOrderAndANameOnce)
{
    EXPECT_TRUE(device::SavedPresets().empty());
    device::SavePreset("low", "battery.percent = 10\n");
    device::SavePreset("card out", "card[\\Storage Card].present = 0\n");
    device::SavePreset("low", "battery.percent = 12\n");
    const std::vector<std::pair<std::string, std::string>> expected{{"low", "battery.percent = 12\n"},
                                                                    {"card out", "card[\\Storage Card].present = 0\n"}};
    EXPECT_EQ(device::SavedPresets(), expected);

    Write("[presets]\n1\\name=\n1\\profile=ac.line = 1\n2\\name=kept\n2\\profile=ac.line = 0\nsize=2\n");
    EXPECT_EQ(device::SavedPresets(), (std::vector<std::pair<std::string, std::string>>{{"kept", "ac.line = 0"}}));

    for (int i = 0; i < device::kMaxPresets + 5; ++i)
        device::SavePreset("p" + std::to_string(i), "ac.line = 1\n");
    const auto presets = device::SavedPresets();
    EXPECT_EQ(presets.size(), static_cast<std::size_t>(device::kMaxPresets));
    EXPECT_EQ(presets.front().first, "kept");
}

} // namespace
