/*
 * Checks how registry text becomes a tree of keys and values, and how the registry calls serve
 * that tree from a file. The parse tests hand raw bytes straight to ParseRegistryText and look
 * results up, mainly through Dword and Text, which turn a missing or ill-typed value into an empty
 * optional. The RegistryTest cases go through a file: SetUp points GARBWISE_REGISTRY into a
 * scratch folder, Write fills the file, and Query opens, reads and closes a key. The simulated
 * device outlives a single test, so the fixture resets it before and after. The last test covers
 * only the choice of file path and restores the environment itself.
 */
#include "platform/kernel/registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/kernel/device.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;
using testsupport::U16;

namespace {

// Carries no line end, so each text built on it must add its own before the first section.
const char kHeader[] = "Windows Registry Editor Version 5.00";

// Copies by iterator, so embedded NULs and bytes above 0x7F reach the parser unchanged.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// An empty result stands for a missing key, a missing value, another type or a size other than 4
// alike. A test that must tell these apart has to look at the RegistryValue itself.
std::optional<DWORD> Dword(const kernel::RegistryTree& tree, const char16_t* key, const char16_t* name)
{
    const kernel::RegistryKey* found = tree.Find(key);
    const kernel::RegistryValue* value = found ? found->Find(name) : nullptr;
    if (!value || value->type != REG_DWORD || value->data.size() != 4)
        return std::nullopt;
    DWORD number;
    // The data is a plain byte vector, so the number is copied out rather than read through a cast
    // pointer.
    std::memcpy(&number, value->data.data(), 4);
    return number;
}

// Accepts only REG_SZ data of whole 16-bit units with room for a terminator. An empty string is
// thus 2 bytes and comes back as an empty text, which differs from the empty optional of a missing
// value.
std::optional<std::u16string> Text(const kernel::RegistryTree& tree, const char16_t* key, const char16_t* name)
{
    const kernel::RegistryKey* found = tree.Find(key);
    const kernel::RegistryValue* value = found ? found->Find(name) : nullptr;
    if (!value || value->type != REG_SZ || value->data.size() % 2 != 0 || value->data.size() < 2)
        return std::nullopt;
    std::u16string text;
    // Joins bytes low half first and stops before the last unit, the terminator. For "ab", 6
    // bytes, i takes 0 and 2; at 4 the test 4 + 2 < 6 fails.
    for (std::size_t i = 0; i + 2 < value->data.size(); i += 2)
        text.push_back(static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8)));
    // A wrong terminator fails the running test here, yet the text is still returned so that the
    // caller's comparison reports too.
    EXPECT_EQ(value->data[value->data.size() - 2], 0);
    EXPECT_EQ(value->data.back(), 0);
    return text;
}

// Full path with its root, as the tree wants it. The registry calls take the root as a handle and
// only the rest as a path.
const char16_t kBacklight[] = u"HKEY_CURRENT_USER\\ControlPanel\\Backlight";

