// Skin packs through the editor's window: File > Export pack... writes the open skin with its
// pictures; a pack named on the command line, or chosen in File > Open..., unpacks into the skins
// folder after a question and opens its first skin; a hostile pack is refused with its reason and
// leaves nothing behind.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <filesystem>
#include <string>

#include "e2e/editor_driver.h"
#include "skin_tools/pack.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class Packs : public e2e::EditorDesktop {
protected:
    // A path typed into the desktop's file dialog, which opens with the proposed name selected.
    void AnswerFileDialog(const std::string& title, const fs::path& path)
    {
        ASSERT_NE(WaitForWindow(title), 0u) << "no dialog " << title;
        Key("ctrl+a");
        Type(path.string());
        Key("Return");
    }

    // The desktop's File menu entry by its accelerator.
    void FileMenu(const std::string& accelerator)
    {
        Focus(FrameWindow());
        Key("alt+f");
        Key(accelerator);
    }
};

TEST_F(Packs, ExportFromTheFileMenuHoldsTheSkinAndItsPicturesByteForByte)
{
    StartEditor();
    ASSERT_TRUE(OpenSkin("aqua"));
    WaitForMainWindow();
    const fs::path out = Scratch() / "out" / "aqua.skinpack.zip";
    fs::create_directories(out.parent_path());
    FileMenu("p");
    AnswerFileDialog("Export skin pack", out);
    for (int i = 0; i < 200 && !fs::exists(out); ++i)
        RunTool({"sleep", "0.05"});
    ASSERT_TRUE(fs::exists(out));

    const tools::PackContents pack = tools::ReadPack(out.string());
    ASSERT_EQ(pack.error, "");
    int pictures = 0;
    for (const tools::PackEntry& entry : pack.entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.bytes, testsupport::ReadBytes(ModuleFolder() / "skins" / entry.name));
        pictures += entry.name.ends_with(".png");
    }
    ASSERT_FALSE(pack.entries.empty());
    EXPECT_EQ(pack.entries.front().name, "aqua.skin.ini");
    EXPECT_EQ(pictures, 6);
}

TEST_F(Packs, APackOnTheCommandLineUnpacksAfterAYesAndOpensItsSkin)
{
    // A pack made elsewhere: the bundled classic skin under another name, with its pictures.
    const fs::path source = Scratch() / "made";
    fs::create_directories(source);
    for (const auto& entry : fs::directory_iterator(ModuleFolder() / "skins"))
        if (entry.path().filename().string().starts_with("classic"))
            fs::copy_file(entry.path(), source / entry.path().filename());
    fs::rename(source / "classic.skin.ini", source / "packed.skin.ini");
    std::vector<std::string> warnings;
    std::string error;
    const std::vector<tools::PackEntry> entries =
        tools::SkinPackEntries((source / "packed.skin.ini").string(), &warnings, &error);
    ASSERT_FALSE(entries.empty()) << error;
    const fs::path zip = Scratch() / "packed.skinpack.zip";
    ASSERT_EQ(tools::WritePack(zip.string(), entries), "");

    Start({"--zoom", "2", "--no-panel", zip.string()});
    WaitForTop("Open pack");
    Focus(FrameWindow());
    Key("Return"); // Yes, the default
    WaitFor(
        [](const e2e::Look& l) {
            const auto label = l.Control(1007);
            return l.WindowCount() == 1 && label && label->value("text").toString().endsWith("packed.skin.ini");
        },
        "the packed skin open");
    EXPECT_EQ(testsupport::ReadBytes(ModuleFolder() / "skins" / "packed.skin.ini"),
              testsupport::ReadBytes(source / "packed.skin.ini"));

    // A pack whose entry would leave the skins folder: refused with the reason, nothing written.
    const fs::path hostile = Scratch() / "hostile.zip";
    ASSERT_EQ(tools::WritePack(hostile.string(), {{"../outside.skin.ini", entries.front().bytes}}), "");
    FileMenu("o");
    AnswerFileDialog("Open skin", hostile);
    const e2e::Look refused = WaitForTop("Open pack");
    QString said;
    for (const QJsonValue& c : refused.Json().value("windows").toArray().first().toObject().value("controls").toArray())
        said += c.toObject().value("text").toString() + "\n";
    EXPECT_TRUE(said.contains("would leave the folder")) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromStdString(hostile.string()))) << said.toStdString();
    Focus(FrameWindow());
    Key("Return");
    WaitForMainWindow();
    EXPECT_FALSE(fs::exists(ModuleFolder() / "outside.skin.ini"));
}

} // namespace
