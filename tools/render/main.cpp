// garbwise-render: draws a skin's items to a PNG file, exactly as the editor's preview draws
// them, with fixed device figures (or those given), so a picture is the same on every machine.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skin_tools/cli.h"
#include "skin_tools/gallery.h"
#include "skin_tools/render.h"
#include "skin_tools/animate.h"
#include "skin_tools/pack.h"
#include "skin_tools/sheet_diff.h"
#include "platform/kernel/files.h"
#include "platform/gdi/surface.h"
#include "skin/vantel_skin.h"

namespace {

const char kUsage[] = R"(Usage: garbwise-render [OPTION]... SKIN.skin.ini OUT.png
  or:  garbwise-render --gallery [OPTION]... FOLDER OUT.png
  or:  garbwise-render --diff [OPTION]... OLD.skin.ini NEW.skin.ini OUT.png
  or:  garbwise-render --animate [--frames N] [--delay MS] [OPTION]... SKIN.skin.ini OUT.gif
  or:  garbwise-render --pack FOLDER OUT.zip
Draws the items of a skin to a PNG picture (OUT "-" writes it to standard output), exactly as the Vantel Garbwise editor's preview draws
them: battery, program memory, store memory, brightness, storage card and storage, stacked in
that order with the skin's margin, on the Today screen's white background.

What is drawn:
  --item KIND          only that item (battery, memory, store, brightness, card, storage), its
                       origin at pixel (0, 0), the picture reaching to the bottom-right corner
                       of its bounds
  --sheet              a table of states in one picture: the battery at 5, 15, 30, 60, 100 %
                       and charging, the brightness at 0, half and maximum, and the memory and
                       storage items at low, middle and high use (10, 50, 90 % of their totals)
  --gallery            every skin under FOLDER, found as the editor's catalogue finds them
                       (file names holding ".skin.ini", subfolders included), each drawn
                       once as without options, in one contact sheet grouped by folder
                       (FOLDER first, then its subfolders, each under its heading, in name
                       order), each captioned with the skin's name (or its file's) and its
                       vendor; large galleries shrink every picture by a whole
                       factor to stay within the size limit. A skin that cannot be read is
                       listed on standard error with its reason (and in the sheet), the
                       others are still drawn, and the exit status is 1. On a terminal,
                       standard error shows a progress bar.
  --diff               what a change does to the pictures: the --sheet of OLD and of NEW side
                       by side, and a third panel with every pixel that differs marked in
                       magenta over NEW faded; each row keeps the caption of its state. Both
                       sheets are drawn with the same options. For git difftool, see the
                       README
  --animate            a looping GIF of the six items through the device's states: the
                       battery discharging from 100 % to 0, charging again (with the
                       device's charging animation, one step per frame), the brightness
                       slider from 0 to its maximum, and the storage card filling up; the
                       other figures as given. Frames that repeat the one before are
                       merged into one longer frame. At most 256 colours in all are kept
                       exactly; more are reduced by giflib's median cut over all frames
  --pack               a skin pack: every skin under FOLDER (found as --gallery finds them)
                       and every picture it names, in one .zip file, with their paths under
                       FOLDER; the editor opens such a pack (File > Open) and unpacks it
                       into the user's skins folder. A picture that is missing or lies
                       outside FOLDER is left out with a warning
  --frames N           with --animate: frames per phase, 2..1000 (default 20)
  --delay MS           with --animate: milliseconds per frame, 10..60000 (default 100; GIF
                       counts hundredths of a second)
  --qvga               the QVGA device (240 x 320) instead of VGA (480 x 640): its system font,
                       a 240-pixel Today screen, and every device pixel drawn as a 2 x 2 block,
                       as the editor shows a QVGA screen, so the skin has the size it has on
                       that device; VGA pictures are one pixel per device pixel
  --background RRGGBB  background colour (default FFFFFF)

Device figures (fixed defaults, never this machine's):
  --battery PERCENT    battery charge, 0..100, or 255 for "no figure" (default 80)
  --charging           the battery is charging (flag 8); implies --ac
  --ac                 on external power (default: battery power)
  --backlight LEVEL    backlight level for both power sources (default 10)
  --backlight-max MAX  the backlight's maximum level (default 20)
  --memory FREE_KB:TOTAL_KB   program memory (default 30720:65536)
  --store FREE_KB:TOTAL_KB    object store (default 98304:131072)
  --card FREE_KB:TOTAL_KB     the storage card "\Storage Card", which the renderer gives the
                              storage card and storage items (default 1536000:2097152)

  -h, --help           show this help and exit
      --version        show the version and exit

Options may come before, between or after the files; "--" ends them. A long option may be
shortened to any prefix that names it alone, and takes its value as "--item=battery" or
"--item battery".

Pictures are at most 8192 x 8192 pixels: a skin whose parts lie further out is refused.
A charging battery is drawn at the step of its animation that a freshly opened preview shows
first (the fill at 20 %, or empty below 20 %).

Exit status: 0 when the picture was written, 1 when the skin cannot be read or the picture
cannot be drawn or written (standard output included), or when a skin of a gallery could not be
drawn, 2 for a wrong command line.
With --diff, the statuses of diff(1): 0 when the two sheets are the same pixel for pixel, 1 when
they differ (the picture was written in both cases), 2 for trouble: a wrong command line, a skin
that cannot be read or holds no section of a skin, a picture that cannot be drawn or written.
)";

constexpr char kProgram[] = "garbwise-render";

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, tools::Printable(message).c_str(),
                 kProgram);
    return 2;
}

