// garbwise-check: lists what in skin files the editor reads otherwise than written or drops on
// save; --rewrite saves a skin exactly as the editor's "Save" does.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/check.h"
#include "common/cli.h"
#include "platform/crt/wide.h"
#include "platform/kernel/files.h"
#include "skin/vantel_skin.h"

namespace {

const char kUsage[] = R"(Usage: garbwise-check [--qvga] SKIN.skin.ini...
       garbwise-check --rewrite [--force] SKIN.skin.ini OUT.skin.ini
Checks skin files of the Vantel Garbwise editor: one line per finding, in the form
  FILE:SECTION:KEY: message
(SECTION or KEY empty where the finding concerns the whole file or section).

It reports:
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
    that only touch do not overlap).

Options:
  --qvga               check against the QVGA screen (240 x 320) instead of VGA (480 x 640)
  --rewrite SKIN OUT   open SKIN as the editor opens it and write OUT as the editor's "Save"
                       writes it: the same code, byte for byte. SKIN may also be UTF-8 text
                       (with or without its mark), as text editors write it: OUT is then the
                       device's UTF-16 form of it. A SKIN that holds no section of a skin is
                       refused (exit 1), since it would become a skin of defaults
  --force              with --rewrite: write OUT even from a SKIN without any skin section
  -h, --help           show this help and exit

Exit status: 0 when no file has a finding, 1 when some file has findings (or --rewrite was
refused a file without skin sections), 2 when a file cannot be read or written, or for a wrong
command line.
)";

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "garbwise-check: %s\nTry 'garbwise-check --help' for more information.\n", message.c_str());
    return 2;
}

int Rewrite(const std::string& in, const std::string& out, bool force)
{
    tools::StartPlatform();
    std::string error;
    const tools::TextSkin text = tools::OpenSkinAsText(in, &error);
    std::unique_ptr<CVantelSkin> skin(text.skin);
    if (!skin) {
        std::fprintf(stderr, "garbwise-check: cannot open skin %s\n", error.c_str());
        return 2;
    }
    // A file of another kind, or a skin in an encoding the device does not read, would become
    // a skin of defaults.
    if (!text.holdsSections && !force) {
        std::fprintf(stderr,
                     "garbwise-check: %s holds no section of a skin (neither UTF-16LE nor UTF-8 skin text); nothing "
                     "written (--force writes a skin of the editor's defaults)\n",
                     in.c_str());
        return 1;
    }
    const std::optional<std::u16string> target = tools::DevicePathOf(out, &error);
    if (!target) {
        std::fprintf(stderr, "garbwise-check: cannot write %s\n", error.c_str());
        return 2;
    }
    if (SaveSkin(reinterpret_cast<const WCHAR*>(target->c_str()), skin.get()) != 1) {
        std::fprintf(stderr, "garbwise-check: cannot write %s: %s\n", out.c_str(),
                     kernel::DescribeError(GetLastError()).c_str());
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    tools::CheckOptions options;
    std::vector<std::string> files;
    bool rewrite = false;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i)
                files.push_back(argv[i]);
            break;
        }
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--qvga")
            options.screen = tools::Screen::Qvga;
        else if (arg == "--rewrite")
            rewrite = true;
        else if (arg == "--force")
            force = true;
        else if (arg.size() > 1 && arg[0] == '-')
            return UsageError("unknown option '" + arg + "'");
        else
            files.push_back(arg);
    }
    if (rewrite) {
        if (files.size() != 2)
            return UsageError("--rewrite needs a skin file and an output file");
        return Rewrite(files[0], files[1], force);
    }
    if (files.empty())
        return UsageError("needs at least one skin file");

    tools::StartPlatform();
    int status = 0;
    for (const std::string& file : files) {
        const tools::CheckReport report = tools::CheckSkin(file, options);
        if (!report.error.empty()) {
            std::fprintf(stderr, "garbwise-check: cannot check %s\n", report.error.c_str());
            status = 2;
            continue;
        }
        for (const tools::Finding& finding : report.findings)
            std::printf("%s:%s:%s: %s\n", file.c_str(), finding.section.c_str(), finding.key.c_str(),
                        finding.message.c_str());
        if (!report.findings.empty() && status == 0)
            status = 1;
    }
    return status;
}
