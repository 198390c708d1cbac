// garbwise-check: lists what in skin files the editor reads otherwise than written or drops on
// save; --rewrite saves a skin exactly as the editor's "Save" does.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "skin_tools/check.h"
#include "skin_tools/cli.h"
#include "skin_tools/pack.h"
#include "platform/crt/wide.h"
#include "platform/kernel/files.h"
#include "skin/vantel_skin.h"

namespace {

// Reads the command line and then checks the named skins and packs, rewrites one skin, or prints
// one skin as UTF-8 text. Run picks the path; each path starts the platform layer before it
// touches a skin. Results go through tools::WriteStandardOutput, errors to standard error, and
// every path returns an exit status: 0, 1 for findings or a refused file, 2 for errors. When
// several files are checked the highest status wins. main passes the status to
// tools::FinishStandardOutput last, so a failed write to standard output can still change it.
const char kUsage[] = R"(Usage: garbwise-check [--qvga] [--format=FORMAT] SKIN.skin.ini|PACK.zip...
       garbwise-check --rewrite [--force] SKIN.skin.ini OUT.skin.ini
       garbwise-check --textconv SKIN.skin.ini
Checks skin files of the Vantel Garbwise editor: one line per finding, in the form
  FILE:SECTION:KEY: message
(SECTION or KEY empty where the finding concerns the whole file or section). Characters that
are not text (control characters, bytes that are not UTF-8) are shown as \xHH.
With --format=json, each finding is one JSON object on a line of its own, for scripts:
  {"file": "...", "section": "...", "key": "...", "code": "...", "message": "..."}
where "code" names the kind of finding (such as "unknown-key", "bad-value", "parts-overlap",
"text-too-short") and stays the same when the message's wording changes.

A skin pack (a .zip file, as garbwise-render --pack and the editor's File > Export pack...
write it) is checked skin by skin, each finding's FILE being PACK.zip:ENTRY; a pack that cannot
be read, or that the editor would refuse to unpack (entries leaving its folder, links, more than
1000 entries or 64 MB unpacked), is an error (exit status 2), and a pack without a skin is a
finding.

It reports:
  - a skin kept as UTF-8 text: the editor reads it (and saves it as UTF-16LE), the device does
    not; bytes that are neither UTF-16LE nor UTF-8 make the file unreadable (exit 2);
  - lines the editor's reader drops or reads otherwise (text before the first section, lines
    without "=" or with an empty key or value, a "[" or a second "=" inside a line, a last line
    without a line break, an unclosed section header, lines ended by CR alone);
  - sections and keys the editor does not read, and repeated ones: all are dropped on save;
  - missing sections and keys, with what the editor uses instead;
  - values that do not parse (rectangles, points, numbers, 0/1 flags, R,G,B colours whose
    components must lie in 0..255), with what the editor reads;
  - zone thresholds outside 0..100 % or red above yellow;
  - icon files that are missing, not pictures, or too large (beyond the loader's 4096 x 4096,
    or larger than the Today screen);
  - labels holding "[" or "=", which the file format cannot store, and shown labels without text;
  - parts of an item (icon, bar, value text, label; only shown ones) that hold no pixel, that lie
    outside the item (any pixel left of or above its origin, or beyond the Today screen's width
    from it: 480 pixels, 240 with --qvga), or that overlap another part (share a pixel; parts
    that only touch do not overlap);
  - value texts and labels that the device will cut: a rectangle in which the text, in the font
    the item makes for it (95 % of the rectangle's height, its line about 1.2 times that),
    loses rows at the top or bottom (descenders: g, p, q, y), or that is narrower than the
    widest text it shows (the label; "100%", "999.9M", "1000.0M" or "100" for the values).

Options:
  --qvga               check against the QVGA screen (240 x 320) instead of VGA (480 x 640)
  --format=FORMAT      "text" (the default) or "json"
  --rewrite SKIN OUT   open SKIN as the editor opens it and write OUT as the editor's "Save"
                       writes it: the same code, byte for byte; OUT "-" is standard output.
                       SKIN may also be UTF-8 text (with or without its mark), as text
                       editors write it: OUT is then the device's UTF-16 form of it. A SKIN
                       that holds no section of a skin is refused (exit 1), since it would
                       become a skin of defaults
  --force              with --rewrite: write OUT even from a SKIN without any skin section
  --textconv SKIN      print SKIN to standard output as UTF-8 text in the form the editor's
                       "Save" writes it (its order of sections and keys, its letter case), one
                       line per key, lines ended by LF: for git's textconv, so that "git diff"
                       of a UTF-16 skin shows the changed keys. A SKIN that holds no section of
                       a skin gets its reason on standard error and exit status 1
  -h, --help           show this help and exit
      --version        show the version and exit

Options may come before, between or after the files; "--" ends them. A long option may be
shortened to any prefix that names it alone.

Exit status: 0 when no file has a finding, 1 when some file has findings (or --rewrite or
--textconv was refused a file without skin sections), 2 when a file cannot be read or written
(standard output included), or for a wrong command line.
)";

