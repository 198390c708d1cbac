#include "core/ini.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ptr_array.h"
#include "platform/kernel/files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::U8;

namespace {

std::unique_ptr<IniNode> Read(const fs::path& path)
{
    return std::unique_ptr<IniNode>(ReadIniFile(testsupport::ToDevicePath(path).c_str()));
}

std::unique_ptr<IniNode> ReadBytes(const ScratchDir& dir, const std::vector<std::uint8_t>& bytes)
{
    fs::path path = dir / "test.ini";
    testsupport::WriteBytes(path, bytes);
    return Read(path);
}

// The tree as one line: "[section]{key=value}..." per section, in order.
std::string Dump(const IniNode* root)
{
    std::string out;
    for (int i = 0; i < root->ChildCount(); ++i) {
        const IniNode* section = root->ChildAt(i);
        out += "[" + U8(section->GetName() ? section->GetName() : u"") + "]";
        for (int j = 0; j < section->ChildCount(); ++j) {
            const IniNode* entry = section->ChildAt(j);
            out += "{" + U8(entry->GetName()) + "=" + U8(entry->GetValue()) + "}";
        }
    }
    return out;
}

std::u16string CaughtMessage(const std::u16string& path)
{
    try {
        delete ReadIniFile(path.c_str());
    } catch (const WCHAR* message) {
        return message;
    }
    return u"(nothing thrown)";
}

TEST(ReadIniFile, StateMachine)
{
    struct Case {
        const char* what;
        std::u16string text;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"nothing", u"", ""},
        {"inner space kept in the value", u"[general]\r\nname=My skin\r\n", "[general]{name=My skin}"},
        {"spaces dropped from the key", u"[s]\r\n na me =x\r\nkey = value\r\n", "[s]{name=x}{key= value}"},
        {"lines without key, value or =", u"[s]\r\nkey=\r\n=value\r\nno equals\r\n\r\n", "[s]"},
        {"header spaces kept", u"[ general ]\r\n", "[ general ]"},
        {"bare LF reads as CR LF", u"[a]\nk=v\nx=y z\n[b]\nq=1\n", "[a]{k=v}{x=y z}[b]{q=1}"},
        {"CR alone ends no line", u"[a]\rk=v\r[b]\rx=y\r", "[a][b]"},
        {"final line without a break is lost", u"[a]\r\nk=v\r\nlast=1", "[a]{k=v}"},
        {"text before the first section", u"junk=1\r\n]x=2\r\n[a]\r\nk=v\r\n", "[a]{k=v}"},
        {"unmatched [ swallows the rest", u"[a]\r\nk=v\r\n[open\r\nx=y\r\n", "[a]{k=v}"},
        {"[ in a value opens a section", u"[a]\r\nlabel=x[b]y=z\r\n", "[a][b]{y=z}"},
        {"a second = restarts the value", u"[a]\r\nk=one=two\r\n", "[a]{k=two}"},
        {"duplicates kept", u"[a]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n", "[a]{k=1}{k=2}[a]{k=3}"},
        {"text after ] reads as a body line", u"[a]k=v\r\n", "[a]{k=v}"},
        {"empty section name", u"[]\r\nk=v\r\n", "[]{k=v}"},
    };
    // clang-format on
    ScratchDir dir;
    for (const Case& c : cases) {
        for (bool bom : {true, false}) {
            auto root = ReadBytes(dir, testsupport::Utf16Bytes(c.text, bom));
            ASSERT_TRUE(root);
            EXPECT_EQ(Dump(root.get()), c.expected) << c.what << (bom ? " (with mark)" : " (no mark)");
            EXPECT_TRUE(root->NameIs(u"Root"));
            EXPECT_EQ(root->container, 1);
        }
    }
}

