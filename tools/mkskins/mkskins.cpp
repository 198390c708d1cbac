// Builds the bundled skins: each document is made in code, written by SaveSkin (so the files are
// in the editor's own byte form) and given its icons.
//
//   mkskins <skins folder>           writes the skins and their icons into the folder
//   mkskins --check <skins folder>   builds them in a scratch folder and answers 1 when the
//                                    folder's files differ (skin files byte for byte, icons
//                                    pixel for pixel)
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/ptr_array.h"
#include "draw/glass.h"
#include "gif_writer.h"
#include "icon_art.h"
#include "platform/kernel/files.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"

namespace fs = std::filesystem;
using namespace mkskins;

namespace {

struct Palette {
    COLORREF color1, color2, color3, color4, border;
};

struct Part {
    RECT bar;
    RECT text;
    RECT label;
    int iconX, iconY;
};

struct Item {
    const char* section; // also the icon's name
    IconKind icon;
    const char16_t* label;
};

// Labels without descenders (g, p, q, y): the item's font is 95 % of its rectangle's height and
// its line about 1.2 times that, so the device cuts the lowest rows of any text in a rectangle
// taller than 8 pixels. Letters that stay above the baseline are shown whole.
const Item kItems[] = {
    {.section = "battery", .icon = IconKind::Battery, .label = u"Power"},
    {.section = "memory", .icon = IconKind::Memory, .label = u"RAM"},
    {.section = "store", .icon = IconKind::Store, .label = u"Store"},
    {.section = "card", .icon = IconKind::Card, .label = u"Card"},
    {.section = "storage", .icon = IconKind::Storage, .label = u"File store"},
    {.section = "brightness", .icon = IconKind::Brightness, .label = u"Screen"},
};

struct Design {
    const char* file;       // relative to the skins folder
    const char* iconPrefix; // icon names are <prefix><section>.<ext>, beside the skin file
    bool gif;               // GIF icons keyed with RGB(1, 255, 1) instead of PNG with alpha
    const char16_t* name;
    const char16_t* vendor;
    const char16_t* vendorUrl;
    RECT margin;
    COLORREF status, label;
    COLORREF sliderText, sliderLabel; // the brightness item takes no shared colours
    Palette red, yellow, green, gray, slider;
    bool allZones;
    int redLimit, yellowLimit;
    bool labelVisible, labelBold, textBold;
    Part indicator; // battery, memory, store, card, storage
    Part brightness;
    IconTheme theme;
};

constexpr Rgba C(double r, double g, double b, double a = 1) { return Rgba{r, g, b, a}; }

// A palette in the order of its keys in the file: Color1, Color2, Color3, Color4, Border.
constexpr Palette P(COLORREF color1, COLORREF color2, COLORREF color3, COLORREF color4, COLORREF border)
{
    return Palette{.color1 = color1, .color2 = color2, .color3 = color3, .color4 = color4, .border = border};
}

// The key colour of GIF icons: pixels of exactly this colour are not drawn.
constexpr std::uint32_t kKeyRgb = 0x01FF01;

// clang-format off
const Design kDesigns[] = {
    {
        // Light glass on a light Today theme: navy texts, blue glass icons.
        .file = "aqua.skin.ini",
        .iconPrefix = "aqua-",
        .gif = false,
        .name = u"Aqua",
        .vendor = u"Garbwise",
        .vendorUrl = u"https://example.org/garbwise/skins",
        .margin = {2, 2, 2, 2},
        .status = RGB(16, 52, 110),
        .label = RGB(40, 44, 56),
        .sliderText = RGB(16, 52, 110),
        .sliderLabel = RGB(40, 44, 56),
        .red =    P(RGB(255, 196, 190), RGB(250, 112, 104), RGB(208, 28, 24), RGB(250, 92, 80), RGB(116, 0, 0)),
        .yellow = P(RGB(255, 250, 204), RGB(255, 226, 112), RGB(226, 166, 0), RGB(255, 214, 72), RGB(128, 88, 0)),
        .green =  P(RGB(214, 255, 208), RGB(128, 228, 118), RGB(28, 156, 40), RGB(108, 218, 88), RGB(0, 86, 12)),
        .gray =   P(RGB(250, 250, 250), RGB(226, 228, 232), RGB(168, 174, 182), RGB(214, 218, 222), RGB(98, 104, 112)),
        .slider = P(RGB(220, 240, 255), RGB(140, 200, 255), RGB(20, 108, 208), RGB(90, 170, 250), RGB(10, 50, 120)),
        .allZones = true,
        .redLimit = 10,
        .yellowLimit = 25,
        .labelVisible = true,
        .labelBold = true,
        .textBold = true,
        .indicator =  {.bar = {40, 19, 344, 33}, .text = {348, 14, 460, 36}, .label = {40, 0, 140, 18}, .iconX = 0, .iconY = 2},
        .brightness = {.bar = {40, 18, 344, 36}, .text = {348, 14, 460, 36}, .label = {40, 0, 140, 18}, .iconX = 0, .iconY = 2},
        .theme = {.outline = C(20, 60, 120), .bodyTop = C(150, 205, 255), .bodyBottom = C(30, 105, 200),
                  .face = C(225, 240, 255), .accent = C(80, 210, 110), .sun = C(255, 205, 50),
                  .highlight = C(255, 255, 255, 0.55), .antialias = true},
    },
    {
        // Flat and crisp, one row per item; keyed GIF icons as older plug-in skins have them.
        .file = "classic.skin.ini",
        .iconPrefix = "classic-",
        .gif = true,
        .name = u"Classic",
        .vendor = u"Garbwise",
        .vendorUrl = u"https://example.org/garbwise/skins",
        .margin = {0, 0, 0, 0},
        .status = RGB(0, 0, 0),
        .label = RGB(0, 0, 128),
        .sliderText = RGB(0, 0, 0),
        .sliderLabel = RGB(0, 0, 128),
        .red =    P(RGB(255, 128, 128), RGB(240, 64, 64), RGB(200, 0, 0), RGB(232, 40, 40), RGB(0, 0, 0)),
        .yellow = P(RGB(255, 255, 168), RGB(255, 232, 64), RGB(220, 180, 0), RGB(244, 208, 32), RGB(0, 0, 0)),
        .green =  P(RGB(168, 255, 168), RGB(64, 220, 64), RGB(0, 150, 0), RGB(40, 190, 40), RGB(0, 0, 0)),
        .gray =   P(RGB(255, 255, 255), RGB(236, 236, 236), RGB(204, 204, 204), RGB(228, 228, 228), RGB(64, 64, 64)),
        .slider = P(RGB(255, 255, 255), RGB(220, 220, 255), RGB(60, 60, 200), RGB(120, 120, 240), RGB(0, 0, 64)),
        .allZones = true,
        .redLimit = 10,
        .yellowLimit = 25,
        .labelVisible = true,
        .labelBold = false,
        .textBold = true,
        .indicator =  {.bar = {136, 11, 340, 25}, .text = {344, 8, 460, 28}, .label = {36, 8, 132, 28}, .iconX = 0, .iconY = 2},
        .brightness = {.bar = {136, 8, 340, 28}, .text = {344, 8, 460, 28}, .label = {36, 8, 132, 28}, .iconX = 0, .iconY = 2},
        .theme = {.outline = C(40, 40, 40), .bodyTop = C(250, 250, 240), .bodyBottom = C(250, 250, 240),
                  .face = C(200, 200, 190), .accent = C(40, 160, 60), .sun = C(250, 200, 0),
                  .highlight = C(0, 0, 0, 0), .antialias = false},
    },
    {
        // Dark glass with amber details; each bar takes the one colour of its zone.
        .file = "dark/carbon.skin.ini",
        .iconPrefix = "",
        .gif = false,
        .name = u"Carbon",
        .vendor = u"Garbwise",
        .vendorUrl = u"https://example.org/garbwise/skins",
        .margin = {4, 2, 4, 2},
        .status = RGB(24, 24, 28),
        .label = RGB(168, 68, 0),
        .sliderText = RGB(24, 24, 28),
        .sliderLabel = RGB(168, 68, 0),
        .red =    P(RGB(255, 150, 130), RGB(220, 70, 50), RGB(150, 20, 10), RGB(200, 50, 30), RGB(40, 5, 0)),
        .yellow = P(RGB(255, 230, 150), RGB(240, 170, 40), RGB(170, 100, 0), RGB(225, 145, 20), RGB(50, 30, 0)),
        .green =  P(RGB(190, 240, 170), RGB(110, 200, 80), RGB(40, 120, 20), RGB(90, 170, 50), RGB(10, 40, 5)),
        .gray =   P(RGB(140, 142, 150), RGB(90, 92, 100), RGB(45, 47, 52), RGB(75, 77, 85), RGB(10, 10, 12)),
        .slider = P(RGB(255, 220, 170), RGB(255, 160, 60), RGB(200, 90, 0), RGB(255, 140, 30), RGB(60, 25, 0)),
        .allZones = false,
        .redLimit = 15,
        .yellowLimit = 35,
        .labelVisible = true,
        .labelBold = true,
        .textBold = false,
        .indicator =  {.bar = {40, 20, 460, 36}, .text = {340, 0, 460, 18}, .label = {40, 0, 160, 18}, .iconX = 0, .iconY = 4},
        .brightness = {.bar = {40, 18, 460, 36}, .text = {340, 0, 460, 18}, .label = {40, 0, 160, 18}, .iconX = 0, .iconY = 4},
        .theme = {.outline = C(15, 15, 18), .bodyTop = C(100, 102, 110), .bodyBottom = C(40, 42, 48),
                  .face = C(160, 162, 170), .accent = C(255, 140, 30), .sun = C(255, 140, 30),
                  .highlight = C(255, 255, 255, 0.25), .antialias = true},
    },
};
// clang-format on

PtrArray* Palettes(std::initializer_list<Palette> palettes)
{
    PtrArray* list = NewPtrArray(10);
    for (const Palette& p : palettes)
        list->Push(static_cast<CColorMap*>(new CGlassRoundRect(p.color1, p.color2, p.color3, p.color4, p.border)));
    return list;
}

std::u16string U16(const std::string& text)
{
    return std::u16string(text.begin(), text.end()); // our names are ASCII
}

ItemStyle* MakeStyle(const Design& d, const Item& item, const std::string& iconName)
{
    bool slider = item.icon == IconKind::Brightness;
    const Part& part = slider ? d.brightness : d.indicator;
    auto* s = new ItemStyle;
    s->SetIconFile(U16(iconName).c_str());
    s->SetIconPos(part.iconX, part.iconY);
    s->SetIndicatorVisible(true);
    s->indicatorRect = part.bar;
    s->SetAllZones(d.allZones);
    s->SetRedLimit(d.redLimit);
    s->SetYellowLimit(d.yellowLimit);
    s->SetTextVisible(true);
    s->textBold = d.textBold;
    s->textRect = part.text;
    s->SetLabelVisible(d.labelVisible);
    s->labelBold = d.labelBold;
    s->labelRect = part.label;
    s->SetLabel(item.label);
    if (slider) {
        s->textColor = d.sliderText;
        s->textColorSet = true;
        s->labelColor = d.sliderLabel;
        s->labelColorSet = true;
        s->SetZones(Palettes({d.slider}));
    } else {
        s->textColor = d.status;
        s->labelColor = d.label;
        s->SetZones(Palettes({d.red, d.yellow, d.green, d.gray}));
    }
    return s;
}

bool WriteIcon(const Design& d, const Item& item, const fs::path& path)
{
    Picture picture = DrawIcon(item.icon, d.theme, 32);
    if (d.gif) {
        return WriteGif(path.string(), picture.width, picture.height, KeyedPixels(picture, kKeyRgb), kKeyRgb);
    }
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgba& c = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            auto q = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
            image.setPixel(x, y, qRgba(q(c.r), q(c.g), q(c.b), q(c.a * 255)));
        }
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") &&
           kernel::ReplaceFileContent(path.string(), encoded.constData(), static_cast<std::size_t>(encoded.size())) ==
               ERROR_SUCCESS;
}

