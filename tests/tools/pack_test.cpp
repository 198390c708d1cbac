// Skin packs: written by garbwise-render --pack, read back and unpacked byte for byte, hostile
// packs refused before anything is written, and garbwise-check taking a pack as a folder.
#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "skin_tools/pack.h"
#include "support/test_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

const std::string kRender = GARBWISE_RENDER_PROGRAM;
const std::string kCheck = GARBWISE_CHECK_PROGRAM;

// One entry for WriteZip. With `link` set the entry is marked as a symbolic link and `bytes` holds
// its target path, which is how a zip stores links.
struct Member {
    std::string name;
    std::string bytes;
    bool link = false;
};

// A .zip written by libzip as another program would write it, hostile names and all.
void WriteZip(const fs::path& path, const std::vector<Member>& members)
{
    int status = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &status);
    // A failed ASSERT returns from this helper only, so the calling test goes on; the macro also
    // needs the helper to return void.
    ASSERT_NE(archive, nullptr);
    for (const Member& m : members) {
        // The final 0 leaves the buffer with its owner. libzip reads it only in zip_close, so
        // `members` must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << m.name;
        // The Unix mode sits in the upper 16 bits of the external attributes: S_IFLNK | 0777 is
        // 0xA1FF, which becomes 0xA1FF0000.
        if (m.link)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// Lists paths relative to `folder`, so two trees in different places compare equal with ==. The
// sort is needed because directory iteration has no fixed order. Folders are left out, so an empty
// one makes no difference.
std::vector<fs::path> FilesUnder(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), folder));
    std::sort(files.begin(), files.end());
    return files;
}