TEST(ReadIniFile, ShortAndOddFiles)
{
    ScratchDir dir;
    EXPECT_EQ(ReadBytes(dir, {})->ChildCount(), 0);
    EXPECT_EQ(ReadBytes(dir, {0xFF, 0xFE})->ChildCount(), 0);
    EXPECT_EQ(ReadBytes(dir, {'['})->ChildCount(), 0);
    // An odd last byte is ignored.
    std::vector<std::uint8_t> bytes = testsupport::Utf16Bytes(u"[a]\r\nk=v\r\n");
    bytes.push_back('[');
    EXPECT_EQ(Dump(ReadBytes(dir, bytes).get()), "[a]{k=v}");
    // Units beyond the Basic Multilingual Plane and any 16-bit unit pass through unchanged.
    auto root = ReadBytes(dir, testsupport::Utf16Bytes(u"[\u00e9t\u00e9]\r\nk=\U0001F600\uffff\r\n"));
    EXPECT_EQ(std::u16string(root->ChildAt(0)->FindValue(u"k")), u"\U0001F600\uffff");
}

TEST(ReadIniFile, MissingFileThrowsThePath)
{
    ScratchDir dir;
    std::u16string path = dir.DevicePath("absent.ini");
    EXPECT_EQ(CaughtMessage(path), u"Invalid file: " + path);
    // A folder is no file either.
    EXPECT_EQ(CaughtMessage(dir.DevicePath("")), u"Invalid file: " + dir.DevicePath(""));
}

TEST(ReadIniFile, TextFarBeyondEachBufferIsCut)
{
    ScratchDir dir;
    std::u16string text = u"[" + std::u16string(5000, u'S') + u"]\r\n" + std::u16string(5000, u'k') + u"=" +
                          std::u16string(5000, u'v') + u"\r\nnext=1\r\n";
    auto root = ReadBytes(dir, testsupport::Utf16Bytes(text));
    ASSERT_EQ(root->ChildCount(), 1);
    IniNode* section = root->ChildAt(0);
    EXPECT_EQ(std::u16string(section->GetName()), std::u16string(299, u'S'));
    ASSERT_EQ(section->ChildCount(), 2);
    EXPECT_EQ(std::u16string(section->ChildAt(0)->GetName()), std::u16string(299, u'k'));
    EXPECT_EQ(std::u16string(section->ChildAt(0)->GetValue()), std::u16string(299, u'v'));
    EXPECT_EQ(std::u16string(section->FindValue(u"next")), u"1");

    // The message holds 199 units; a long path is cut, never overrun.
    std::u16string longPath = dir.DevicePath(std::string(200, 'p')) + u"\\" + std::u16string(800, u'q');
    std::u16string message = CaughtMessage(longPath);
    EXPECT_EQ(message.size(), 199u);
    EXPECT_EQ(message, (u"Invalid file: " + longPath).substr(0, 199));
}

// Reading takes time in proportion to the file: 16 MB of keys in one section (some 600,000)
// took minutes while each growth of the section by 5 slots copied all of it.
TEST(ReadIniFile, ManyKeysInOneSectionReadInLinearTime)
{
    ScratchDir dir;
    std::u16string text = u"[battery]\r\n";
    int keys = 0;
    while (text.size() * 2 < kIniFileLimit - 64) {
        const std::string line = "Key" + std::to_string(keys++) + "=1\r\n";
        text.append(line.begin(), line.end());
    }
    const fs::path path = dir / "many.ini";
    testsupport::WriteUtf16(path, text);
    EXPECT_TRUE(testsupport::FinishesWithin(std::chrono::seconds(15), [&] {
        const auto root = Read(path);
        return root->ChildCount() == 1 && root->ChildAt(0)->ChildCount() == keys &&
               U8(root->ChildAt(0)->ChildAt(keys - 1)->GetName()) == "Key" + std::to_string(keys - 1);
    }));
}