int Failure(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, tools::Printable(message).c_str());
    return 1;
}

// The picture as PNG to standard output, for OUT "-".
std::string WriteToStandardOutput(const gdi::Surface& surface)
{
    const std::vector<std::uint8_t> png = gdi::EncodePng(surface);
    if (png.empty())
        return "cannot write the picture: encoding the PNG failed";
    // A failed write is reported once, by the check of standard output at exit.
    tools::WriteStandardOutput(png.data(), png.size());
    return "";
}

enum Option {
    kItem = 1000,
    kSheet,
    kGallery,
    kDiff,
    kAnimate,
    kPack,
    kFrames,
    kDelay,
    kQvga,
    kBackground,
    kBattery,
    kCharging,
    kAc,
    kBacklight,
    kBacklightMax,
    kMemory,
    kStore,
    kCard,
    kVersion,
};

const option kOptions[] = {
    {"item", required_argument, nullptr, kItem},
    {"sheet", no_argument, nullptr, kSheet},
    {"gallery", no_argument, nullptr, kGallery},
    {"diff", no_argument, nullptr, kDiff},
    {"animate", no_argument, nullptr, kAnimate},
    {"pack", no_argument, nullptr, kPack},
    {"frames", required_argument, nullptr, kFrames},
    {"delay", required_argument, nullptr, kDelay},
    {"qvga", no_argument, nullptr, kQvga},
    {"background", required_argument, nullptr, kBackground},
    {"battery", required_argument, nullptr, kBattery},
    {"charging", no_argument, nullptr, kCharging},
    {"ac", no_argument, nullptr, kAc},
    {"backlight", required_argument, nullptr, kBacklight},
    {"backlight-max", required_argument, nullptr, kBacklightMax},
    {"memory", required_argument, nullptr, kMemory},
    {"store", required_argument, nullptr, kStore},
    {"card", required_argument, nullptr, kCard},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

bool ParsePair(const std::string& text, std::uint64_t* free, std::uint64_t* total)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    constexpr std::int64_t kMaxKb = std::int64_t{1} << 40; // 1 PB
    const auto f = tools::ParseNumber(text.substr(0, colon), 0, kMaxKb);
    const auto t = tools::ParseNumber(text.substr(colon + 1), 0, kMaxKb);
    if (!f || !t || *f > *t)
        return false;
    *free = static_cast<std::uint64_t>(*f);
    *total = static_cast<std::uint64_t>(*t);
    return true;
}