// Prefix of the error messages, and the name given to the version text and the final check of
// standard output.
constexpr char kProgram[] = "garbwise-check";

// Returns the exit status 2, so callers can write "return UsageError(...)". The message may quote
// an argument, so it passes through tools::Printable before it reaches the terminal.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, tools::Printable(message).c_str(),
                 kProgram);
    return 2;
}

// Like UsageError but without the hint at --help, for a command line that was right and work that
// failed.
int Failure(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, tools::Printable(message).c_str());
    return 2;
}

// Saves the skin into a private scratch folder and copies the bytes to standard output: the
// editor's own save writes a file, and "-" asks for the same bytes on standard output.
int RewriteToStandardOutput(CVantelSkin* skin)
{
    // TMPDIR counts only as an absolute path; unset, empty or relative, it gives way to /tmp. With
    // TMPDIR=/var/tmp the pattern is /var/tmp/garbwise-check.XXXXXX.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/garbwise-check.XXXXXX";
    // mkdtemp replaces the six X's in place and makes the folder for this user alone, so from here
    // on pattern holds the real folder name.
    if (!mkdtemp(pattern.data()))
        return Failure(std::string("cannot make a scratch folder for standard output: ") + std::strerror(errno));
    const std::string file = pattern + "/out.skin.ini";
    std::string error;
    // Without a device path for the file, target is empty, error holds the reason and the save
    // below is skipped.
    const std::optional<std::u16string> target = tools::DevicePathOf(file, &error);
    const bool saved = target && SaveSkin(reinterpret_cast<const WCHAR*>(target->c_str()), skin) == 1;
    std::ifstream in(file, std::ios::binary);
    // The whole file is taken into memory, because the file and its folder are removed before
    // anything is written out.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The file has to go first: rmdir removes only an empty folder.
    std::remove(file.c_str());
    rmdir(pattern.c_str());
    // Looked at only after the clean-up, so that a failed save passes through it too. An empty
    // error means the path was fine and the save itself failed.
    if (!saved)
        return Failure("cannot write the skin for standard output: " +
                       (error.empty() ? kernel::DescribeError(GetLastError()) : error));
    // A failed write is reported once, by the check of standard output at exit.
    tools::WriteStandardOutput(bytes.data(), bytes.size());
    return 0;
}

// Opens the input, refuses it or not, and only then deals with the output, so a refused or
// unreadable input leaves an existing output file untouched.
int Rewrite(const std::string& in, const std::string& out, bool force)
{
    tools::StartPlatform();
    std::string error;
    const tools::TextSkin text = tools::OpenSkinAsText(in, &error);
    // OpenSkinAsText hands over a raw pointer; the unique_ptr owns it from here and frees it on
    // every return. Null means the skin could not be opened.
    std::unique_ptr<CVantelSkin> skin(text.skin);
    if (!skin)
        return Failure("cannot open skin " + error);
    // A file of another kind, or a skin in an encoding the device does not read, would become
    // a skin of defaults.
    if (!text.holdsSections && !force) {
        // Printed here instead of through Failure because a refusal ends with status 1, not 2.
        std::fprintf(stderr,
                     "%s: %s holds no section of a skin (neither UTF-16LE nor UTF-8 skin text); nothing written "
                     "(--force writes a skin of the editor's defaults)\n",
                     kProgram, tools::Printable(in).c_str());
        return 1;
    }
    // "-" is standard output, as for other Unix tools; "./-" names a file.
    if (out == "-")
        return RewriteToStandardOutput(skin.get());
    // Saving takes a device path, so the Unix path is converted first; when that fails, error
    // names the reason.
    const std::optional<std::u16string> target = tools::DevicePathOf(out, &error);
    if (!target)
        return Failure("cannot write " + error);
    // SaveSkin reports success as 1; anything else counts as failed.
    if (SaveSkin(reinterpret_cast<const WCHAR*>(target->c_str()), skin.get()) != 1)
        return Failure("cannot write " + out + ": " + kernel::DescribeError(GetLastError()));
    return 0;
}