TEST(RegistryParse, ValuesOfEveryKind)
{
    // Besides the value types, the text varies the layout: a comment, spaces around an equals
    // sign, a hex list carried over a line end by a backslash, and a dword of a single digit.
    std::string text = std::string(kHeader) + "\r\n\r\n"
                                              "; exported from the device\r\n"
                                              "[HKEY_CURRENT_USER\\ControlPanel\\Backlight]\r\n"
                                              "\"BrightNess\"=dword:0000000a\r\n"
                                              "\"ACBrightNess\" = dword:FFFFFFFF\r\n"
                                              "@=\"default \\\"quoted\\\" C:\\\\path\"\r\n"
                                              "\"Blob\"=hex:01,02,ff\r\n"
                                              "\"Long\"=hex(2):41,00,\\\r\n"
                                              "  42,00,00,00\r\n"
                                              "\"Empty\"=\"\"\r\n"
                                              "\r\n"
                                              "[HKEY_LOCAL_MACHINE\\Other]\r\n"
                                              "\"x\"=dword:1\r\n";
    kernel::RegistryTree tree = kernel::ParseRegistryText(Bytes(text));
    EXPECT_EQ(Dword(tree, kBacklight, u"BrightNess"), 10u);
    EXPECT_EQ(Dword(tree, kBacklight, u"ACBrightNess"), 0xFFFFFFFFu);
    EXPECT_EQ(Text(tree, kBacklight, u""), u"default \"quoted\" C:\\path");
    EXPECT_EQ(Text(tree, kBacklight, u"Empty"), u"");
    const kernel::RegistryValue* blob = tree.Find(kBacklight)->Find(u"Blob");
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->type, REG_BINARY);
    EXPECT_EQ(blob->data, (std::vector<BYTE>{1, 2, 0xFF}));
    const kernel::RegistryValue* expand = tree.Find(kBacklight)->Find(u"Long");
    ASSERT_TRUE(expand);
    EXPECT_EQ(expand->type, REG_EXPAND_SZ);
    // The list is joined across the backslash and the indent of the next line: 41,00 and then
    // 42,00,00,00 make six bytes, "AB" with its terminator.
    EXPECT_EQ(expand->data, (std::vector<BYTE>{0x41, 0, 0x42, 0, 0, 0}));
    EXPECT_EQ(Dword(tree, u"HKEY_LOCAL_MACHINE\\Other", u"x"), 1u);

    // Keys and names ignore letter case; the parents of a key exist.
    EXPECT_EQ(Dword(tree, u"hkey_current_user\\CONTROLPANEL\\backlight", u"brightness"), 10u);
    ASSERT_TRUE(tree.Find(u"HKEY_CURRENT_USER\\ControlPanel"));
    // The text has no section for ControlPanel. The key exists only because Backlight lies below
    // it, hence without values.
    EXPECT_TRUE(tree.Find(u"HKEY_CURRENT_USER\\ControlPanel")->values.empty());
    EXPECT_FALSE(tree.Find(u"HKEY_CURRENT_USER\\ControlPanel\\Backlight\\More"));
}

TEST(RegistryParse, EncodingsAndLineEnds)
{
    // The euro sign lies outside Latin-1 and the accented letters outside ASCII, so a wrong guess
    // at the encoding changes the name or the text. The leading line end closes the header that is
    // put before it.
    const std::u16string body = u"\r\n[HKEY_CURRENT_USER\\K\u00e9y]\r\n\"N\u00e4me\"=\"\u00fcber \u20ac\"\r\n";
    const std::u16string header = U16(kHeader);
    auto utf8 = [](const std::u16string& text) { return Bytes(testsupport::U8(text)); };
    // Swaps each CR LF pair for the given line end and steps over the LF, so the pair counts once.
    // A CR or LF on its own is copied as it is.
    auto replaceEnds = [](std::u16string text, const std::u16string& with) {
        std::u16string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                out += with;
                ++i;
            } else {
                out += text[i];
            }
        }
        return out;
    };
    std::vector<std::uint8_t> withBom = {0xEF, 0xBB, 0xBF};
    std::vector<std::uint8_t> utf8Bom = utf8(header + body);
    withBom.insert(withBom.end(), utf8Bom.begin(), utf8Bom.end());
    std::vector<std::uint8_t> oddByte = testsupport::Utf16Bytes(header + body);
    // One byte too many for 16-bit units. It must not cost the values that come before it.
    oddByte.push_back(0x41);
    // The bytes e9, e4 and fc are single Latin-1 letters and no valid UTF-8 where they stand,
    // while e2 82 ac is the UTF-8 form of the euro sign, so one decoding for the whole file would
    // not do. The literal is split after \xfc because the b and e of "ber" are hex digits and
    // would join the escape.
    std::vector<std::uint8_t> latin1 = Bytes("REGEDIT4\n[HKEY_CURRENT_USER\\K\xe9y]\n\"N\xe4me\"=\"\xfc"
                                             "ber \xe2\x82\xac\"\n");

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // clang-format off
    } cases[] = {
        {"UTF-16LE with its mark, CR LF", testsupport::Utf16Bytes(header + body)},
        {"UTF-16LE without a mark", testsupport::Utf16Bytes(header + body, false)},
        {"UTF-16LE with an odd last byte", oddByte},
        {"UTF-8, LF", utf8(replaceEnds(header + body, u"\n"))},
        {"UTF-8 with its mark, CR alone", [&] {std::vector<std::uint8_t> b = {0xEF, 0xBB, 0xBF}; auto rest = utf8(replaceEnds(header + body, u"\r")); b.insert(b.end(), rest.begin(), rest.end()); return b;}()},
        {"REGEDIT4 in Latin-1 with UTF-8 mixed in", latin1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kernel::RegistryTree tree = kernel::ParseRegistryText(c.bytes);
        // The file spells the key and name with small é and ä and the lookup with capitals, so
        // ignoring case must reach beyond ASCII. All encodings must yield the same text.
        EXPECT_EQ(Text(tree, u"HKEY_CURRENT_USER\\K\u00c9Y", u"N\u00c4ME"), u"\u00fcber \u20ac");
    }
}