std::optional<COLORREF> ParseColour(const std::string& text)
{
    std::string hex = text[0] == '#' ? text.substr(1) : text;
    if (hex.size() != 6)
        return std::nullopt;
    unsigned value = 0;
    for (char c : hex) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return RGB(static_cast<int>(value >> 16), static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF));
}

// One line that rewrites itself: "[#####.....] 120/1000".
void ShowProgress(int done, int total)
{
    constexpr int kWidth = 40;
    static int shown = -1;
    const int filled = total > 0 ? done * kWidth / total : kWidth;
    if (filled == shown && done != total)
        return;
    shown = filled;
    // Each skin is read first, then drawn.
    const int skins = total / 2;
    const bool drawing = done > skins;
    std::fprintf(stderr, "\r[%s%s] %s %d/%d ", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), drawing ? "drawing" : "reading",
                 drawing ? done - skins : done, skins);
    if (done == total)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

int DrawGallery(const std::string& folder, const std::string& out, const tools::RenderRequest& request)
{
    tools::StartPlatform();
    std::vector<std::string> paths;
    std::string error;
    if (!tools::FindSkins(folder, &paths, &error))
        return Failure(error);
    if (paths.empty())
        return Failure(folder + ": no skin found (no file name holds \".skin.ini\")");
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const tools::Gallery gallery =
        tools::RenderGallery(folder, paths, request, terminal ? ShowProgress : std::function<void(int, int)>());
    if (!gallery.error.empty())
        return Failure(folder + ": " + gallery.error);
    int failed = 0;
    for (const tools::GalleryTile& tile : gallery.tiles) {
        if (tile.error.empty())
            continue;
        ++failed;
        const std::string path = (std::filesystem::path(folder) / tile.label).lexically_normal().string();
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, tools::Printable(path).c_str(),
                     tools::Printable(tile.error).c_str());
    }
    error = out == "-" ? WriteToStandardOutput(gallery.surface) : tools::WritePicture(gallery.surface, out);
    if (!error.empty())
        return Failure(error);
    if (failed > 0)
        std::fprintf(stderr, "%s: %d of %zu skins could not be drawn\n", kProgram, failed, paths.size());
    return failed > 0 ? 1 : 0;
}

// The status a lost write to standard output gives: 1, or 2 for --diff, whose 1 means "differ".
int outputFailureStatus = 1;

// --diff: the sheets of two skins and their changed pixels. Statuses as diff(1)'s.
int DrawDiff(const std::string& oldPath, const std::string& newPath, const std::string& out,
             const tools::RenderRequest& request)
{
    tools::StartPlatform();
    std::unique_ptr<CVantelSkin> skins[2];
    const std::string* paths[2] = {&oldPath, &newPath};
    for (int i = 0; i < 2; ++i) {
        std::string error;
        skins[i].reset(tools::OpenSkin(*paths[i], &error));
        if (!skins[i]) {
            Failure("cannot open skin " + error);
            return 2;
        }
        // A picture of the editor's defaults would hide what the file really holds.
        if (!tools::HoldsSkinSections(*paths[i])) {
            Failure(*paths[i] + " holds no section of a skin");
            return 2;
        }
    }
    const tools::SheetDiff diff = tools::DiffSheets(skins[0].get(), skins[1].get(), request);
    if (!diff.error.empty()) {
        Failure(diff.error);
        return 2;
    }
    const std::string error = out == "-" ? WriteToStandardOutput(diff.surface) : tools::WritePicture(diff.surface, out);
    if (!error.empty()) {
        Failure(error);
        return 2;
    }
    return diff.changed > 0 ? 1 : 0;
}

// --pack: the skins of a folder with their pictures in one .zip.
int WriteFolderPack(const std::string& folder, const std::string& out)
{
    tools::StartPlatform();
    std::vector<std::string> warnings;
    std::string error;
    const std::vector<tools::PackEntry> entries = tools::FolderPackEntries(folder, &warnings, &error);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "%s: warning: %s\n", kProgram, tools::Printable(warning).c_str());
    if (entries.empty())
        return Failure(error.empty() ? folder + ": no skin could be read" : error);
    error = tools::WritePack(out, entries);
    if (!error.empty())
        return Failure(error);
    return 0;
}