// A file beyond 16 MB is refused before a byte of it is read; one of 16 MB is still read.
TEST(ReadIniFile, FileBeyondTheSizeLimitIsRefusedWithItsReason)
{
    ScratchDir dir;
    const std::u16string text = u"[general]\r\nname=Big\r\n";
    for (const std::uintmax_t size : {std::uintmax_t{kIniFileLimit}, std::uintmax_t{kIniFileLimit} + 2}) {
        const fs::path path = dir / "big.ini";
        testsupport::WriteUtf16(path, text);
        fs::resize_file(path, size); // the rest is zeros, stored sparsely
        const std::u16string device = testsupport::ToDevicePath(path);
        if (size <= kIniFileLimit) {
            EXPECT_EQ(Dump(Read(path).get()), "[general]{name=Big}");
        } else {
            EXPECT_EQ(CaughtMessage(device),
                      (u"File too large (over 16 MB, a skin is a few kilobytes): " + device).substr(0, 199));
        }
    }
}

// The reader makes each entry in one block with its texts; renaming and revaluing it, also to
// its own text, and deleting it work as for any node (the sanitizer build checks every free).
TEST(IniNode, EntriesFromTheReaderTakeNewTexts)
{
    ScratchDir dir;
    auto root = ReadBytes(dir, testsupport::Utf16Bytes(u"[a]\r\nkey=value\r\nother=2\r\n"));
    IniNode* section = root->ChildAt(0);
    IniNode* entry = section->ChildAt(0);
    entry->SetValue(entry->GetValue());
    EXPECT_EQ(U8(entry->GetValue()), "value");
    entry->SetName(entry->GetName());
    entry->SetValue(u"new");
    entry->SetName(u"renamed");
    EXPECT_EQ(Dump(root.get()), "[a]{renamed=new}{other=2}");
    entry->SetValue(u"again");
    EXPECT_EQ(U8(section->FindValue(u"RENAMED")), "again");
    std::unique_ptr<IniNode> made(IniNode::NewEntry(u"k", 1, u"abc", 2));
    EXPECT_EQ(U8(made->GetName()), "k");
    EXPECT_EQ(U8(made->GetValue()), "ab");
    EXPECT_EQ(made->container, 0);
    EXPECT_EQ(made->children, nullptr);
}

TEST(IniNode, LookupsIgnoreCaseAndSeeTheFirstMatch)
{
    ScratchDir dir;
    auto root =
        ReadBytes(dir, testsupport::Utf16Bytes(
                           u"[Battery]\r\nLABEL=x\r\nlabel=y\r\n[battery]\r\nlabel=z\r\n[\u00c9t\u00e9]\r\nk=1\r\n"));
    IniNode* battery = root->FindSection(u"battery");
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery, root->ChildAt(0));
    EXPECT_EQ(std::u16string(battery->FindValue(u"Label")), u"x");
    EXPECT_NE(root->FindSection(u"\u00e9T\u00c9"), nullptr);
    EXPECT_EQ(root->FindSection(u"general"), nullptr);
    EXPECT_EQ(battery->FindValue(u"name"), nullptr);

    // A missing section answers every lookup with nothing.
    IniNode* missing = root->FindSection(u"general");
    EXPECT_EQ(IniNode::FindValue(missing, u"name"), nullptr);
    EXPECT_EQ(IniNode::FindSection(missing, u"x"), nullptr);
    EXPECT_EQ(IniNode::ChildCount(missing), 0);

    // Sections are not values and entries are not sections.
    IniNode mixed(u"Root", true);
    mixed.AddChild(new IniNode(u"a", u"entry"));
    mixed.AddChild(new IniNode(u"a", true));
    mixed.AddChild(nullptr);
    EXPECT_EQ(mixed.ChildCount(), 2);
    EXPECT_EQ(mixed.FindSection(u"A"), mixed.ChildAt(1));
    EXPECT_EQ(std::u16string(mixed.FindValue(u"A")), u"entry");
    IniNode entry(u"key", false);
    EXPECT_EQ(entry.ChildCount(), 0);
    EXPECT_EQ(entry.children, nullptr);
    EXPECT_EQ(entry.FindValue(u"key"), nullptr);
}