// The skin as UTF-8 text in the editor's form, for "git diff": the units a save writes, with
// CR LF turned into LF as text tools expect.
int TextConv(const std::string& in)
{
    // Needed before the skin is opened, as in Rewrite; Run calls neither of them with the platform
    // started.
    tools::StartPlatform();
    std::string error;
    const tools::TextSkin text = tools::OpenSkinAsText(in, &error);
    std::unique_ptr<CVantelSkin> skin(text.skin);
    if (!skin)
        return Failure("cannot open skin " + error);
    // No way round this refusal here: --force reaches only Rewrite.
    if (!text.holdsSections) {
        std::fprintf(stderr, "%s: %s holds no section of a skin (neither UTF-16LE nor UTF-8 skin text)\n", kProgram,
                     tools::Printable(in).c_str());
        return 1;
    }
    std::u16string units = SkinText(skin.get());
    // The byte order mark belongs to the UTF-16 file; left in, it would become three extra bytes
    // at the start of the first line.
    if (!units.empty() && units.front() == u'\xFEFF')
        units.erase(0, 1);
    std::string bytes = wide::ToUtf8(units);
    std::string lines;
    lines.reserve(bytes.size());
    // Only a CR directly before an LF is dropped, so "a\r\nb\rc" becomes "a\nb\rc". Going byte by
    // byte is sound in UTF-8, where the bytes of a multi-byte character are never CR or LF.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            lines += bytes[i];
    tools::WriteStandardOutput(lines.data(), lines.size());
    return 0;
}

// Writes one finding as one line. Only the JSON form carries the code; the text form has file,
// section, key and message, and an empty section or key leaves its colons standing, as in "FILE:::
// message".
void PrintFinding(const std::string& file, const tools::Finding& finding, bool json)
{
    if (json) {
        // tools::JsonString supplies the quotes around each value, so none are added here.
        const std::string line =
            "{\"file\": " + tools::JsonString(file) + ", \"section\": " + tools::JsonString(finding.section) +
            ", \"key\": " + tools::JsonString(finding.key) + ", \"code\": " + tools::JsonString(finding.code) +
            ", \"message\": " + tools::JsonString(finding.message) + "}\n";
        tools::WriteStandardOutput(line.data(), line.size());
        return;
    }
    // Each part is made printable on its own, since names and messages can hold text taken from
    // the skin file.
    const std::string line = tools::Printable(file) + ":" + tools::Printable(finding.section) + ":" +
                             tools::Printable(finding.key) + ": " + tools::Printable(finding.message) + "\n";
    tools::WriteStandardOutput(line.data(), line.size());
}

// Starts at 1000, beyond any character, so that a long option's value cannot meet 'h', '?' or ':'
// in the switch in Run.
enum Option { kQvga = 1000, kRewrite, kTextConv, kForce, kFormat, kVersion };

// With a null flag pointer getopt_long returns the row's last value. --help returns 'h' and so
// shares its case with -h; the row of zeros ends the table and must stay last.
const option kOptions[] = {
    {"qvga", no_argument, nullptr, kQvga},           {"rewrite", no_argument, nullptr, kRewrite},
    {"textconv", no_argument, nullptr, kTextConv},   {"force", no_argument, nullptr, kForce},
    {"format", required_argument, nullptr, kFormat}, {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},     {nullptr, 0, nullptr, 0},
};

// One skin's findings under a label (its path, or PACK:ENTRY): 0 clean, 1 findings, 2 unreadable.
int CheckOne(const std::string& path, const std::string& label, const tools::CheckOptions& options, bool json)
{
    // path is the file that is read, label the name the user sees; they differ only for a skin
    // unpacked from a pack.
    const tools::CheckReport report = tools::CheckSkin(path, options);
    if (!report.error.empty()) {
        // A skin from a pack is named as the pack's entry, not by its scratch copy.
        Failure("cannot check " + (path == label ? report.error : label));
        return 2;
    }
    for (const tools::Finding& finding : report.findings)
        PrintFinding(label, finding, json);
    return report.findings.empty() ? 0 : 1;
}

// Goes by the name alone, in any letter case: "Skins.ZIP" is a pack, and a zip file under another
// ending is checked as a skin.
bool IsPack(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    // The cast to unsigned char is required: tolower is undefined for negative values, which bytes
    // above 127 have where char is signed.
    for (char& c : end)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".zip";
}