// Writes every design into folder; answers the files written, relative to the folder.
bool Build(const fs::path& folder, std::vector<fs::path>& written)
{
    for (const Design& d : kDesigns) {
        fs::path file = folder / d.file;
        fs::create_directories(file.parent_path());
        auto* skin = new CVantelSkin;
        skin->SetSkinName(d.name);
        skin->SetVendor(d.vendor);
        skin->SetVendorUrl(d.vendorUrl);
        skin->margin = d.margin;
        skin->sharedStatusColor = d.status;
        skin->sharedLabelColor = d.label;
        ItemStyle* styles[6];
        for (int i = 0; i < 6; ++i) {
            const Item& item = kItems[i];
            std::string iconName = std::string(d.iconPrefix) + item.section + (d.gif ? ".gif" : ".png");
            styles[i] = MakeStyle(d, item, iconName);
            fs::path iconPath = file.parent_path() / iconName;
            if (!WriteIcon(d, item, iconPath)) {
                std::fprintf(stderr, "mkskins: cannot write %s\n", iconPath.c_str());
                delete skin;
                return false;
            }
            written.push_back(fs::relative(iconPath, folder));
        }
        skin->SetBatteryStyle(styles[0]);
        skin->SetMemoryStyle(styles[1]);
        skin->SetStoreStyle(styles[2]);
        skin->SetCardStyle(styles[3]);
        skin->SetStorageStyle(styles[4]);
        skin->SetBrightnessStyle(styles[5]);
        std::u16string devicePath = kernel::DevicePath(fs::absolute(file).string());
        int saved = SaveSkin(devicePath.c_str(), skin);
        delete skin;
        if (!saved) {
            std::fprintf(stderr, "mkskins: cannot write %s\n", file.c_str());
            return false;
        }
        written.push_back(d.file);
    }
    return true;
}