TEST(IniNode, SettersKeepEmptyTexts)
{
    IniNode node(u"name", u"value");
    node.SetValue(u"");
    ASSERT_NE(node.GetValue(), nullptr);
    EXPECT_EQ(std::u16string(node.GetValue()), u"");
    node.SetName(u"Other");
    EXPECT_TRUE(node.NameIs(u"OTHER"));
    EXPECT_FALSE(node.NameIs(u"Othe"));
    EXPECT_FALSE(node.NameIs(nullptr));
}

std::unique_ptr<IniNode> ExampleTree()
{
    auto root = std::make_unique<IniNode>(u"Root", true);
    auto* general = new IniNode(u"general", true);
    general->AddChild(new IniNode(u"name", u"A"));
    general->AddChild(new IniNode(u"margin", u"0,0,0,0"));
    root->AddChild(general);
    root->AddChild(new IniNode(u"battery", true));
    return root;
}

TEST(WriteIniFile, ExactBytes)
{
    ScratchDir dir;
    auto root = ExampleTree();
    EXPECT_EQ(WriteIniFile(root.get(), dir.DevicePath("a.skin.ini").c_str()), 1);
    EXPECT_EQ(testsupport::ReadBytes(dir / "a.skin.ini"),
              testsupport::Utf16Bytes(u"[general]\r\nname=A\r\nmargin=0,0,0,0\r\n[battery]\r\n"));

    // Root entries and nested containers are not written; repeated sections both are; an
    // empty value is written as an empty text.
    root->AddChild(new IniNode(u"stray", u"1"));
    root->ChildAt(0)->AddChild(new IniNode(u"nested", true));
    auto* again = new IniNode(u"general", true);
    again->AddChild(new IniNode(u"label", u""));
    root->AddChild(again);
    EXPECT_EQ(WriteIniFile(root.get(), dir.DevicePath("a.skin.ini").c_str()), 1);
    EXPECT_EQ(
        testsupport::ReadBytes(dir / "a.skin.ini"),
        testsupport::Utf16Bytes(u"[general]\r\nname=A\r\nmargin=0,0,0,0\r\n[battery]\r\n[general]\r\nlabel=\r\n"));
    // Only the written file is in the folder: no temporary file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteIniFile, LongLinesAreWrittenWhole)
{
    ScratchDir dir;
    IniNode root(u"Root", true);
    std::u16string name(2000, u'n');
    std::u16string value(3000, u'v');
    auto* section = new IniNode(name.c_str(), true);
    section->AddChild(new IniNode(u"k", value.c_str()));
    section->AddChild(new IniNode(u"short", u"1"));
    root.AddChild(section);
    EXPECT_EQ(WriteIniFile(&root, dir.DevicePath("long.ini").c_str()), 1);
    EXPECT_EQ(testsupport::ReadBytes(dir / "long.ini"),
              testsupport::Utf16Bytes(u"[" + name + u"]\r\nk=" + value + u"\r\nshort=1\r\n"));
}

TEST(WriteIniFile, ReadBackGivesTheSameTree)
{
    ScratchDir dir;
    auto root = ReadBytes(dir, testsupport::Utf16Bytes(u"[general]\nname=My skin\n[battery]\nLabel Bold=1\n"
                                                       u"TextColor=255,0,0\n[storage]\n"));
    std::u16string copy = dir.DevicePath("copy.skin.ini");
    ASSERT_EQ(WriteIniFile(root.get(), copy.c_str()), 1);
    std::unique_ptr<IniNode> again(ReadIniFile(copy.c_str()));
    EXPECT_EQ(Dump(again.get()), Dump(root.get()));
    EXPECT_EQ(Dump(again.get()), "[general]{name=My skin}[battery]{LabelBold=1}{TextColor=255,0,0}[storage]");
}

class FailedSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        target = dir / "old.skin.ini";
        original = testsupport::Utf16Bytes(u"[general]\r\nname=Old skin\r\n");
        testsupport::WriteBytes(target, original);
    }
    void TearDown() override { kernel::ClearWriteFailure(); }

    // The old file byte for byte, and nothing else in the folder.
    void ExpectOldFileAlone()
    {
        EXPECT_EQ(testsupport::ReadBytes(target), original);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }

    ScratchDir dir;
    fs::path target;
    std::vector<std::uint8_t> original;
};