// A pack is checked as a folder is: each skin in it, its findings under "PACK:ENTRY". The pack is
// unpacked into a private scratch folder, so each skin finds its pictures beside it.
int CheckPack(const std::string& path, const tools::CheckOptions& options, bool json)
{
    // Read before the scratch folder is made, so an unreadable pack needs no clean-up.
    const tools::PackContents pack = tools::ReadPack(path);
    if (!pack.error.empty()) {
        Failure("cannot check " + pack.error);
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string scratch = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/garbwise-check.XXXXXX";
    if (!mkdtemp(scratch.data())) {
        Failure(std::string("cannot make a scratch folder for ") + path + ": " + std::strerror(errno));
        return 2;
    }
    std::vector<std::string> written;
    const std::string error = tools::UnpackPack(pack, scratch, nullptr, &written);
    int status = 0;
    // No return here: the folder may already hold some entries, and the removal at the end has to
    // run.
    if (!error.empty()) {
        Failure("cannot check " + path + ": " + error);
        status = 2;
    }
    bool anySkin = false;
    for (const tools::PackEntry& entry : pack.entries) {
        // After a failed unpacking every entry is passed over, so no skin is checked from a
        // half-filled folder. Entries that are not skins, such as pictures, are unpacked but not
        // checked themselves.
        if (!error.empty() || !tools::IsSkinName(entry.name))
            continue;
        anySkin = true;
        // Keeps the worst result: skins giving 1, 0 and 2 make the pack's status 2.
        status = std::max(status, CheckOne(scratch + "/" + entry.name, path + ":" + entry.name, options, json));
    }
    // The test for status 0 keeps a pack that failed to unpack, where anySkin is false as well,
    // from also being reported as holding no skin.
    if (status == 0 && !anySkin) {
        PrintFinding(path, {"", "", "the pack holds no skin (no entry name holds \".skin.ini\")", "empty-pack"}, json);
        status = 1;
    }
    // With an error_code remove_all reports a failure there instead of throwing; a folder that
    // cannot be removed does not change the result of the check.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return status;
}

// Reads all options before acting, so their order does not matter, except that --help, --version
// or a wrong option ends the reading at once.
int Run(int argc, char** argv)
{
    tools::CheckOptions options;
    bool rewrite = false;
    bool textconv = false;
    bool force = false;
    bool json = false;
    // Silences getopt's own messages; tools::OptionError words them instead.
    opterr = 0;
    for (;;) {
        // The leading colon makes a missing argument come back as ':' rather than '?', so the two
        // mistakes can be told apart.
        const int o = getopt_long(argc, argv, ":h", kOptions, nullptr);
        if (o == -1)
            break;
        switch (o) {
        case 'h':
            // One less than the array's size leaves out the closing zero byte.
            tools::WriteStandardOutput(kUsage, sizeof kUsage - 1);
            return 0;
        case kVersion:
            tools::PrintVersion(kProgram);
            return 0;
        case kQvga:
            options.screen = tools::Screen::Qvga;
            break;
        case kRewrite:
            rewrite = true;
            break;
        case kTextConv:
            textconv = true;
            break;
        case kForce:
            force = true;
            break;
        case kFormat:
            // Compared exactly, so "JSON" is refused. When the option is repeated, the last one
            // counts.
            if (std::strcmp(optarg, "json") != 0 && std::strcmp(optarg, "text") != 0)
                return UsageError(std::string("unknown format '") + optarg + "' (text or json)");
            json = std::strcmp(optarg, "json") == 0;
            break;
        default: // '?' or ':'
            return UsageError(tools::OptionError(kOptions, o, argc, argv));
        }
    }
    // Once the options are read, optind is the index of the first file name; getopt_long has moved
    // names that stood between options to the end.
    const std::vector<std::string> files(argv + optind, argv + argc);
    // Tested before --rewrite, so this one check covers the pair in either order.
    if (textconv) {
        if (rewrite)
            return UsageError("--textconv and --rewrite cannot be used together");
        if (files.size() != 1)
            return UsageError("--textconv needs exactly one skin file");
        return TextConv(files[0]);
    }
    if (rewrite) {
        if (files.size() != 2)
            return UsageError("--rewrite needs a skin file and an output file");
        return Rewrite(files[0], files[1], force);
    }
    if (files.empty())
        return UsageError("needs at least one skin file");

    // Reached only with a valid command line in checking mode; the two modes above start the
    // platform themselves.
    tools::StartPlatform();
    int status = 0;
    // A file that cannot be read does not stop the loop: the rest are still checked, and the 2 it
    // gave stays the result.
    for (const std::string& file : files) {
        if (IsPack(file)) {
            const int packStatus = CheckPack(file, options, json);
            if (packStatus > status)
                status = packStatus;
            continue;
        }
        status = std::max(status, CheckOne(file, file, options, json));
    }
    return status;
}

} // namespace

// Run has returned before FinishStandardOutput is entered, so all output has been handed over when
// it is checked; 2 is the status for a failed write.
int main(int argc, char** argv) { return tools::FinishStandardOutput(kProgram, Run(argc, argv), 2); }