TEST(SkinPack, RoundTripKeepsEverySkinAndPictureByteForByte)
{
    ScratchDir scratch;
    const fs::path skins = fs::path(GARBWISE_DATA_DIR) / "skins";
    const fs::path zip = scratch / "pack.zip";
    const toolstest::RunResult r = toolstest::Run(kRender, {"--pack", skins.string(), zip.string()}, scratch.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const tools::PackContents pack = tools::ReadPack(zip.string());
    ASSERT_EQ(pack.error, "");
    const fs::path out = scratch / "unpacked";
    std::vector<std::string> written;
    // The target folder does not exist yet, so nothing can be in the way and no callback for
    // replacing files is passed.
    ASSERT_EQ(tools::UnpackPack(pack, out.string(), nullptr, &written), "");
    // Every file of the bundled skins folder is a skin or a picture one of them names.
    EXPECT_EQ(FilesUnder(out), FilesUnder(skins));
    for (const fs::path& file : FilesUnder(skins))
        EXPECT_EQ(testsupport::ReadBytes(out / file), testsupport::ReadBytes(skins / file)) << file;

    // Unpacking again over the same files asks nothing; other bytes are replaced only on yes.
    std::vector<std::string> asked;
    written.clear();
    // Only this file now differs from the pack, so it is the one path the callback may be asked
    // about.
    testsupport::WriteBytes(out / "aqua.skin.ini", {'x'});
    ASSERT_EQ(tools::UnpackPack(
                  pack, out.string(),
                  [&](const std::string& path) {
                      asked.push_back(path);
                      return false;
                  },
                  &written),
              "");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(fs::path(asked[0]).filename(), "aqua.skin.ini");
    // The callback said no, so the single byte stays. A declined file is no error either:
    // UnpackPack still returned an empty string.
    EXPECT_EQ(testsupport::ReadBytes(out / "aqua.skin.ini"), std::vector<std::uint8_t>{'x'});
}

TEST(SkinPack, HostilePacksAreRefusedAndNothingIsWritten)
{
    ScratchDir scratch;
    const std::string skin = toolstest::Slurp(fs::path(GARBWISE_DATA_DIR) / "skins" / "aqua.skin.ini");
    std::vector<Member> many;
    // The bound is inclusive, giving 1001 entries, one more than the limit the expected message
    // names.
    for (int i = 0; i <= 1000; ++i)
        many.push_back({"skin" + std::to_string(i) + ".skin.ini", "x"});
    // Each case expects a fragment of the error. "deep" steps into a/ and then climbs twice,
    // ending one level above the target. In "huge" both entries, 40 MB and 30 MB, are under 64 MB
    // alone; only their sum of 70 MB is over.
    const struct {
        const char* name;
        std::vector<Member> members;
        const char* reason;
    } cases[] = {
        {"leaves", {{"good.skin.ini", skin}, {"../evil.skin.ini", skin}}, "would leave the folder"},
        {"deep", {{"a/../../evil.png", "x"}}, "would leave the folder"},
        {"absolute", {{"/tmp/evil.skin.ini", skin}}, "absolute path"},
        {"backslash", {{"..\\evil.skin.ini", skin}}, "backslash"},
        {"link", {{"good.skin.ini", skin}, {"icon.png", "/etc/passwd", true}}, "a link"},
        {"many", many, "more than 1000 entries"},
        {"huge", {{"a.png", std::string(40u << 20, '\0')}, {"b.png", std::string(30u << 20, '\0')}}, "64 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path zip = scratch / (std::string(c.name) + ".zip");
        WriteZip(zip, c.members);
        const tools::PackContents pack = tools::ReadPack(zip.string());
        EXPECT_NE(pack.error.find(c.reason), std::string::npos) << pack.error;
        EXPECT_NE(pack.error.find(zip.string()), std::string::npos) << pack.error;
        // The pack is refused as a whole: "leaves" and "link" start with a good skin, and even
        // that one is not handed out.
        EXPECT_TRUE(pack.entries.empty());
        const fs::path out = scratch / (std::string(c.name) + "-out");
        // The folder is made beforehand because fs::is_empty throws for a path that does not
        // exist.
        fs::create_directory(out);
        std::vector<std::string> written;
        EXPECT_NE(tools::UnpackPack(pack, out.string(), nullptr, &written), "");
        EXPECT_TRUE(fs::is_empty(out));
        // This is where "../evil.skin.ini" would land when unpacked into a folder directly under
        // scratch.
        EXPECT_FALSE(fs::exists(scratch / "evil.skin.ini"));
    }

    // A damaged pack: a good one cut short, and one with a byte of its data changed.
    const fs::path good = scratch / "good.zip";
    WriteZip(good, {{"a.skin.ini", skin}});
    std::vector<std::uint8_t> bytes = testsupport::ReadBytes(good);
    // A zip's directory and end record stand at the end of the file, so the first 100 bytes hold
    // neither in full.
    testsupport::WriteBytes(scratch / "cut.zip", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
    // The local header takes 30 bytes and the name a.skin.ini 10, so with no extra field the data
    // starts at byte 40 and byte 60 is inside it. The XOR flips all eight bits, so the byte
    // changes whatever its value was.
    bytes[60] ^= 0xFF;
    testsupport::WriteBytes(scratch / "flipped.zip", bytes);
    for (const char* name : {"cut.zip", "flipped.zip"}) {
        const tools::PackContents pack = tools::ReadPack((scratch / name).string());
        EXPECT_NE(pack.error, "") << name;
        EXPECT_TRUE(pack.entries.empty()) << name;
    }
    EXPECT_NE(tools::ReadPack((scratch / "none.zip").string()).error.find("none.zip"), std::string::npos);
}

TEST(SkinPack, TheCheckerTakesAPackAsAFolder)
{
    ScratchDir scratch;
    const std::string skin = toolstest::Slurp(fs::path(GARBWISE_DATA_DIR) / "skins" / "classic.skin.ini");
    const fs::path mixed = scratch / "mixed.zip";
    WriteZip(mixed, {{"sub/notes.skin.ini", "these are notes, not a skin\n"},
                     {"readme.txt", "hello"},
                     {"more.skin.ini", "neither is this\n"}});
    toolstest::RunResult r = toolstest::Run(kCheck, {mixed.string()}, scratch.path());
    EXPECT_EQ(r.status, 1) << r.err;
    // Every skin of the pack is checked, each finding naming its entry.
    EXPECT_EQ(r.out.rfind(mixed.string() + ":sub/notes.skin.ini:", 0), 0u) << r.out;
    // The leading newline ties the match to the start of a line, as rfind at position 0 ties the
    // one before to the start of the output. The first finding is for sub/notes.skin.ini, the
    // entry added first, though "more" sorts before it.
    EXPECT_NE(r.out.find("\n" + mixed.string() + ":more.skin.ini:"), std::string::npos) << r.out;

    // libzip writes no file for an empty archive: this one is the end record alone, as zip -d
    // leaves it.
    const fs::path empty = scratch / "empty.zip";
    std::vector<std::uint8_t> end = {'P', 'K', 5, 6};
    // An end record is 22 bytes without a comment: the four signature bytes, then zeros for the
    // entry counts, directory size and offset, and comment length.
    end.resize(22, 0);
    testsupport::WriteBytes(empty, end);
    r = toolstest::Run(kCheck, {empty.string()}, scratch.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("holds no skin"), std::string::npos) << r.out;

    const fs::path leaving = scratch / "leaving.zip";
    WriteZip(leaving, {{"../x.skin.ini", skin}});
    r = toolstest::Run(kCheck, {leaving.string()}, scratch.path());
    // A pack that is refused exits with 2, unlike the 1 above for a pack that was read and gave
    // findings.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("would leave the folder"), std::string::npos) << r.err;

    // The bundled skins, packed, are as clean as they are in their folder.
    const fs::path bundled = scratch / "bundled.zip";
    ASSERT_EQ(toolstest::Run(kRender, {"--pack", (fs::path(GARBWISE_DATA_DIR) / "skins").string(), bundled.string()},
                             scratch.path())
                  .status,
              0);
    r = toolstest::Run(kCheck, {bundled.string()}, scratch.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

} // namespace