TEST(RegistryParse, DamagedFilesReadAsFarAsSound)
{
    // In the case cut by a section, the damaged line is followed by K's own section again, so that
    // "after" still belongs to K. The garbage case gives its length because the bytes hold a NUL,
    // where a string built from the bare literal would end.
    struct Case {
        const char* what;
        std::string lines;      // after the header and [HKEY_CURRENT_USER\K] with "good"=dword:1
        const char16_t* absent; // a value that must not be there (null: none)
        // clang-format off
    } cases[] = {
        {"truncated dword", "\"a\"=dwo", u"a"},
        {"dword without digits", "\"a\"=dword:", u"a"},
        {"bad hex digit", "\"a\"=dword:12g4", u"a"},
        {"nine hex digits", "\"a\"=dword:123456789", u"a"},
        {"unterminated string", "\"a\"=\"abc", u"a"},
        {"text after the string", "\"a\"=\"abc\" x", u"a"},
        {"unterminated name", "\"a=dword:1", u"a"},
        {"no equals sign", "\"a\" dword:1", u"a"},
        {"bad hex byte", "\"a\"=hex:01,2,03", u"a"},
        {"bad hex type", "\"a\"=hex(zz):01", u"a"},
        {"hex list cut by a section", "\"a\"=hex:01,\\\n[HKEY_CURRENT_USER\\K]", u"a"},
        {"hex list cut by the end", "\"a\"=hex:01,\\", u"a"},
        {"garbage bytes", std::string("\x01\xff\xfe\x00\x80zz=", 9), nullptr},
        {"bare word", "nonsense", nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The damage sits between sound lines: "good" shows that earlier values survive, "after"
        // that reading resumes on the very next line, and "last" that the next section is still
        // recognised. In the case cut by the end, "after" follows the trailing backslash and must
        // not be taken for more hex bytes.
        std::string text = std::string(kHeader) + "\n[HKEY_CURRENT_USER\\K]\n\"good\"=dword:1\n" + c.lines +
                           "\n\"after\"=dword:2\n[HKEY_CURRENT_USER\\L]\n\"last\"=dword:3\n";
        kernel::RegistryTree tree = kernel::ParseRegistryText(Bytes(text));
        EXPECT_EQ(Dword(tree, u"HKEY_CURRENT_USER\\K", u"good"), 1u);
        EXPECT_EQ(Dword(tree, u"HKEY_CURRENT_USER\\K", u"after"), 2u);
        EXPECT_EQ(Dword(tree, u"HKEY_CURRENT_USER\\L", u"last"), 3u);
        if (c.absent) {
            const kernel::RegistryKey* key = tree.Find(u"HKEY_CURRENT_USER\\K");
            // Looks for the value itself and not through Dword, which would also come back empty
            // if the damaged line had been stored with another type.
            EXPECT_FALSE(key && key->Find(c.absent));
        }
    }
}

TEST(RegistryParse, DamagedSectionsOwnNoValues)
{
    // Values under a damaged section line must not land in the key before it.
    const char* sections[] = {"[HKEY_CURRENT_USER\\Broken", "[]", "[HKEY_CURRENT_USER\\\\Twice]",
                              "[HKEY_CURRENT_USER\\Trailing\\]", "[\\Leading]"};
    // The lines are, in turn, an unclosed bracket, an empty path, an empty part in the middle, one
    // at the end and one at the start.
    for (const char* section : sections) {
        SCOPED_TRACE(section);
        std::string text = std::string(kHeader) + "\n[HKEY_CURRENT_USER\\K]\n\"good\"=dword:1\n" + section +
                           "\n\"stray\"=dword:2\n[HKEY_CURRENT_USER\\L]\n\"last\"=dword:3\n";
        kernel::RegistryTree tree = kernel::ParseRegistryText(Bytes(text));
        EXPECT_EQ(Dword(tree, u"HKEY_CURRENT_USER\\K", u"good"), 1u);
        // Tests whether there is a value at all, not its number. Values count again from the next
        // sound section, L.
        EXPECT_FALSE(Dword(tree, u"HKEY_CURRENT_USER\\K", u"stray"));
        EXPECT_EQ(Dword(tree, u"HKEY_CURRENT_USER\\L", u"last"), 3u);
    }
}

TEST(RegistryParse, HeaderRemovalsAndLaterValues)
{
    // Without a known header on the first line nothing is read, even if the sections below it are
    // sound.
    EXPECT_TRUE(kernel::ParseRegistryText(Bytes("[HKEY_CURRENT_USER\\K]\n\"a\"=dword:1\n")).keys.empty());
    EXPECT_TRUE(kernel::ParseRegistryText(Bytes("REGEDIT5\n[HKEY_CURRENT_USER\\K]\n")).keys.empty());
    // The form with pointer and length takes null with length 0 as an empty file.
    EXPECT_TRUE(kernel::ParseRegistryText(nullptr, 0).keys.empty());

    // The removal is written with a small k and must take K and K\Sub but not K2 or "K Space",
    // which merely begin with the same letter. Space and 2 both sort before the backslash, so in
    // plain character order these two stand between K and its subkey; a removal that stops at the
    // first stranger, or matches a bare prefix, fails here.
    std::string text = std::string(kHeader) +
                       "\n[HKEY_CURRENT_USER\\K]\n\"a\"=dword:1\n\"b\"=dword:2\n\"A\"=dword:5\n\"b\"=-\n"
                       "[HKEY_CURRENT_USER\\K\\Sub]\n[HKEY_CURRENT_USER\\K2]\n[HKEY_CURRENT_USER\\K Space]\n"
                       "[-HKEY_CURRENT_USER\\k]\n";
    kernel::RegistryTree tree = kernel::ParseRegistryText(Bytes(text));
    EXPECT_FALSE(tree.Find(u"HKEY_CURRENT_USER\\K"));
    EXPECT_FALSE(tree.Find(u"HKEY_CURRENT_USER\\K\\Sub"));
    EXPECT_TRUE(tree.Find(u"HKEY_CURRENT_USER\\K2"));
    EXPECT_TRUE(tree.Find(u"HKEY_CURRENT_USER\\K Space"));

    // The same edits of values without the removal of the key, so that their outcome can be seen:
    // "A" overwrites "a" with 5 and "b" goes, which leaves one value.
    text = std::string(kHeader) + "\n[HKEY_CURRENT_USER\\K]\n\"a\"=dword:1\n\"A\"=dword:5\n\"b\"=dword:2\n\"b\"=-\n";
    tree = kernel::ParseRegistryText(Bytes(text));
    EXPECT_EQ(Dword(tree, u"HKEY_CURRENT_USER\\K", u"a"), 5u);
    EXPECT_EQ(tree.Find(u"HKEY_CURRENT_USER\\K")->values.size(), 1u);
}

// A key of 40,000 values reads in time linear in the file (a search of the key per value took
// 19 s); removed values go and a value set again after its removal comes last, in any letter case.
TEST(RegistryParse, ManyValuesInOneKeyReadInLinearTime)
{
    // Names run from v0 to v39999. Removing the even ones leaves 20000, and the later edits do not
    // change that count: v1 is rewritten in place, v3 is removed and added again. The order is
    // then v1, v5, v7 and so on up to v39999, with V3 at the end.
    constexpr int kValues = 40000;
    std::string text = std::string(kHeader) + "\n[HKEY_CURRENT_USER\\Many]\n";
    for (int i = 0; i < kValues; ++i)
        text += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    // Every other value removed, one rewritten in another case, one removed and set again.
    for (int i = 0; i < kValues; i += 2)
        text += "\"V" + std::to_string(i) + "\"=-\n";
    text += "\"V1\"=dword:7\n\"v3\"=-\n\"V3\"=dword:9\n";
    EXPECT_TRUE(testsupport::FinishesWithin(std::chrono::seconds(10), [&] {
        const kernel::RegistryTree tree = kernel::ParseRegistryText(Bytes(text));
        const kernel::RegistryKey* key = tree.Find(u"HKEY_CURRENT_USER\\Many");
        // The count is checked first because the lines below index the values and take the last
        // one.
        if (!key || key->values.size() != kValues / 2)
            return false;
        // The rewritten value keeps its place and first spelling; the one set again is last.
        return key->values[0].name == u"v1" && Dword(tree, u"HKEY_CURRENT_USER\\Many", u"v1") == 7u &&
               key->values.back().name == u"V3" && Dword(tree, u"HKEY_CURRENT_USER\\Many", u"v3") == 9u &&
               key->values[1].name == u"v5" && !key->Find(u"v0") && !key->Find(u"v39998");
    }));
}

TEST(RegistryParse, Fixtures)
{
    // The fixtures are whole files from the test inputs, so the expected numbers must be kept in
    // step with them.
    kernel::RegistryTree tree =
        kernel::ParseRegistryText(testsupport::ReadBytes(testsupport::InputPath("kernel/backlight-utf16.reg")));
    EXPECT_EQ(Dword(tree, kBacklight, u"BacklightLuminanceLevel"), 7u);
    EXPECT_EQ(Dword(tree, kBacklight, u"ACBacklightLuminanceLevel"), 15u);
    EXPECT_EQ(Dword(tree, kBacklight, u"MAXBrightnessScale"), 16u);
    EXPECT_EQ(Text(tree, u"HKEY_CURRENT_USER\\ControlPanel\\Owner", u"Name"), u"Pocket PC User");

    tree = kernel::ParseRegistryText(testsupport::ReadBytes(testsupport::InputPath("malformed/kernel/damaged.reg")));
    EXPECT_EQ(Dword(tree, kBacklight, u"BrightNess"), 4u);
    EXPECT_EQ(Dword(tree, kBacklight, u"ACBrightNess"), 12u);
    EXPECT_FALSE(Dword(tree, kBacklight, u"MAXBrightness"));
}

// The calls, over a registry file in a scratch folder.
class RegistryTest : public ::testing::Test {
protected:
    // Only the path is set here; the file does not exist until Write makes it, and a test that
    // never calls Write sees an empty registry.
    void SetUp() override
    {
        kernel::Device().Reset();
        setenv("GARBWISE_REGISTRY", (dir / "registry.reg").c_str(), 1);
    }
    // Clears the simulated backlight and the path so that neither reaches a later test in the same
    // process.
    void TearDown() override
    {
        unsetenv("GARBWISE_REGISTRY");
        kernel::Device().Reset();
    }
    // Replaces the whole file and supplies the header with its line end. The stream is a
    // temporary, closed at the end of the statement, so the content is in the file when Write
    // returns.
    void Write(const std::string& lines)
    {
        std::ofstream(dir / "registry.reg", std::ios::binary | std::ios::trunc) << kHeader << "\r\n" << lines;
    }
    // Goes through a fresh open each time, which is when a changed file is noticed. The key is
    // closed before the result is judged, so a failed query leaves no handle open. Values longer
    // than 4 bytes come back empty, just like a missing key or name.
    static std::optional<DWORD> Query(const char16_t* subKey, const char16_t* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return std::nullopt;
        DWORD data = 0, size = sizeof data, type = 0;
        LONG result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        if (result != ERROR_SUCCESS)
            return std::nullopt;
        return data;
    }
    // A member of the fixture, which the test framework builds anew for each test, so no registry
    // file carries over.
    ScratchDir dir;
};

TEST_F(RegistryTest, OpenQueryClose)
{
    Write("[HKEY_CURRENT_USER\\ControlPanel\\Backlight]\r\n\"BrightNess\"=dword:0000000a\r\n"
          "\"Name\"=\"Tahoma\"\r\n@=dword:3\r\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"controlpanel\\BACKLIGHT", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);

    DWORD type = 0, data = 0, size = sizeof data;
    EXPECT_EQ(RegQueryValueExW(key, u"brightness", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data, 10u);
    EXPECT_EQ(size, 4u);

    // A text of 7 units is 14 bytes: too long for 4, and the size says what it needs.
    size = sizeof data;
    // A pattern that no value in the file has, to show below that a buffer that is too small is
    // left untouched.
    data = 0x55555555;
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 14u);
    EXPECT_EQ(data, 0x55555555u);
    // With no buffer the call succeeds and reports only the size.
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 14u);
    // Six letters and the terminator make 7 units, 14 bytes. The size still holds 14 from the call
    // before, which is exactly this buffer.
    WCHAR text[7];
    EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"Tahoma");

    // No name, or an empty one, is the default value.
    size = sizeof data;
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size), ERROR_SUCCESS);
    EXPECT_EQ(data, 3u);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size),
              ERROR_FILE_NOT_FOUND);
    // The reserved argument must be null; a pointer to a zero is refused as well.
    DWORD reserved = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"BrightNess", &reserved, &type, reinterpret_cast<BYTE*>(&data), &size),
              ERROR_INVALID_PARAMETER);

    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle is recognised as such in a second close and in a query, and reported as an
    // error.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(key, u"BrightNess", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size),
              ERROR_INVALID_HANDLE);
    // The address of a local variable, which no open ever handed out. It must be refused as a
    // parent key and in a close.
    HKEY bogus = reinterpret_cast<HKEY>(&data);
    EXPECT_EQ(RegOpenKeyExW(bogus, u"x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);

    // Parents open; a key below an open key opens from it; missing keys do not.
    HKEY parent = nullptr, child = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel", 0, KEY_READ, &parent), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(parent, u"Backlight", 0, KEY_READ, &child), ERROR_SUCCESS);
    RegCloseKey(child);
    RegCloseKey(parent);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // A failed open sets the result to null, so the caller is not left with the handle closed
    // earlier.
    EXPECT_EQ(key, nullptr);
    // A leading backslash makes the path itself bad, which is a different error from a key that is
    // not there.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
}

TEST_F(RegistryTest, MissingFileIsAnEmptyRegistry)
{
    EXPECT_FALSE(Query(u"ControlPanel\\Backlight", u"BrightNess"));
    HKEY key = nullptr;
    // The root opens even when there is no file; a null path means the root itself.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // A FIFO in the file's place is not read (and does not block).
    ASSERT_EQ(mkfifo((dir / "registry.reg").c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
    // would hang the test.
    EXPECT_FALSE(Query(u"ControlPanel\\Backlight", u"BrightNess"));
}

TEST_F(RegistryTest, EditsShowAtTheNextOpen)
{
    Write("[HKEY_CURRENT_USER\\ControlPanel\\Backlight]\r\n\"BrightNess\"=dword:1\r\n");
    EXPECT_EQ(Query(u"ControlPanel\\Backlight", u"BrightNess"), 1u);
    // Same size, new content: the modification time tells.
    struct stat before {};
    // Taken before the rewrite, as the new time is counted from the old one.
    stat((dir / "registry.reg").c_str(), &before);
    Write("[HKEY_CURRENT_USER\\ControlPanel\\Backlight]\r\n\"BrightNess\"=dword:2\r\n");
    // Two writes in quick succession can get the same time stamp. Setting the time to exactly one
    // second after the first, and only once the second write is done, makes the difference
    // certain.
    timespec times[2] = {before.st_atim, before.st_mtim};
    times[1].tv_sec += 1;
    utimensat(AT_FDCWD, (dir / "registry.reg").c_str(), times, 0);
    EXPECT_EQ(Query(u"ControlPanel\\Backlight", u"BrightNess"), 2u);
    fs::remove(dir / "registry.reg");
    EXPECT_FALSE(Query(u"ControlPanel\\Backlight", u"BrightNess"));
}

TEST_F(RegistryTest, SimulatedBacklightStandsInForTheFile)
{
    Write("[HKEY_CURRENT_USER\\ControlPanel\\Backlight]\r\n\"BrightNess\"=dword:1\r\n\"Other\"=dword:9\r\n"
          "[HKEY_CURRENT_USER\\ControlPanel\\Owner]\r\n\"x\"=dword:4\r\n");
    kernel::SimulatedDevice& device = kernel::Device();
    // Setting a single value is enough to turn the whole Backlight key over to the simulation.
    device.SetBacklightValue(u"ACBrightNess", 17);
    EXPECT_EQ(Query(u"ControlPanel\\Backlight", u"ACBrightNess"), 17u);
    EXPECT_FALSE(Query(u"ControlPanel\\Backlight", u"Other")); // the whole key is simulated
    EXPECT_EQ(Query(u"ControlPanel\\Owner", u"x"), 4u);        // the rest is the file's
    // The empty name sets the default value, which Query then reads with a null name.
    device.SetBacklightValue(u"", 5);
    EXPECT_EQ(Query(u"ControlPanel\\Backlight", nullptr), 5u);

    // Absent hides the key although the file still has a Backlight section.
    device.SetBacklightMode(kernel::BacklightMode::Absent);
    EXPECT_FALSE(Query(u"ControlPanel\\Backlight", nullptr));
    HKEY key = nullptr;
    // Opened directly because Query gives the same empty result for a missing key and a missing
    // value.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Backlight", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    // An empty registry still has the parents of a simulated key.
    fs::remove(dir / "registry.reg");
    device.SetBacklightValue(u"BrightNess", 3);
    // The file is gone, so ControlPanel can only come from the simulated key below it.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Back to the file, which no longer exists, so the simulated 3 must not show through.
    device.SetBacklightMode(kernel::BacklightMode::Host);
    EXPECT_FALSE(Query(u"ControlPanel\\Backlight", u"BrightNess"));
}

// A registry file is read as far as its first 16 MiB: a key that ends at that mark is read, one
// that starts after it is not, and the keys before it stay readable.
TEST_F(RegistryTest, AFileOverItsCapIsReadAsFarAsTheCap)
{
    constexpr std::size_t kCap = 16u * 1024u * 1024u;
    const std::string first = "[HKEY_CURRENT_USER\\First]\r\n\"v\"=dword:00000001\r\n";
    // Has no line end after it, so that the final digit is the last byte of the file.
    const std::string last = "[HKEY_CURRENT_USER\\Last]\r\n\"v\"=dword:00000002"; // its last byte at the cap
    const std::string head = std::string(kHeader) + "\r\n" + first;
    for (const bool over : {false, true}) {
        SCOPED_TRACE(over ? "the last key after the cap" : "the last key ending at the cap");
        // Comment lines fill the file up to where the last key starts.
        const std::size_t lastAt = over ? kCap : kCap - last.size();
        std::string fill;
        // Each filler line is 80 bytes: the semicolon, 77 letters and CR LF. The loop stops with
        // 80 or fewer bytes to go.
        while (head.size() + fill.size() + 80 < lastAt)
            fill += ";" + std::string(77, 'x') + "\r\n";
        // The last comment takes up what remains, less 3 bytes for its semicolon and CR LF. The
        // subtraction is unsigned, so at least 3 bytes must remain: with these texts it is 47 when
        // the key ends at the cap and 11 when it starts there. Changing the length of the header
        // or the keys shifts both numbers.
        fill += ";" + std::string(lastAt - head.size() - fill.size() - 3, 'y') + "\r\n";
        const std::string file = head + fill + last;
        // Guards the sums above: the file is exactly the cap in the first round and 44 bytes
        // longer in the second.
        ASSERT_EQ(file.size(), lastAt + last.size());
        std::ofstream(dir / "registry.reg", std::ios::binary | std::ios::trunc) << file;
        kernel::Device().Reset();
        EXPECT_EQ(Query(u"First", u"v"), std::optional<DWORD>(1));
        EXPECT_EQ(Query(u"Last", u"v"), over ? std::nullopt : std::optional<DWORD>(2));
    }
}

TEST(RegistryFile, WhereItLives)
{
    ScratchDir dir;
    // Copies the value, since the pointer from getenv may not survive a later setenv. An unset
    // variable gives an empty optional, which differs from one set to an empty string.
    auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    std::optional<std::string> registry = keep("GARBWISE_REGISTRY"), config = keep("XDG_CONFIG_HOME"),
                               home = keep("HOME");

    // The sources are added from the weakest to the strongest, each while the weaker ones stay
    // set, so every step shows that the new one wins.
    setenv("HOME", dir.path().c_str(), 1);
    unsetenv("GARBWISE_REGISTRY");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(kernel::RegistryFilePath(), (dir / ".config/garbwise/registry.reg").string());
    // A relative folder is passed over and the path under HOME holds.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(kernel::RegistryFilePath(), (dir / ".config/garbwise/registry.reg").string());
    setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(kernel::RegistryFilePath(), "/xdg/garbwise/registry.reg");
    // Names the file itself, so no folder or file name is added to it.
    setenv("GARBWISE_REGISTRY", "/chosen.reg", 1);
    EXPECT_EQ(kernel::RegistryFilePath(), "/chosen.reg");

    auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    // The environment belongs to the whole process, so later tests would see the changes. The
    // checks above are EXPECTs, which carry on after a failure; an ASSERT there would return
    // before these lines.
    restore("GARBWISE_REGISTRY", registry);
    restore("XDG_CONFIG_HOME", config);
    restore("HOME", home);
}

} // namespace