std::vector<char> Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameIcon(const fs::path& a, const fs::path& b)
{
    QImage x(QString::fromStdString(a.string())), y(QString::fromStdString(b.string()));
    if (x.isNull() || y.isNull() || x.size() != y.size())
        return false;
    x = x.convertToFormat(QImage::Format_ARGB32);
    y = y.convertToFormat(QImage::Format_ARGB32);
    return x == y;
}

int Check(const fs::path& folder)
{
    fs::path scratch = fs::temp_directory_path() / ("mkskins-check-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    std::vector<fs::path> written;
    bool built = Build(scratch, written);
    int differences = built ? 0 : 1;
    for (const fs::path& relative : written) {
        fs::path ours = scratch / relative, theirs = folder / relative;
        bool same = relative.extension() == ".ini" ? fs::exists(theirs) && Bytes(ours) == Bytes(theirs)
                                                   : SameIcon(ours, theirs);
        if (!same) {
            std::fprintf(stderr, "mkskins: %s differs from what mkskins builds\n", theirs.c_str());
            ++differences;
        }
    }
    fs::remove_all(scratch);
    return differences == 0 ? 0 : 1;
}

const char kUsage[] = R"(Usage: mkskins [--check] SKINS_FOLDER
Builds the bundled skins of Vantel Garbwise into SKINS_FOLDER (normally data/skins of the
source tree): each skin document is made in code and written by the editor's own SaveSkin, with
its icons beside it. A build tool of the project: it is not installed.

  --check      build into a scratch folder and compare with SKINS_FOLDER instead (skin files
               byte for byte, icons pixel for pixel); nothing in SKINS_FOLDER changes
  -h, --help   show this help and exit

Exit status: 0 when the skins were written (or, with --check, are what mkskins builds), 1 when
they could not be written or differ, 2 for a wrong command line.
)";

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "mkskins: %s\nTry 'mkskins --help' for more information.\n", message.c_str());
    return 2;
}

int Run(int argc, char** argv)
{
    bool check = false;
    std::vector<std::string> folders;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } else if (options && arg == "--check") {
            check = true;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unrecognized option '" + arg + "'");
        } else {
            folders.push_back(arg);
        }
    }
    if (folders.size() != 1)
        return UsageError(folders.empty() ? "needs the skins folder" : "takes one skins folder");
    if (check)
        return Check(folders[0]);
    std::vector<fs::path> written;
    if (!Build(folders[0], written))
        return 1;
    for (const fs::path& p : written)
        std::printf("%s\n", p.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const fs::filesystem_error& error) {
        // A folder that cannot be made or read: "mkskins: cannot create folder /proc/x: ...".
        std::fprintf(stderr, "mkskins: %s\n", error.what());
        return 1;
    }
}
