#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/module_folder.h"
#include "app/startup_double.h"
#include "app/res_factory.h"
#include "app/winmain.h"
#include "platform/kernel/files.h"
#include "support/test_support.h"

using testsupport::ScratchDir;
using testsupport::U8;

namespace {

// Runs with the program file in a scratch folder.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseModuleFolder(dir.DevicePath());
        startup_double::Reset();
    }
    void TearDown() override
    {
        delete CResFactory::GetInstance();
        kernel::ClearModuleFileNameOverride();
    }
    void UseModuleFolder(const std::u16string& folder)
    {
        kernel::SetModuleFileNameOverride(folder + u"garbwise");
        SetModuleFolder(kernel::ProgramInstance());
    }
    void WriteLanguageFile(const std::u16string& text, const std::string& name = "english.lang.txt")
    {
        testsupport::WriteUtf16(dir / name, text);
    }
    static std::string Text(int index)
    {
        const WCHAR* text = CResFactory::GetInstance()->GetString(index);
        return text ? U8(text) : "(null)";
    }

    ScratchDir dir;
};

TEST_F(Startup, ModuleFolderAndPaths)
{
    EXPECT_EQ(std::u16string(GetModuleFolder()), dir.DevicePath());
    WCHAR path[MAX_PATH];
    EXPECT_TRUE(MakeModulePath(path, u"skins"));
    EXPECT_EQ(std::u16string(path), dir.DevicePath() + u"skins");

    struct Case {
        const WCHAR* path;
        const char16_t* folder;
    };
    // clang-format off
    const Case cases[] = {
        {u"\\skins\\blue\\blue.skin.ini", u"\\skins\\blue\\"},
        {u"\\skins\\", u"\\skins\\"},
        {u"blue.skin.ini", u""},
        {nullptr, u""},
    };
    // clang-format on
    for (const Case& c : cases) {
        GetPathFolder(path, c.path);
        EXPECT_EQ(std::u16string(path), c.folder);
    }
    // A path that does not fit 260 units is refused, not cut into some other folder.
    std::u16string deep = u"\\" + std::u16string(150, u'a') + u"\\" + std::u16string(150, u'b') + u"\\x.skin.ini";
    GetPathFolder(path, deep.c_str());
    EXPECT_EQ(std::u16string(path), u"");
    // 259 units and its end fit the buffer; one more does not.
    for (const int length : {259, 260}) {
        const std::u16string folder = u"\\" + std::u16string(static_cast<std::size_t>(length - 2), u'a') + u"\\";
        GetPathFolder(path, folder.c_str());
        EXPECT_EQ(std::u16string(path), length < MAX_PATH ? folder : u"") << length;
    }

    // A module path without a backslash, or too long to hold, leaves no folder; paths from it
    // are then refused rather than made relative to the current folder.
    kernel::SetModuleFileNameOverride(u"garbwise");
    SetModuleFolder(kernel::ProgramInstance());
    EXPECT_EQ(std::u16string(GetModuleFolder()), u"");
    EXPECT_FALSE(MakeModulePath(path, u"skins"));
    EXPECT_EQ(path[0], 0);
    kernel::SetModuleFileNameOverride(u"\\" + std::u16string(300, u'd') + u"\\garbwise");
    SetModuleFolder(kernel::ProgramInstance());
    EXPECT_EQ(std::u16string(GetModuleFolder()), u"");

    UseModuleFolder(u"\\" + std::u16string(243, u'f') + u"\\"); // 245 units
    EXPECT_TRUE(MakeModulePath(path, u"skins"));
    EXPECT_FALSE(MakeModulePath(path, u"english.lang.txt"));
    EXPECT_EQ(path[0], 0);
}