TEST_F(FailedSave, FullDiskAtAnyPointKeepsTheOldFile)
{
    auto root = ExampleTree();
    // Fails on the mark, inside the first header, inside each entry, one byte before the end.
    for (std::size_t limit : {0u, 1u, 7u, 30u, 60u, 93u}) {
        kernel::SimulateWriteFailureAfter(limit);
        EXPECT_EQ(WriteIniFile(root.get(), testsupport::ToDevicePath(target).c_str()), 0) << "limit " << limit;
        kernel::ClearWriteFailure();
        ExpectOldFileAlone();
    }
    // The whole content is 94 bytes: with room for it the save goes through.
    kernel::SimulateWriteFailureAfter(94);
    EXPECT_EQ(WriteIniFile(root.get(), testsupport::ToDevicePath(target).c_str()), 1);
    EXPECT_EQ(testsupport::ReadBytes(target),
              testsupport::Utf16Bytes(u"[general]\r\nname=A\r\nmargin=0,0,0,0\r\n[battery]\r\n"));
}

TEST_F(FailedSave, MissingFolderOrNoTreeAnswersZero)
{
    auto root = ExampleTree();
    EXPECT_EQ(WriteIniFile(root.get(), dir.DevicePath("absent\\new.skin.ini").c_str()), 0);
    EXPECT_EQ(WriteIniFile(nullptr, testsupport::ToDevicePath(target).c_str()), 0);
    EXPECT_EQ(WriteIniFile(root.get(), nullptr), 0);
    // A folder standing where the file should be.
    fs::create_directory(dir / "folder.skin.ini");
    EXPECT_EQ(WriteIniFile(root.get(), dir.DevicePath("folder.skin.ini").c_str()), 0);
    fs::remove(dir / "folder.skin.ini");
    ExpectOldFileAlone();
}

TEST_F(FailedSave, ReadOnlyFileKeepsItsContentForEveryUser)
{
    auto root = ExampleTree();
    // A file without write permission bits carries the device's read-only attribute, which
    // binds every user, root included.
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(WriteIniFile(root.get(), testsupport::ToDevicePath(target).c_str()), 0);
    EXPECT_EQ(GetLastError(), ERROR_FILE_READ_ONLY);
    ExpectOldFileAlone();
}

TEST_F(FailedSave, ReadOnlyFolderKeepsTheOldFile)
{
    auto root = ExampleTree();
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // Root writes into any folder whatever its bits.
    if (access(dir.path().c_str(), W_OK) == 0) {
        fs::permissions(dir.path(), fs::perms::owner_all);
        GTEST_SKIP() << "running with rights that ignore a folder's permissions";
    }
    EXPECT_EQ(WriteIniFile(root.get(), testsupport::ToDevicePath(target).c_str()), 0);
    fs::permissions(dir.path(), fs::perms::owner_all);
    ExpectOldFileAlone();
}

TEST_F(FailedSave, LeftoverTemporaryFilesDoNotBlockASave)
{
    testsupport::WriteBytes(dir / "~garbwise0.tmp", {1, 2, 3});
    auto root = ExampleTree();
    EXPECT_EQ(WriteIniFile(root.get(), testsupport::ToDevicePath(target).c_str()), 1);
    EXPECT_EQ(testsupport::ReadBytes(dir / "~garbwise0.tmp"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

} // namespace
