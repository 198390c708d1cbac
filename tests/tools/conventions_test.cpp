// What both tools share with other command-line programs of a Linux system: --help and
// --version, GNU options, "program: message" errors, "-" as standard output, write errors of
// standard output, and garbwise-check's JSON lines.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tool_runner.h"

namespace fs = std::filesystem;
using testsupport::InputPath;
using testsupport::ScratchDir;

namespace {

const std::string kRender = GARBWISE_RENDER_PROGRAM;
const std::string kCheck = GARBWISE_CHECK_PROGRAM;
const std::string kAqua = GARBWISE_DATA_DIR "/skins/aqua.skin.ini";

// A skin of the given UTF-8 text (lines end in CR LF), written as the editor's UTF-16.
fs::path WriteSkin(const ScratchDir& scratch, const std::string& name, const std::string& text)
{
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const fs::path skin = scratch / name;
    testsupport::WriteUtf16(skin, testsupport::U16(crlf));
    return skin;
}

TEST(ToolConventions, HelpAndVersion)
{
    ScratchDir scratch;
    for (const std::string& program : {kRender, kCheck}) {
        const std::string name = fs::path(program).filename().string();
        SCOPED_TRACE(name);
        toolstest::RunResult r = toolstest::Run(program, {"--version"}, scratch.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, name + " (Vantel Garbwise) " GARBWISE_VERSION "\n");
        EXPECT_EQ(r.err, "");
        for (const char* help : {"--help", "-h", "--he"}) {
            r = toolstest::Run(program, {help}, scratch.path());
            EXPECT_EQ(r.status, 0) << help;
            EXPECT_EQ(r.out.rfind("Usage: " + name + " ", 0), 0u) << help;
            EXPECT_NE(r.out.find("--version"), std::string::npos);
            EXPECT_NE(r.out.find("Exit status:"), std::string::npos);
        }
        // Nothing written may be lost silently: a full disk behind standard output fails.
        for (const char* option : {"--help", "--version"}) {
            r = toolstest::Run(program, {option}, scratch.path(), {}, "/dev/full");
            EXPECT_NE(r.status, 0) << option;
            EXPECT_EQ(r.err, name + ": write error: No space left on device\n") << option;
        }
    }
}

TEST(ToolConventions, CommandLineErrorsInGnuWords)
{
    ScratchDir scratch;
    struct Case {
        const std::string* program;
        std::vector<std::string> args;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {&kRender, {"--frobnicate", kAqua, "x.png"}, "unrecognized option '--frobnicate'"},
        {&kRender, {"--b", kAqua, "x.png"}, "option '--b' is ambiguous"},
        {&kRender, {"--sh=1", kAqua, "x.png"}, "option '--sheet' doesn't allow an argument"},
        {&kRender, {kAqua, "x.png", "--item"}, "option '--item' requires an argument"},
        {&kRender, {"-x", kAqua, "x.png"}, "invalid option -- 'x'"},
        {&kRender, {kAqua}, "needs a skin file and an output file"},
        {&kCheck, {"--frobnicate", kAqua}, "unrecognized option '--frobnicate'"},
        {&kCheck, {"--format=xml", kAqua}, "unknown format 'xml' (text or json)"},
        {&kCheck, {"--format"}, "option '--format' requires an argument"},
        {&kCheck, {"--qvga=1", kAqua}, "option '--qvga' doesn't allow an argument"},
        {&kCheck, {}, "needs at least one skin file"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string name = fs::path(*c.program).filename().string();
        SCOPED_TRACE(name + " " + c.message);
        const toolstest::RunResult r = toolstest::Run(*c.program, c.args, scratch.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, name + ": " + c.message + "\nTry '" + name + " --help' for more information.\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST(ToolConventions, DashIsStandardOutput)
{
    ScratchDir scratch;
    const fs::path file = scratch / "aqua.png";
    ASSERT_EQ(toolstest::Run(kRender, {"--qvga", kAqua, file.string()}, scratch.path()).status, 0);
    // Options after the files are options still; "-" is the picture's bytes on standard output.
    toolstest::RunResult r = toolstest::Run(kRender, {kAqua, "-", "--qvga"}, scratch.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == toolstest::Slurp(file)) << "standard output differs from the file";
    EXPECT_FALSE(fs::exists(scratch / "-"));
    // A path that only ends in "-" names a file.
    r = toolstest::Run(kRender, {"--qvga", "--", kAqua, (scratch / "-").string()}, scratch.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(toolstest::Slurp(scratch / "-") == toolstest::Slurp(file)) << "the file named - differs";

    r = toolstest::Run(kCheck, {"--rewrite", kAqua, "-"}, scratch.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == toolstest::Slurp(kAqua)) << "the rewritten skin differs from the bundled one";

    // A picture or a skin that cannot reach standard output is a failure, told once.
    r = toolstest::Run(kRender, {kAqua, "-"}, scratch.path(), {}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "garbwise-render: write error: No space left on device\n");
    r = toolstest::Run(kCheck, {"--rewrite", kAqua, "-"}, scratch.path(), {}, "/dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "garbwise-check: write error: No space left on device\n");
}

TEST(ToolConventions, CheckerFindingsAsJsonLinesAndEscapedText)
{
    ScratchDir scratch;
    // An unknown section whose name holds an escape character, and a bad value.
    const fs::path skin =
        WriteSkin(scratch, "odd\"name.skin.ini", "[general]\nname=Odd\nmargin=0,0,0,0\n[bat\x1b[31mtery]\nx=1\n");
    toolstest::RunResult text = toolstest::Run(kCheck, {skin.string()}, scratch.path());
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << "a control character reached the terminal";
    EXPECT_NE(text.out.find(skin.string() + ":bat\\x1b[31mtery:: section the editor does not read"), std::string::npos)
        << text.out;

    toolstest::RunResult json = toolstest::Run(kCheck, {"--format=json", skin.string()}, scratch.path());
    EXPECT_EQ(json.status, 1);
    const std::vector<std::string> lines = toolstest::Lines(json.out);
    ASSERT_EQ(lines.size(), toolstest::Lines(text.out).size());
    bool sawUnknown = false;
    for (const std::string& line : lines) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        const QJsonObject finding = document.object();
        EXPECT_EQ(finding.keys(), (QStringList{"code", "file", "key", "message", "section"})) << line;
        EXPECT_EQ(finding["file"].toString().toStdString(), skin.string());
        EXPECT_FALSE(finding["code"].toString().isEmpty()) << line;
        if (finding["code"].toString() == "unknown-section") {
            sawUnknown = true;
            EXPECT_EQ(finding["section"].toString().toStdString(), "bat\x1b[31mtery");
            EXPECT_EQ(finding["key"].toString(), "");
        }
    }
    EXPECT_TRUE(sawUnknown) << json.out;

    // A clean skin prints nothing in either format.
    json = toolstest::Run(kCheck, {"--format=json", kAqua}, scratch.path());
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "");
}

} // namespace