TEST_F(Startup, LanguageTable)
{
    WriteLanguageFile(u"[common]\r\n1=Cancel\r\n22=Battery common\r\n23=first\r\n23=second\r\n"
                      u"32=out\r\n-1=out\r\n1000=Name\r\nabc=letters\r\n 7 =Brightness\r\n"
                      u"[other]\r\n24=not read\r\n"
                      u"[CONFIG]\r\n22=Battery\r\n");
    CResFactory* factory = CResFactory::GetInstance();
    EXPECT_EQ(factory, CResFactory::GetInstance());
    factory->LoadStrings(u"english.lang.txt", 31, true);
    EXPECT_EQ(Text(1), "Cancel");
    EXPECT_EQ(Text(22), "Battery"); // "config" wins over "common"
    EXPECT_EQ(Text(23), "second");  // the later line wins
    EXPECT_EQ(Text(7), "Brightness");
    EXPECT_EQ(Text(0), "letters"); // a key without digits is 0
    EXPECT_EQ(Text(24), "");       // other sections are not read
    EXPECT_EQ(Text(5), "");
    EXPECT_EQ(Text(31), "");
    EXPECT_EQ(Text(32), "(null)");
    EXPECT_EQ(Text(-1), "(null)");
    EXPECT_EQ(Text(1000), "(null)");

    // A second load replaces the whole table; without config "common" stands.
    WriteLanguageFile(u"[common]\r\n22=Battery common\r\n[config]\r\n22=Battery\r\n", "second.lang.txt");
    factory->LoadStrings(u"second.lang.txt", 31, false);
    EXPECT_EQ(Text(22), "Battery common");
    EXPECT_EQ(Text(1), "");

    // A file that opens but holds no sections leaves every slot empty.
    WriteLanguageFile(u"garbage without sections", "empty.lang.txt");
    factory->LoadStrings(u"empty.lang.txt", 31, true);
    EXPECT_EQ(Text(1), "");
}

TEST_F(Startup, ShippedLanguageFile)
{
    // The file installed beside the program.
    auto bytes = testsupport::ReadBytes(testsupport::InputPath("../../data/english.lang.txt"));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    testsupport::WriteBytes(dir / "english.lang.txt", bytes);
    CResFactory::GetInstance()->LoadStrings(u"english.lang.txt", 31, true);
    EXPECT_EQ(Text(1), "Cancel");
    EXPECT_EQ(Text(22), "Battery");
    EXPECT_EQ(Text(23), "Program memory");
    EXPECT_EQ(Text(24), "Storage memory");
    EXPECT_EQ(Text(7), "Brightness");
    EXPECT_EQ(Text(27), "Storage card");
    EXPECT_EQ(Text(26), "Storage");
}

TEST_F(Startup, MissingLanguageFileShowsItsPathAndEnds)
{
    WCHAR commandLine[] = u"";
    int code = WinMain(kernel::ProgramInstance(), nullptr, commandLine, 1);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(startup_double::Last().shown.size(), 1u);
    EXPECT_EQ(startup_double::Last().shown[0], "Invalid file: " + U8(dir.DevicePath()) + "english.lang.txt");
    EXPECT_EQ(startup_double::Last().editorRuns, 0);
    // The factory was destroyed on the way out: a fresh one has no table.
    EXPECT_EQ(CResFactory::GetInstance()->GetString(1), nullptr);

    // A module folder too deep for the path buffer (245 + 16 units): the path is refused, not cut
    // to "english.lang.t", and the message stays within its 199 units.
    std::string padding(244 - dir.DevicePath().size(), 'd');
    std::filesystem::create_directory(dir / padding);
    testsupport::WriteUtf16(dir / padding / "english.lang.t", u"[common]\r\n1=Cancel\r\n");
    std::u16string deep = dir.DevicePath(padding) + u"\\";
    ASSERT_EQ(deep.size(), 245u);
    UseModuleFolder(deep);
    delete CResFactory::GetInstance();
    startup_double::Reset();
    code = WinMain(kernel::ProgramInstance(), nullptr, commandLine, 1);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(startup_double::Last().shown.size(), 1u);
    EXPECT_EQ(startup_double::Last().shown[0], U8((u"Invalid file: " + deep + u"english.lang.txt").substr(0, 199)));
}

TEST_F(Startup, StartsAndStopsWithTheLanguageFile)
{
    WriteLanguageFile(u"[common]\r\n1=Cancel\r\n");
    WCHAR commandLine[] = u"";
    EXPECT_EQ(WinMain(kernel::ProgramInstance(), nullptr, commandLine, 1), 0);
    EXPECT_TRUE(startup_double::Last().shown.empty());
    // The editor ran with the texts loaded, and the factory is gone afterwards.
    EXPECT_EQ(startup_double::Last().editorRuns, 1);
    EXPECT_EQ(startup_double::Last().tableSizeSeen, 32);
    EXPECT_EQ(CResFactory::GetInstance()->GetString(1), nullptr);
}

TEST_F(Startup, ARunningEditorIsBroughtToTheFrontInstead)
{
    WriteLanguageFile(u"[common]\r\n1=Cancel\r\n");
    HWND running = reinterpret_cast<HWND>(0x1234);
    startup_double::Last().running = running;
    WCHAR commandLine[] = u"";
    EXPECT_EQ(WinMain(kernel::ProgramInstance(), nullptr, commandLine, 1), 0);
    EXPECT_EQ(startup_double::Last().broughtToFront, running);
    EXPECT_EQ(startup_double::Last().editorRuns, 0);
}

} // namespace
