// garbwise-render: draws a skin's items to a PNG file, exactly as the editor's preview draws
// them, with fixed device figures (or those given), so a picture is the same on every machine.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/cli.h"
#include "common/render.h"
#include "skin/vantel_skin.h"

namespace {

const char kUsage[] = R"(Usage: garbwise-render [OPTION]... SKIN.skin.ini OUT.png
Draws the items of a skin to a PNG picture, exactly as the Vantel Garbwise editor's preview draws
them: battery, program memory, store memory, brightness, storage card and storage, stacked in
that order with the skin's margin, on the Today screen's white background.

What is drawn:
  --item KIND          only that item (battery, memory, store, brightness, card, storage), its
                       origin at pixel (0, 0), the picture reaching to the bottom-right corner
                       of its bounds
  --sheet              a table of states in one picture: the battery at 5, 15, 30, 60, 100 %
                       and charging, the brightness at 0, half and maximum, and the other items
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

Pictures are at most 8192 x 8192 pixels: a skin whose parts lie further out is refused.
A charging battery is drawn at the step of its animation that a freshly opened preview shows
first (the fill at 20 %, or empty below 20 %).

Exit status: 0 when the picture was written, 1 when the skin cannot be read or the picture
cannot be drawn or written, 2 for a wrong command line.
)";

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "garbwise-render: %s\nTry 'garbwise-render --help' for more information.\n", message.c_str());
    return 2;
}

int Failure(const std::string& message)
{
    std::fprintf(stderr, "garbwise-render: %s\n", message.c_str());
    return 1;
}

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

} // namespace

int main(int argc, char** argv)
{
    tools::RenderRequest request;
    int kind = -1;
    bool sheet = false;
    std::vector<std::string> files;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i)
                files.push_back(argv[i]);
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        std::optional<std::string> inlineValue;
        if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < argc)
                return std::string(argv[++i]);
            return std::nullopt;
        };
        auto flag = [&]() { return !inlineValue; };

        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--sheet" && flag()) {
            sheet = true;
        } else if (arg == "--qvga" && flag()) {
            request.screen = tools::Screen::Qvga;
        } else if (arg == "--charging" && flag()) {
            request.figures.charging = true;
        } else if (arg == "--ac" && flag()) {
            request.figures.externalPower = true;
        } else if (arg == "--item") {
            const auto v = value();
            if (!v)
                return UsageError("--item needs a kind");
            kind = tools::ItemKindFromName(*v);
            if (kind < 0)
                return UsageError("unknown item '" + *v + "' (battery, memory, store, brightness, card or storage)");
        } else if (arg == "--background") {
            const auto v = value();
            const auto colour = v && !v->empty() ? ParseColour(*v) : std::nullopt;
            if (!colour)
                return UsageError("--background needs a colour RRGGBB, such as FFFFFF");
            request.background = *colour;
        } else if (arg == "--battery") {
            const auto v = value();
            const auto n = v ? tools::ParseNumber(*v, 0, 255) : std::nullopt;
            if (!n || (*n > 100 && *n != 255))
                return UsageError("--battery needs a percent 0..100, or 255 for no figure");
            request.figures.batteryPercent = static_cast<int>(*n);
        } else if (arg == "--backlight" || arg == "--backlight-max") {
            const auto v = value();
            const auto n = v ? tools::ParseNumber(*v, 0, 0x7FFFFFFF) : std::nullopt;
            if (!n)
                return UsageError(arg + " needs a level 0..2147483647");
            (arg == "--backlight" ? request.figures.backlight : request.figures.backlightMax) =
                static_cast<std::uint32_t>(*n);
        } else if (arg == "--memory" || arg == "--store" || arg == "--card") {
            const auto v = value();
            tools::DeviceFigures& f = request.figures;
            std::uint64_t* free = arg == "--memory" ? &f.memoryFree : arg == "--store" ? &f.storeFree : &f.cardFree;
            std::uint64_t* total = arg == "--memory" ? &f.memoryTotal : arg == "--store" ? &f.storeTotal : &f.cardTotal;
            if (!v || !ParsePair(*v, free, total))
                return UsageError(arg + " needs FREE_KB:TOTAL_KB with free at most total, such as 30720:65536");
        } else {
            return UsageError("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    if (files.size() != 2)
        return UsageError(files.size() < 2 ? "needs a skin file and an output file" : "too many files");
    if (sheet && kind >= 0)
        return UsageError("--item and --sheet cannot be used together");

    tools::StartPlatform();
    std::string error;
    std::unique_ptr<CVantelSkin> skin(tools::OpenSkin(files[0], &error));
    if (!skin)
        return Failure("cannot open skin " + error);
    if (!tools::HoldsSkinSections(files[0]))
        std::fprintf(stderr,
                     "garbwise-render: warning: %s holds no section of a skin (is it UTF-16LE text?); its items are "
                     "drawn with the editor's defaults\n",
                     files[0].c_str());

    const tools::Picture picture = sheet       ? tools::RenderSheet(skin.get(), request)
                                   : kind >= 0 ? tools::RenderItem(skin.get(), kind, request)
                                               : tools::RenderStack(skin.get(), request);
    if (!picture.error.empty())
        return Failure(files[0] + ": " + picture.error);
    error = tools::WritePicture(picture.surface, files[1]);
    if (!error.empty())
        return Failure(error);
    return 0;
}
