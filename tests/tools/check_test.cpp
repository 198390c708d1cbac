// garbwise-check run as a user runs it: every finding of a table of small variants of one clean
// skin, exit codes, errors, and --rewrite against the editor's own save.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using testsupport::InputPath;
using testsupport::ScratchDir;

namespace {

// The tests start the real program, so they judge it by its exit status, its two output streams
// and the files it leaves.
const std::string kCheck = GARBWISE_CHECK_PROGRAM;

// The clean skin as lines (UTF-8 fixture; written out as the editor's UTF-16 for each case).
std::vector<std::string> CleanLines() { return toolstest::Lines(toolstest::Slurp(InputPath("tools/clean.skin.txt"))); }

// One change to the clean skin: in section [section], the line `from` becomes `to` (several
// lines when it holds '\n', none when empty); `from` may be the header itself; `from` empty
// appends `to` to the section; `from` "*" removes the whole section.
struct Edit {
    // Given without brackets and matched exactly, letter case included. It must name a section
    // that is there.
    std::string section;
    // Compared with whole lines; when a line occurs twice in the section, the first one is taken.
    std::string from;
    std::string to;
};

// How the lines become bytes in Encode. The UTF-16 forms carry a byte order mark, the UTF-8 form
// none.
enum class Form { Utf16, Utf16NoFinalBreak, Utf8, Utf16BigEndian };

// Works on its own copy of the lines and makes the edits one after another, so a later edit sees
// what an earlier one did. An edit that finds no section or line fails the test: otherwise the
// case would run on the unchanged skin, and a slip in the table could go unnoticed.
std::vector<std::string> Apply(std::vector<std::string> lines, const std::vector<Edit>& edits)
{
    for (const Edit& edit : edits) {
        auto header = std::find(lines.begin(), lines.end(), "[" + edit.section + "]");
        // Must come before the search below, which starts one past the header and would step
        // beyond the end if there were none.
        if (edit.section.empty() || header == lines.end()) {
            ADD_FAILURE() << "no section " << edit.section << " in the clean skin";
            continue;
        }
        // The section runs up to the next line that starts with a bracket, or to the end of the
        // file. Blank lines before the next header belong to it, so appended lines come after
        // them.
        auto end =
            std::find_if(header + 1, lines.end(), [](const std::string& l) { return !l.empty() && l[0] == '['; });
        if (edit.from == "*") {
            lines.erase(header, end);
            continue;
        }
        // Three places to work at: the end of the section for an empty `from`, the header line
        // itself, or the first equal line below it. "[card]" in section card thus replaces the
        // header, while an empty `from` in brightness adds "[Extra]" and "foo=bar" behind the
        // section's last line.
        auto at = edit.from.empty() ? end : edit.from == *header ? header : std::find(header + 1, end, edit.from);
        // The search also gives the end when it finds nothing, so an append, which stands there on
        // purpose, has to be told apart.
        if (at == end && !edit.from.empty()) {
            ADD_FAILURE() << "no line " << edit.from << " in [" << edit.section << "]";
            continue;
        }
        // Erasing invalidates the iterator. The returned one points at the line that followed,
        // which is where the replacement has to go; an append erases nothing.
        if (!edit.from.empty())
            at = lines.erase(at);
        // An empty `to` gives no lines, so the edit only deletes. "IconPos=0,2\njust text" gives
        // two, the old line and a new one after it.
        const std::vector<std::string> added = edit.to.empty() ? std::vector<std::string>{} : toolstest::Lines(edit.to);
        lines.insert(at, added.begin(), added.end());
    }
    return lines;
}

// Builds the file's bytes from lines without line ends: the prefix first, as it stands, then each
// line with a carriage return and line feed. The whole text is put together before it is encoded,
// so the prefix gets the same encoding as the rest.
std::vector<std::uint8_t> Encode(const std::vector<std::string>& lines, const std::string& prefix, Form form)
{
    std::string text = prefix;
    for (const std::string& line : lines)
        text += line + "\r\n";
    // Takes off the two characters of the last line break, leaving the last line itself complete.
    // The text must hold at least one line.
    if (form == Form::Utf16NoFinalBreak)
        text.resize(text.size() - 2);
    // Returns before a mark is added, so the checker has to tell UTF-8 from the content alone.
    if (form == Form::Utf8)
        return std::vector<std::uint8_t>(text.begin(), text.end());
    // The mark is on by default, so the bytes begin with FF FE.
    std::vector<std::uint8_t> bytes = testsupport::Utf16Bytes(testsupport::U16(text));
    // Swapping each pair turns the mark round too: FF FE becomes FE FF, the mark of big-endian
    // text, and 41 00 becomes 00 41.
    if (form == Form::Utf16BigEndian)
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// Puts the pictures named by the clean skin and by the icon cases next to the skin. The folder
// must not hold them yet, because copy_file throws when the target exists.
void CopyIcons(const fs::path& folder)
{
    for (const char* name : {"battery.png", "notimage.png", "tall.png", "huge.png"})
        fs::copy_file(InputPath(std::string("tools/") + name), folder / name);
}

// One row of the table. Rows are filled in by position, so the order of the members matters; those
// at the end have defaults, and a row names them only when it needs them.
struct Case {
    const char* name;
    std::vector<Edit> edits;
    // The complete output, line by line and in order; an empty list means a clean skin and exit
    // status 0.
    std::vector<std::string> expected; // "F" stands for the file as named on the command line
    // Options placed before the file name, such as the one for the smaller screen.
    std::vector<std::string> args = {};
    // Text put in front of the first section, with its own line break.
    std::string prefix = "";
    Form form = Form::Utf16;
};

// Shared by the six item sections, whether one of them is missing or all are.
const char kDefaultStyle[] =
    "missing section; the editor uses a default style: bar and value text shown in empty rectangles, no icon, no label";
// Expected wherever a label is switched on but its text is absent, empty or lost in reading. An
// empty Label line therefore gives two findings: one for the line and this one for its effect.
const char kNoLabelText[] = "the label is shown but there is no Label text: nothing is drawn, yet its rectangle counts "
                            "in the item's bounds";

// What a file gives in which no section is recognised, in the order the checker prints them. The
// first literal is made a std::string because two literals or pointers cannot be joined with +.
std::vector<std::string> AllSectionsMissing()
{
    return {"F:general:: missing section; the editor keeps no name, vendor or address and uses the margin 0,0,0,0",
            "F:indicators:: missing section; the editor uses black for the shared text colours and for every palette",
            std::string("F:battery:: ") + kDefaultStyle,
            std::string("F:memory:: ") + kDefaultStyle,
            std::string("F:store:: ") + kDefaultStyle,
            std::string("F:card:: ") + kDefaultStyle,
            std::string("F:storage:: ") + kDefaultStyle,
            std::string("F:brightness:: ") + kDefaultStyle};
}

// Joins two lists in order, so that a row can put a finding of its own before a ready-made list.
std::vector<std::string> With(std::vector<std::string> first, const std::vector<std::string>& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// Rectangles are left, top, right, bottom. The text 30,10,130,26 and the bar 30,2,130,14 share x
// 30 to 130 and y 10 to 14, hence 100 x 4. The icon at 20,2 ends at 44,26, so it shares 44 - 30 =
// 14 columns with the bar and 14 - 2 = 12 rows. A value text from 30 to 59 is 29 wide, short of
// the 33 its bold font needs; ending at 63 it just fits. The component 256 keeps its low 8 bits,
// which are 0.
const std::vector<Case>& Cases()
{
    // clang-format off
    static const std::vector<Case> cases = {
        {"clean", {}, {}},
        // What the reader drops or reads otherwise.
        {"text before the first section", {}, {"F::: line 1: text before the first section is not read: \"Made by hand\""}, {}, "Made by hand\r\n"},
        {"line without =", {{"battery", "IconPos=0,2", "IconPos=0,2\njust text"}}, {"F:battery:: line 38: \"just text\" has no \"=\" and is not read"}},
        {"empty value", {{"memory", "Label=RAM", "Label="}}, {"F:memory:Label: line 59: the value is empty, so the line is not read; the editor reads it as absent", std::string("F:memory:LabelVisible: ") + kNoLabelText}},
        {"last line without a line break", {}, {"F:brightness:LabelColor: line 114: the last line has no line break and is not read; the editor reads it as absent", "F:brightness:LabelColor: the label in 255,255,255 has a contrast of 1.0:1 against the Today screen's white behind it; a text reads well from 3:1"}, {}, "", Form::Utf16NoFinalBreak},
        {"label holding [", {{"battery", "Label=Power", "Label=Po[wer]"}}, {"F:battery:Label: line 46: the label holds \"[\", which the file format cannot store; the editor drops the line and reads a section from the \"[\" on; the editor reads it as absent", "F:battery:LabelBold: missing; the editor uses 0: a regular label", "F:battery:TextBold: missing; the editor uses 0: a regular value text", std::string("F:battery:LabelVisible: ") + kNoLabelText, "F:wer:: section the editor does not read; dropped on save"}},
        {"label holding =", {{"memory", "Label=RAM", "Label=R=AM"}}, {"F:memory:Label: line 59: the label holds \"=\", which the file format cannot store; the editor reads the label as \"AM\""}},
        // Sections and keys the editor does not read, repeated ones, missing ones.
        {"unknown section", {{"brightness", "", "[Extra]\nfoo=bar"}}, {"F:Extra:: section the editor does not read; dropped on save"}},
        {"section name with spaces", {{"card", "[card]", "[ card ]"}}, {"F: card :: section the editor does not read; dropped on save; spaces and line breaks count in section names: did you mean [card]?", std::string("F:card:: ") + kDefaultStyle}},
        {"repeated section", {{"brightness", "", "[battery]\nIconPos=1,1"}}, {"F:battery:: repeated section; the editor reads only the first [battery] and drops this one on save"}},
        {"misspelled key", {{"battery", "IconFile=battery.png", "IconFle=battery.png"}}, {"F:battery:IconFle: key the editor does not read in [battery]; dropped on save; did you mean IconFile?"}},
        {"repeated key", {{"battery", "IconPos=0,2", "IconPos=0,2\nICONPOS=5,5"}}, {"F:battery:ICONPOS: repeated key; the editor reads the first IconPos and drops this one on save"}},
        {"palette key in an item section", {{"memory", "", "RedColor1=1,2,3"}}, {"F:memory:RedColor1: palette keys are read only from [indicators]; dropped on save"}},
        {"missing key", {{"battery", "TextRect=30,14,130,26", ""}}, {"F:battery:TextRect: missing; the editor uses 0,0,0,0"}},
        {"missing palette key", {{"indicators", "GreenBorder=0,96,0", ""}}, {"F:indicators:GreenBorder: missing; the editor uses black (0,0,0)"}},
        {"missing section", {{"card", "*", ""}}, {std::string("F:card:: ") + kDefaultStyle}},
        {"type other than glassrect", {{"indicators", "type=glassrect", "type=flat"}}, {"F:indicators:type: \"flat\": not read; saving writes glassrect"}},
        // Values.
        {"colour component above 255", {{"indicators", "Status=0,0,128", "Status=256,0,0"}}, {"F:indicators:Status: \"256,0,0\": the component 256 lies outside 0..255 and wraps (the editor keeps its low 8 bits); the editor reads 0,0,0"}},
        {"number with a unit", {{"battery", "IndicatorRect=30,2,130,14", "IndicatorRect=30,2,130px,14"}}, {"F:battery:IndicatorRect: \"30,2,130px,14\": \"130px\" is not a whole number; the editor reads 30,2,130,14"}},
        {"rectangle of three numbers", {{"memory", "TextRect=30,14,130,26", "TextRect=30,14,130"}}, {"F:memory:TextRect: \"30,14,130\": it has 3 numbers, not 4 (left, top, right, bottom); the editor reads 30,14,130,0", "F:memory:TextRect: the value text is shown but its rectangle 30,14,130,0 holds no pixel"}},
        {"empty field", {{"store", "LabelRect=134,2,230,26", "LabelRect=134,,230,26"}}, {"F:store:LabelRect: \"134,,230,26\": an empty field between commas is skipped, so the numbers after it move up; it has 3 numbers, not 4 (left, top, right, bottom); the editor reads 134,230,26,0", "F:store:LabelRect: the label is shown but its rectangle 134,230,26,0 holds no pixel"}},
        {"flag that is not 0 or 1", {{"battery", "TextBold=1", "TextBold=yes"}}, {"F:battery:TextBold: \"yes\": not 0 or 1; the editor reads 0: the value text is regular"}},
        {"zone threshold above 100", {{"battery", "IndicatorZones=0,10,25", "IndicatorZones=0,120,25"}}, {"F:battery:IndicatorZones: \"0,120,25\": the red threshold 120 lies outside 0..100 %; the red threshold 120 lies above the yellow one 25, so the yellow zone has no room; the editor reads 0,120,25"}},
        {"red above yellow", {{"memory", "IndicatorZones=0,10,25", "IndicatorZones=1,30,20"}}, {"F:memory:IndicatorZones: \"1,30,20\": the red threshold 30 lies above the yellow one 20, so the yellow zone has no room; the editor reads 1,30,20"}},
        {"zone mode 2", {{"store", "IndicatorZones=0,10,25", "IndicatorZones=2,10,25"}}, {"F:store:IndicatorZones: \"2,10,25\": the mode 2 is neither 0 (all zones at once) nor 1 (the zone of the value); the editor takes it as 1 and saves 1; the editor reads 1,10,25"}},
        // Icons.
        {"icon file missing", {{"battery", "IconFile=battery.png", "IconFile=nothere.png"}}, {"F:battery:IconFile: the icon file \"nothere.png\" is not found"}},
        {"icon file in another letter case", {{"battery", "IconFile=battery.png", "IconFile=Battery.PNG"}}, {"F:battery:IconFile: the icon file \"Battery.PNG\" is not found (there is \"battery.png\": the device's file system ignores letter case, this one does not)"}},
        {"icon file not a picture", {{"battery", "IconFile=battery.png", "IconFile=notimage.png"}}, {"F:battery:IconFile: the icon \"notimage.png\" is not a picture the editor can load (PNG, JPEG, GIF or BMP)"}},
        {"icon beyond the loader", {{"battery", "IconFile=battery.png", "IconFile=huge.png"}}, {"F:battery:IconFile: the icon \"huge.png\" is too large to load: 5000 x 5000 pixels, beyond the loader's 4096 x 4096 (64 MB of pixels)"}},
        {"icon larger than the screen", {{"battery", "IconFile=battery.png", "IconFile=tall.png"}}, {"F:battery:IconFile: the icon \"tall.png\" is too large: 10 x 700 pixels, more than the 480 x 640 screen can show"}},
        // Parts of an item.
        {"shown label without text", {{"memory", "Label=RAM", ""}}, {std::string("F:memory:LabelVisible: ") + kNoLabelText}},
        {"part above the origin", {{"battery", "LabelRect=134,2,230,26", "LabelRect=134,-2,230,26"}}, {"F:battery:LabelRect: the label (134,-2,230,26) lies outside the item: it reaches above the item's origin (y -2), into the item above"}},
        {"part left of the origin", {{"storage", "IndicatorRect=30,2,130,14", "IndicatorRect=-5,2,130,14"}}, {"F:storage:IndicatorRect: the bar (-5,2,130,14) lies outside the item: it reaches left of the item's origin (x -5)"}},
        {"part beyond the screen", {{"card", "LabelRect=134,2,230,26", "LabelRect=400,2,490,26"}}, {"F:card:LabelRect: the label (400,2,490,26) lies outside the item: it reaches beyond the 480-pixel Today screen (right edge 490)"}},
        {"part beyond the QVGA screen", {}, {"F:brightness:LabelRect: the label (184,2,280,26) lies outside the item: it reaches beyond the 240-pixel Today screen (right edge 280)"}, {"--qvga"}},
        // Texts the device cuts. The item's font is 95 % of its rectangle's height and its line
        // about 1.2 times that: descenders fit only up to 8 pixels; letters that stay above the
        // baseline fit at any height. Widths: the widest text of the part, bold wider.
        // clang-format off
        {"label with a descender, too short", {{"battery", "Label=Power", "Label=Battery"}}, {"F:battery:LabelRect: LabelRect is 24 px tall; its 22-pixel regular font needs 27 px: descenders will be cut"}},
        {"descender, one pixel too short", {{"battery", "Label=Power", "Label=Battery"}, {"battery", "LabelRect=134,2,230,26", "LabelRect=134,2,230,11"}}, {"F:battery:LabelRect: LabelRect is 9 px tall; its 8-pixel regular font needs 10 px: descenders will be cut"}},
        {"descender, just tall enough", {{"battery", "Label=Power", "Label=Battery"}, {"battery", "LabelRect=134,2,230,26", "LabelRect=134,2,230,10"}}, {}},
        {"bold label, too short", {{"battery", "Label=Power", "Label=Battery"}, {"battery", "LabelBold=0", "LabelBold=1"}}, {"F:battery:LabelRect: LabelRect is 24 px tall; its 22-pixel bold font needs 27 px: descenders will be cut"}},
        {"no descender, any height", {{"battery", "LabelRect=134,2,230,26", "LabelRect=134,2,300,62"}}, {}},
        {"QVGA cuts the same", {{"battery", "Label=Power", "Label=Battery"}}, {"F:battery:LabelRect: LabelRect is 24 px tall; its 22-pixel regular font needs 27 px: descenders will be cut", "F:brightness:LabelRect: the label (184,2,280,26) lies outside the item: it reaches beyond the 240-pixel Today screen (right edge 280)"}, {"--qvga"}},
        {"bold value text too narrow", {{"battery", "TextRect=30,14,130,26", "TextRect=30,14,59,26"}}, {"F:battery:TextRect: TextRect is 29 px wide; its 11-pixel bold font needs 33 px for \"100%\": its sides will be cut"}},
        {"regular value text just wide enough", {{"battery", "TextRect=30,14,130,26", "TextRect=30,14,59,26"}, {"battery", "TextBold=1", "TextBold=0"}}, {}},
        {"bold value text just wide enough", {{"battery", "TextRect=30,14,130,26", "TextRect=30,14,63,26"}}, {}},
        {"widest card value", {{"card", "TextRect=30,14,130,26", "TextRect=30,14,60,26"}}, {"F:card:TextRect: TextRect is 30 px wide; its 11-pixel bold font needs 49 px for \"1000.0M\": its sides will be cut"}},
        // clang-format on
        {"overlapping parts",
         {{"store", "TextRect=30,14,130,26", "TextRect=30,10,130,26"}},
         {"F:store:TextColor: the value text in 0,0,128 has a contrast of 1.9:1 against the bar's colour 160,0,0 behind "
          "it; a text reads well from 3:1",
          "F:store:TextRect: the value text (30,10,130,26) overlaps the bar (IndicatorRect 30,2,130,14) by 100 x 4 "
          "pixels"}},
        {"icon over the bar",
         {{"battery", "IconPos=0,2", "IconPos=20,2"}},
         {"F:battery:IndicatorRect: the bar (30,2,130,14) overlaps the icon (IconPos 20,2,44,26) by 14 x 12 pixels",
          "F:battery:TextRect: the value text (30,14,130,26) overlaps the icon (IconPos 20,2,44,26) by 14 x 12 "
          "pixels"}},
        {"hidden parts may overlap",
         {{"store", "TextRect=30,14,130,26", "TextRect=30,10,130,26"}, {"store", "TextVisible=1", "TextVisible=0"}},
         {}},
        {"empty part",
         {{"card", "IndicatorRect=30,2,130,14", "IndicatorRect=30,2,30,14"}},
         {"F:card:IndicatorRect: the bar is shown but its rectangle 30,2,30,14 holds no pixel"}},
        // Encodings.
        {"UTF-8 text",
         {},
         {"F::: the file is UTF-8 text: the editor reads it and saves it as UTF-16 little-endian, the only form the "
          "device reads"},
         {},
         "",
         Form::Utf8},
        {"big-endian",
         {},
         With({"F::: the file is UTF-16 big-endian; the editor reads UTF-16 little-endian and finds no section"},
              AllSectionsMissing()),
         {},
         "",
         Form::Utf16BigEndian},
    };
    // clang-format on
    return cases;
}

// Runs the program once for each row and compares everything it prints with the row.
TEST(CheckTool, ReportsEachFindingOfTheFixtureTable)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, removed at the end of the pass, so no skin or picture reaches
        // the next case.
        ScratchDir scratch;
        CopyIcons(scratch.path());
        const fs::path skin = scratch / "case.skin.ini";
        // The edits are made on lines and encoded afterwards, so the same edit works in whichever
        // form the row asks for.
        testsupport::WriteBytes(skin, Encode(Apply(CleanLines(), c.edits), c.prefix, c.form));
        std::vector<std::string> args = c.args;
        args.push_back(skin.string());
        const toolstest::RunResult result = toolstest::Run(kCheck, args, scratch.path());
        std::vector<std::string> expected;
        // Drops the leading "F" and puts the full path there, since the checker names the file as
        // it was given: "F:battery:TextRect:" becomes the path followed by ":battery:TextRect:".
        for (std::string line : c.expected)
            expected.push_back(skin.string() + line.substr(1));
        // Whole lists are compared, so an additional finding or a changed order fails as much as a
        // missing one.
        EXPECT_EQ(toolstest::Lines(result.out), expected);
        // Findings give 1 and a clean skin 0, so the status follows from the expected list.
        EXPECT_EQ(result.status, expected.empty() ? 0 : 1) << result.err;
        EXPECT_EQ(result.err, "");
    }
}

TEST(CheckTool, ReportsCarriageReturnLineEnds)
{
    ScratchDir scratch;
    const fs::path skin = scratch / "cr.skin.ini";
    testsupport::WriteUtf16(skin, u"[general]\rmargin=0,0,0,0\rname=A\r");
    const toolstest::RunResult result = toolstest::Run(kCheck, {skin.string()}, scratch.path());
    EXPECT_EQ(result.status, 1);
    // Searched for and not compared whole, because so small a skin may give other findings as
    // well.
    EXPECT_NE(result.out.find(skin.string() + "::: line 1: lines end in a carriage return alone"), std::string::npos)
        << result.out;
}

TEST(CheckTool, PassesEveryBundledSkin)
{
    ScratchDir scratch;
    std::vector<std::string> skins;
    // Goes into subfolders too, and takes only names with the full double ending, leaving out
    // pictures and other files.
    for (const auto& entry : fs::recursive_directory_iterator(GARBWISE_DATA_DIR "/skins"))
        if (entry.path().string().ends_with(".skin.ini"))
            skins.push_back(entry.path().string());
    // With no file to check the program would end with status 2, which would hide that the skins
    // were not found.
    ASSERT_FALSE(skins.empty());
    // One run over the whole list, so the file at fault is told from the path in front of its
    // finding.
    const toolstest::RunResult result = toolstest::Run(kCheck, skins, scratch.path());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

// The status is that of the worst file: 0 when all are clean, 1 when one has findings, 2 when one
// cannot be checked.
TEST(CheckTool, ExitCodesOverSeveralFiles)
{
    ScratchDir scratch;
    CopyIcons(scratch.path());
    const fs::path clean = scratch / "clean.skin.ini";
    const fs::path bad = scratch / "bad.skin.ini";
    testsupport::WriteBytes(clean, Encode(CleanLines(), "", Form::Utf16));
    // A flag must be 0 or 1, so the value 2 gives this skin exactly one finding.
    testsupport::WriteBytes(bad,
                            Encode(Apply(CleanLines(), {{"battery", "TextBold=1", "TextBold=2"}}), "", Form::Utf16));

    toolstest::RunResult result = toolstest::Run(kCheck, {clean.string(), bad.string()}, scratch.path());
    EXPECT_EQ(result.status, 1);
    ASSERT_EQ(toolstest::Lines(result.out).size(), 1u) << result.out;
    // A search backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with that text. With one line in all, the clean file has printed nothing.
    EXPECT_EQ(result.out.rfind(bad.string() + ":battery:TextBold: ", 0), 0u);

    // A file that cannot be read is an error (2), reported on stderr; the others are still checked.
    result = toolstest::Run(kCheck, {(scratch / "missing.skin.ini").string(), bad.string()}, scratch.path());
    // The unreadable file's 2 outweighs the 1 of the other, whose finding is still printed.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(toolstest::Lines(result.out).size(), 1u);
    EXPECT_EQ(result.err, "garbwise-check: cannot check " + (scratch / "missing.skin.ini").string() +
                              ": No such file or directory\n");

    // A folder can be opened by name like a file but is no skin; it gets a message of its own.
    result = toolstest::Run(kCheck, {scratch.path().string()}, scratch.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("it is a folder"), std::string::npos) << result.err;

    // No file at all and an unknown option are both wrong usage, even though the second call also
    // names a good file.
    EXPECT_EQ(toolstest::Run(kCheck, {}, scratch.path()).status, 2);
    EXPECT_EQ(toolstest::Run(kCheck, {"--frobnicate", clean.string()}, scratch.path()).status, 2);
    result = toolstest::Run(kCheck, {"--help"}, scratch.path());
    // Help that was asked for is a success and goes to standard output.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("Usage: garbwise-check", 0), 0u);
}

// The bundled skins are stored exactly as the editor saves them, so reading and writing one must
// give back the same bytes. A skin edited by hand into another order or encoding fails here.
TEST(CheckTool, RewriteReproducesEveryBundledSkin)
{
    ScratchDir scratch;
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(GARBWISE_DATA_DIR "/skins")) {
        if (!entry.path().string().ends_with(".skin.ini"))
            continue;
        SCOPED_TRACE(entry.path().string());
        // Numbered, because skins in different subfolders may have the same file name.
        const fs::path out = scratch / ("rewritten-" + std::to_string(count++) + ".skin.ini");
        const toolstest::RunResult result =
            toolstest::Run(kCheck, {"--rewrite", entry.path().string(), out.string()}, scratch.path());
        // Stops at the first refusal, since there would be no output to compare.
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(testsupport::ReadBytes(out), testsupport::ReadBytes(entry.path()));
    }
    // Without a single skin the loop would compare nothing and the test would pass.
    EXPECT_GT(count, 0);
}

// The editor's order and letter case, its completions and its value forms, from a file written
// by hand in another order and case, with unknown sections and keys.
TEST(CheckTool, RewriteGivesAHandWrittenSkinTheEditorsForm)
{
    ScratchDir scratch;
    const fs::path in = scratch / "hand.skin.ini";
    const fs::path out = scratch / "out.skin.ini";
    std::string text = toolstest::Slurp(InputPath("tools/rewrite.skin.txt"));
    // The input is kept as UTF-8 text for easy reading and given to the program as UTF-16 with its
    // mark; its line ends stay as they are in the fixture.
    testsupport::WriteUtf16(in, testsupport::U16(text));
    const toolstest::RunResult result =
        toolstest::Run(kCheck, {"--rewrite", in.string(), out.string()}, scratch.path());
    ASSERT_EQ(result.status, 0) << result.err;

    // The expected text is split and put together again with carriage return and line feed, so the
    // line ends of the fixture file itself do not matter.
    std::string expected;
    for (const std::string& line : toolstest::Lines(toolstest::Slurp(InputPath("tools/rewrite.expected.txt"))))
        expected += line + "\r\n";
    // Compared as bytes, which covers the mark, the line ends and the order of the keys as well as
    // the values.
    EXPECT_EQ(testsupport::ReadBytes(out), testsupport::Utf16Bytes(testsupport::U16(expected)));
}

// git's textconv: the saved form as UTF-8 lines, whatever form the file had on disk.
TEST(CheckTool, TextConvPrintsTheSavedFormAsUtf8Lines)
{
    ScratchDir scratch;
    // The same expected lines as for --rewrite, but ended by a line feed alone and without a mark,
    // as this output is for reading as plain text.
    std::string expected;
    for (const std::string& line : toolstest::Lines(toolstest::Slurp(InputPath("tools/rewrite.expected.txt"))))
        expected += line + "\n";
    const std::string text = toolstest::Slurp(InputPath("tools/rewrite.skin.txt"));
    const fs::path utf16 = scratch / "hand.skin.ini";
    testsupport::WriteUtf16(utf16, testsupport::U16(text));
    const fs::path utf8 = scratch / "hand8.skin.ini";
    // The same text byte for byte with no mark, so both runs must print the same although the
    // files differ.
    testsupport::WriteBytes(utf8, std::vector<std::uint8_t>(text.begin(), text.end()));
    for (const fs::path& in : {utf16, utf8}) {
        const toolstest::RunResult result = toolstest::Run(kCheck, {"--textconv", in.string()}, scratch.path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, expected) << in;
        EXPECT_EQ(result.err, "");
    }

    // A text with no skin section is refused with status 1 and prints nothing on standard output;
    // the reason goes to standard error.
    const fs::path notes = scratch / "notes.txt";
    testsupport::WriteBytes(notes, {'h', 'i', '\n'});
    toolstest::RunResult result = toolstest::Run(kCheck, {"--textconv", notes.string()}, scratch.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(notes.string() + " holds no section of a skin"), std::string::npos) << result.err;
    // A file that is not there gives 2, which tells it from the unsuitable text above.
    result = toolstest::Run(kCheck, {"--textconv", (scratch / "none.skin.ini").string()}, scratch.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("none.skin.ini: No such file or directory"), std::string::npos) << result.err;
    // The option takes a single file, so two are wrong usage.
    EXPECT_EQ(toolstest::Run(kCheck, {"--textconv", utf16.string(), utf8.string()}, scratch.path()).status, 2);
}

TEST(CheckTool, RewriteErrorsLeaveTheTargetAlone)
{
    ScratchDir scratch;
    const fs::path skin = scratch / "skin.skin.ini";
    // Known content, so that a later read can show whether anything was written over it.
    testsupport::WriteBytes(skin, Encode(CleanLines(), "", Form::Utf16));

    // The source is missing while the target is an existing good skin, which must not be emptied
    // before the source has been read.
    toolstest::RunResult result =
        toolstest::Run(kCheck, {"--rewrite", (scratch / "none.skin.ini").string(), skin.string()}, scratch.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "garbwise-check: cannot open skin " + (scratch / "none.skin.ini").string() +
                              ": No such file or directory\n");

    // A target whose folder is a file cannot be created; nothing else is touched.
    const fs::path blocked = skin / "out.skin.ini";
    result = toolstest::Run(kCheck, {"--rewrite", skin.string(), blocked.string()}, scratch.path());
    EXPECT_EQ(result.status, 2);
    // The end of the message comes from the system, so only its beginning is compared.
    EXPECT_EQ(result.err.rfind("garbwise-check: cannot write " + blocked.string() + ": ", 0), 0u) << result.err;
    // One comparison covers both runs: the skin was the target of the first and the source of the
    // second.
    EXPECT_EQ(testsupport::ReadBytes(skin), Encode(CleanLines(), "", Form::Utf16));

    // A source without a target is wrong usage.
    EXPECT_EQ(toolstest::Run(kCheck, {"--rewrite", skin.string()}, scratch.path()).status, 2);
}

// Large hostile files are checked in time linear in their size, each bounded in a child: a
// search of every line per section, or of the whole start per unit, made these take minutes.
TEST(CheckSkin, LargeHostileFilesAreCheckedInLinearTime)
{
    // Local to this test, and it hides the table's type of the same name.
    struct Case {
        const char* what;
        std::u16string text;
        std::size_t findingsAtLeast; // of the findings the file must give
    };
    // The first header is read and the other 199,999 are repeats with a finding each.
    std::u16string repeated;
    for (int i = 0; i < 200000; ++i)
        repeated += u"[battery]\r\n";
    // Each pair of lines gives at least two findings, one for the section the editor does not read
    // and one for the line without an equals sign: 2 x 100,000.
    std::u16string dropped;
    for (int i = 0; i < 100000; ++i)
        dropped += u"[x]\r\nno equals sign\r\n";
    // 4 << 20 is 4,194,304 blanks, which at two bytes each make the 8 MB. They come before the
    // first header, so the checker must pass them all to find it.
    const std::u16string blankStart = std::u16string(4 << 20, u' ') + u"\r\n[general]\r\nname=A\r\n";
    const Case cases[] = {
        {"200,000 [battery] headers", repeated, 199999},
        {"100,000 sections with a dropped line each", dropped, 200000},
        {"8 MB of blanks before the first section", blankStart, 1},
    };
    for (const Case& c : cases) {
        // One folder for each case, so a large file is gone before the next is written.
        ScratchDir dir;
        const fs::path path = dir / "hostile.skin.ini";
        // Written before the child starts, so the limit covers the check alone.
        testsupport::WriteUtf16(path, c.text);
        // The child works on its own copy of the memory, so path and c can be taken by reference,
        // but only the true or false comes back; the output must be judged inside. At the limit
        // the checker started there is killed together with the child.
        EXPECT_TRUE(testsupport::FinishesWithin(std::chrono::seconds(30), [&] {
            const toolstest::RunResult result = toolstest::Run(kCheck, {path.string()}, dir.path());
            // Status 1 rules out a refusal or a crash that would end quickly, and the count shows
            // that the file was checked to its end and not given up early.
            return result.status == 1 && toolstest::Lines(result.out).size() >= c.findingsAtLeast;
        })) << c.what;
    }
}

} // namespace