// --animate: the states as a looping GIF.
int DrawAnimation(const std::string& skinPath, const std::string& out, const tools::AnimationRequest& request)
{
    tools::StartPlatform();
    std::string error;
    std::unique_ptr<CVantelSkin> skin(tools::OpenSkin(skinPath, &error));
    if (!skin)
        return Failure("cannot open skin " + error);
    const tools::Animation animation = tools::RenderAnimation(skin.get(), request);
    if (!animation.error.empty())
        return Failure(skinPath + ": " + animation.error);
    tools::GifOptions options;
    options.loop = true;
    const std::vector<std::uint8_t> gif = tools::EncodeGif(
        animation.width, animation.height, tools::MergeRepeatedFrames(animation.frames), options, &error);
    if (gif.empty())
        return Failure("cannot write the animation: " + error);
    if (out == "-") {
        tools::WriteStandardOutput(gif.data(), gif.size());
        return 0;
    }
    if (const DWORD failure = kernel::ReplaceFileContent(out, gif.data(), gif.size()); failure != ERROR_SUCCESS)
        return Failure("cannot write " + out + ": " + kernel::DescribeError(failure));
    return 0;
}

int Run(int argc, char** argv)
{
    tools::RenderRequest request;
    int kind = -1;
    bool sheet = false;
    bool gallery = false;
    bool diff = false;
    bool animate = false;
    bool pack = false;
    int frames = -1;
    int delayMs = -1;

    opterr = 0;
    for (;;) {
        const int o = getopt_long(argc, argv, ":h", kOptions, nullptr);
        if (o == -1)
            break;
        const std::string value = optarg ? optarg : "";
        switch (o) {
        case 'h':
            tools::WriteStandardOutput(kUsage, sizeof kUsage - 1);
            return 0;
        case kVersion:
            tools::PrintVersion(kProgram);
            return 0;
        case kSheet:
            sheet = true;
            break;
        case kGallery:
            gallery = true;
            break;
        case kAnimate:
            animate = true;
            break;
        case kPack:
            pack = true;
            break;
        case kFrames:
        case kDelay: {
            const bool isFrames = o == kFrames;
            const auto n = tools::ParseNumber(value, isFrames ? 2 : 10, isFrames ? 1000 : 60000);
            if (!n)
                return UsageError(isFrames ? "--frames needs a number of frames per phase, 2..1000"
                                           : "--delay needs milliseconds per frame, 10..60000");
            (isFrames ? frames : delayMs) = static_cast<int>(*n);
            break;
        }
        case kDiff:
            diff = true;
            outputFailureStatus = 2;
            break;
        case kQvga:
            request.screen = tools::Screen::Qvga;
            break;
        case kCharging:
            request.figures.charging = true;
            break;
        case kAc:
            request.figures.externalPower = true;
            break;
        case kItem:
            kind = tools::ItemKindFromName(value);
            if (kind < 0)
                return UsageError("unknown item '" + value + "' (battery, memory, store, brightness, card or storage)");
            break;
        case kBackground: {
            const auto colour = !value.empty() ? ParseColour(value) : std::nullopt;
            if (!colour)
                return UsageError("--background needs a colour RRGGBB, such as FFFFFF");
            request.background = *colour;
            break;
        }
        case kBattery: {
            const auto n = tools::ParseNumber(value, 0, 255);
            if (!n || (*n > 100 && *n != 255))
                return UsageError("--battery needs a percent 0..100, or 255 for no figure");
            request.figures.batteryPercent = static_cast<int>(*n);
            break;
        }
        case kBacklight:
        case kBacklightMax: {
            const std::string name = o == kBacklight ? "--backlight" : "--backlight-max";
            const auto n = tools::ParseNumber(value, 0, 0x7FFFFFFF);
            if (!n)
                return UsageError(name + " needs a level 0..2147483647");
            (o == kBacklight ? request.figures.backlight : request.figures.backlightMax) =
                static_cast<std::uint32_t>(*n);
            break;
        }
        case kMemory:
        case kStore:
        case kCard: {
            const std::string name = o == kMemory ? "--memory" : o == kStore ? "--store" : "--card";
            tools::DeviceFigures& f = request.figures;
            std::uint64_t* free = o == kMemory ? &f.memoryFree : o == kStore ? &f.storeFree : &f.cardFree;
            std::uint64_t* total = o == kMemory ? &f.memoryTotal : o == kStore ? &f.storeTotal : &f.cardTotal;
            if (!ParsePair(value, free, total))
                return UsageError(name + " needs FREE_KB:TOTAL_KB with free at most total, such as 30720:65536");
            break;
        }
        default: // '?' or ':'
            return UsageError(tools::OptionError(kOptions, o, argc, argv));
        }
    }
    const std::vector<std::string> files(argv + optind, argv + argc);
    if (pack) {
        if (gallery || sheet || diff || animate || kind >= 0)
            return UsageError("--pack takes no other mode");
        if (files.size() != 2)
            return UsageError(files.size() < 2 ? "--pack needs a folder and an output file" : "too many files");
        return WriteFolderPack(files[0], files[1]);
    }
    if ((frames >= 0 || delayMs >= 0) && !animate)
        return UsageError(std::string(frames >= 0 ? "--frames" : "--delay") + " needs --animate");
    if (animate) {
        if (gallery || sheet || diff || kind >= 0)
            return UsageError(std::string("--animate and ") +
                              (gallery ? "--gallery"
                               : sheet ? "--sheet"
                               : diff  ? "--diff"
                                       : "--item") +
                              " cannot be used together");
        if (files.size() != 2)
            return UsageError(files.size() < 2 ? "needs a skin file and an output file" : "too many files");
        tools::AnimationRequest animation;
        animation.render = request;
        if (frames >= 0)
            animation.framesPerPhase = frames;
        if (delayMs >= 0)
            animation.delayMs = delayMs;
        return DrawAnimation(files[0], files[1], animation);
    }
    if (diff) {
        if (gallery || sheet || kind >= 0)
            return UsageError(std::string("--diff and ") +
                              (gallery ? "--gallery"
                               : sheet ? "--sheet"
                                       : "--item") +
                              " cannot be used together");
        if (files.size() != 3)
            return UsageError(files.size() < 3 ? "--diff needs the old skin, the new skin and an output file"
                                               : "too many files");
        return DrawDiff(files[0], files[1], files[2], request);
    }
    if (files.size() != 2)
        return UsageError(files.size() < 2
                              ? (gallery ? "needs a folder and an output file" : "needs a skin file and an output file")
                              : "too many files");
    if (sheet && kind >= 0)
        return UsageError("--item and --sheet cannot be used together");
    if (gallery && (sheet || kind >= 0))
        return UsageError(std::string("--gallery and ") + (sheet ? "--sheet" : "--item") + " cannot be used together");
    if (gallery)
        return DrawGallery(files[0], files[1], request);

    tools::StartPlatform();
    std::string error;
    std::unique_ptr<CVantelSkin> skin(tools::OpenSkin(files[0], &error));
    if (!skin)
        return Failure("cannot open skin " + error);
    if (!tools::HoldsSkinSections(files[0]))
        std::fprintf(stderr,
                     "%s: warning: %s holds no section of a skin; its items are drawn with the editor's "
                     "defaults\n",
                     kProgram, tools::Printable(files[0]).c_str());

    const tools::Picture picture = sheet       ? tools::RenderSheet(skin.get(), request)
                                   : kind >= 0 ? tools::RenderItem(skin.get(), kind, request)
                                               : tools::RenderStack(skin.get(), request);
    if (!picture.error.empty())
        return Failure(files[0] + ": " + picture.error);
    // "-" is standard output, as for other Unix tools; "./-" names a file.
    error = files[1] == "-" ? WriteToStandardOutput(picture.surface) : tools::WritePicture(picture.surface, files[1]);
    if (!error.empty())
        return Failure(error);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int status = Run(argc, argv);
    return tools::FinishStandardOutput(kProgram, status, outputFailureStatus);
}
