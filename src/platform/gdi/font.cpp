#include "platform/gdi/font.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRawFont>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_set>

#include "platform/crt/wide.h"

namespace {

// The Tahoma-metric face of Wine. Its bold file holds the regular glyphs, only set wider, at every
// size above 12 pixels, so bold comes from the regular face the way the device makes bold for a
// face without a bold design: each glyph drawn twice, one pixel apart, one pixel wider.
constexpr const char* kFacePath = "/usr/share/wine/fonts/tahoma.ttf";
constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr int kSystemFontPixels = 12; // per screen-scale unit
constexpr LONG kBoldWeight = 600;     // from here on a weight asks for bold
// No glyph larger than this fits on any screen; Qt refuses absurd sizes anyway.
constexpr long long kMaxPixels = 0x7FFF;

int screenScale = 2;

// Heap-held and never freed, so nothing here runs after Qt has gone at exit.
std::unordered_set<gdi::Font*>& LiveFonts()
{
    static auto* fonts = new std::unordered_set<gdi::Font*>;
    return *fonts;
}

QGuiApplication* fallbackApp = nullptr;

// The application under which the faces were registered; a new one registers them again.
struct FaceState {
    QCoreApplication* loadedFor = nullptr;
    QString baseFamily;
    bool syntheticBold = false; // the base face is Tahoma, whose bold is made (see above)
};
FaceState faces;

void DropAllQtFonts()
{
    for (gdi::Font* font : LiveFonts())
        font->DropQtFont();
}

// Loads the device's face under the running application; false when Qt cannot draw text.
bool EnsureFaces()
{
    if (!gdi::EnsureGuiApplication())
        return false;
    QCoreApplication* app = QCoreApplication::instance();
    if (faces.loadedFor == app)
        return true;
    DropAllQtFonts();
    faces = FaceState{};
    faces.loadedFor = app;
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(kFacePath));
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
    faces.syntheticBold = !families.isEmpty();
    faces.baseFamily = families.isEmpty() ? QString::fromUtf8(kFallbackFamily) : families.front();
    return true;
}

// The tables of a face that fix its vertical metrics on the device.
struct FaceTables {
    struct Pel {
        int yMax;
        int yMin;
    };
    int unitsPerEm = 0;
    int winAscent = 0;
    int winDescent = 0;
    std::map<int, Pel> vdmx; // by pixels per em
    bool Valid() const { return unitsPerEm > 0 && winAscent + winDescent > 0; }
};

int Unsigned16(const QByteArray& table, qsizetype at)
{
    if (at < 0 || at + 2 > table.size())
        return -1;
    return (static_cast<unsigned char>(table[at]) << 8) | static_cast<unsigned char>(table[at + 1]);
}

int Signed16(const QByteArray& table, qsizetype at)
{
    const int value = Unsigned16(table, at);
    return value >= 0x8000 ? value - 0x10000 : value;
}

// VDMX: ratio records, then groups of (pixel height, yMax, yMin). The group of the first ratio
// that covers square pixels applies.
void ReadVdmx(const QByteArray& table, FaceTables& tables)
{
    const int ratios = Unsigned16(table, 4);
    for (int r = 0; r < ratios; ++r) {
        const qsizetype record = 6 + 4 * r;
        if (record + 4 > table.size())
            return;
        const int x = static_cast<unsigned char>(table[record + 1]);
        const int yStart = static_cast<unsigned char>(table[record + 2]);
        const int yEnd = static_cast<unsigned char>(table[record + 3]);
        if (x != 0 && !(yStart <= x && x <= yEnd))
            continue;
        const int group = Unsigned16(table, 6 + 4 * ratios + 2 * r);
        const int count = Unsigned16(table, group);
        for (int i = 0; i < count; ++i) {
            const qsizetype entry = group + 4 + 6 * i;
            if (entry + 6 > table.size())
                return;
            tables.vdmx[Unsigned16(table, entry)] = {Signed16(table, entry + 2), Signed16(table, entry + 4)};
        }
        return;
    }
}

const FaceTables& TablesOf(const QString& family, int weight, bool italic)
{
    static auto* cache = new std::map<std::tuple<QString, int, bool>, FaceTables>;
    static QCoreApplication* cachedFor = nullptr;
    if (cachedFor != faces.loadedFor) {
        cache->clear();
        cachedFor = faces.loadedFor;
    }
    const auto key = std::make_tuple(family, weight, italic);
    if (auto found = cache->find(key); found != cache->end())
        return found->second;
    QFont probe(family);
    probe.setPixelSize(100);
    probe.setWeight(static_cast<QFont::Weight>(weight));
    probe.setItalic(italic);
    const QRawFont raw = QRawFont::fromFont(probe);
    FaceTables tables;
    const QByteArray head = raw.fontTable("head");
    const QByteArray os2 = raw.fontTable("OS/2");
    tables.unitsPerEm = std::max(0, Unsigned16(head, 18));
    tables.winAscent = std::max(0, Unsigned16(os2, 74));
    tables.winDescent = std::max(0, Unsigned16(os2, 76));
    ReadVdmx(raw.fontTable("VDMX"), tables);
    return cache->emplace(key, std::move(tables)).first->second;
}

struct VerticalMetrics {
    int ascent;
    int descent;
};

VerticalMetrics MetricsAt(const FaceTables& tables, const QFont& font, long long ppem)
{
    if (auto found = tables.vdmx.find(static_cast<int>(ppem)); found != tables.vdmx.end())
        return {found->second.yMax, -found->second.yMin};
    if (tables.Valid()) {
        const long long em = tables.unitsPerEm;
        return {static_cast<int>((tables.winAscent * ppem + em / 2) / em),
                static_cast<int>((tables.winDescent * ppem + em / 2) / em)};
    }
    QFont sized(font);
    sized.setPixelSize(static_cast<int>(ppem));
    const QFontMetrics metrics(sized);
    return {metrics.ascent(), metrics.descent()};
}

// The largest em whose cell height fits a requested cell height, as the device picks it.
long long EmForCell(const FaceTables& tables, const QFont& font, long long cell)
{
    const auto cellAt = [&](long long ppem) {
        const VerticalMetrics m = MetricsAt(tables, font, ppem);
        return static_cast<long long>(m.ascent) + m.descent;
    };
    long long ppem = cell;
    if (tables.Valid())
        ppem = (cell * tables.unitsPerEm + (tables.winAscent + tables.winDescent) / 2) /
               (tables.winAscent + tables.winDescent);
    ppem = std::clamp<long long>(ppem, 1, kMaxPixels);
    // The estimate is off by rounding only; a few steps settle it.
    for (int step = 0; step < 64 && ppem > 1 && cellAt(ppem) > cell; ++step)
        --ppem;
    for (int step = 0; step < 64 && ppem < kMaxPixels && cellAt(ppem + 1) <= cell; ++step)
        ++ppem;
    return ppem;
}

// The device's own names for its UI face all mean Tahoma here.
bool IsDeviceFace(const QString& face)
{
    static const char* const names[] = {"", "Tahoma", "System", "MS Shell Dlg", "MS Sans Serif"};
    for (const char* name : names)
        if (face.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

namespace gdi {

Font::Font(const LOGFONTW& description) : Object(ObjectKind::Font), logFont(description)
{
    logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    LiveFonts().insert(this);
}

Font::~Font() { LiveFonts().erase(this); }

void Font::DropQtFont() { qtFont_.reset(); }

const QFont* Font::QtFont()
{
    if (!EnsureFaces())
        return nullptr;
    if (qtFont_)
        return qtFont_.get();

    const QString face = QString::fromUtf16(logFont.lfFaceName);
    QString family = faces.baseFamily;
    if (!IsDeviceFace(face) && QFontDatabase::hasFamily(face))
        family = face;

    LONG weight = logFont.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<LONG>(logFont.lfWeight, 1, 1000);
    overstrike_ = weight >= kBoldWeight && faces.syntheticBold && family == faces.baseFamily;
    if (overstrike_)
        weight = FW_NORMAL;
    auto font = std::make_unique<QFont>(family);
    font->setWeight(static_cast<QFont::Weight>(weight));
    if (overstrike_)
        font->setLetterSpacing(QFont::AbsoluteSpacing, 1);
    const FaceTables& tables = TablesOf(family, weight, logFont.lfItalic != 0);

    // Negative heights ask for the character height (em), positive ones for the cell height.
    long long pixels = 0;
    if (logFont.lfHeight < 0)
        pixels = -static_cast<long long>(logFont.lfHeight);
    else if (logFont.lfHeight > 0)
        pixels = EmForCell(tables, *font, logFont.lfHeight);
    else
        pixels = static_cast<long long>(kSystemFontPixels) * screenScale;
    pixels = std::clamp<long long>(pixels, 1, kMaxPixels);
    font->setPixelSize(static_cast<int>(pixels));
    const VerticalMetrics metrics = MetricsAt(tables, *font, pixels);
    ascent_ = metrics.ascent;
    descent_ = metrics.descent;
    font->setItalic(logFont.lfItalic != 0);
    font->setUnderline(logFont.lfUnderline != 0);
    font->setStrikeOut(logFont.lfStrikeOut != 0);
    // The device draws whole pixels in the text colour, with no kerning.
    font->setStyleStrategy(QFont::NoAntialias);
    font->setHintingPreference(QFont::PreferFullHinting);
    font->setKerning(false);
    qtFont_ = std::move(font);
    return qtFont_.get();
}

Font* FontOf(HGDIOBJ handle)
{
    Object* object = ObjectOf(handle);
    return object && object->kind == ObjectKind::Font ? static_cast<Font*>(object) : nullptr;
}

Font* CurrentFont(const DeviceContext& dc) { return dc.font ? dc.font : static_cast<Font*>(StockSystemFont()); }

LOGFONTW SystemLogFont()
{
    LOGFONTW font{};
    font.lfHeight = -kSystemFontPixels * screenScale;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    const char16_t face[] = u"Tahoma";
    std::memcpy(font.lfFaceName, face, sizeof face);
    return font;
}

// Never freed: the stock font outlives every DC, and must not be destroyed after Qt at exit.
Object* StockSystemFont()
{
    static Font* font = [] {
        auto* made = new Font(SystemLogFont());
        made->stock = true;
        return made;
    }();
    return font;
}

int GetFontObject(Object* object, int size, void* out)
{
    if (!object || object->kind != ObjectKind::Font)
        return 0;
    const auto* font = static_cast<Font*>(object);
    if (!out)
        return static_cast<int>(sizeof(LOGFONTW));
    if (size <= 0)
        return 0;
    const std::size_t count = std::min(static_cast<std::size_t>(size), sizeof(LOGFONTW));
    std::memcpy(out, &font->logFont, count);
    return static_cast<int>(count);
}

void SetScreenScale(int scale)
{
    screenScale = scale >= 2 ? 2 : 1;
    auto* stock = static_cast<Font*>(StockSystemFont());
    stock->logFont = SystemLogFont();
    stock->DropQtFont();
    // Fonts made with lfHeight 0 follow the system font.
    DropAllQtFonts();
}

int ScreenScale() { return screenScale; }

bool EnsureGuiApplication()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return qobject_cast<QGuiApplication*>(app) != nullptr;
    // Qt keeps references to argc and argv for the application's life, and takes the
    // arguments it understands out of argv, so both are set afresh for each application.
    static char arg0[] = "garbwise";
    static char arg1[] = "-platform";
    static char arg2[] = "offscreen";
    static int argc;
    static char* argv[4];
    argc = 3;
    argv[0] = arg0;
    argv[1] = arg1;
    argv[2] = arg2;
    argv[3] = nullptr;
    fallbackApp = new QGuiApplication(argc, argv);
    return true;
}

void ReleaseGuiFallback()
{
    if (!fallbackApp)
        return;
    DropAllQtFonts();
    delete fallbackApp;
    fallbackApp = nullptr;
    faces = FaceState{};
}

} // namespace gdi

HFONT CreateFontIndirectW(const LOGFONTW* description)
{
    if (!description)
        return nullptr;
    return reinterpret_cast<HFONT>(gdi::HandleOf(new gdi::Font(*description)));
}

// Under LeakSanitizer: fontconfig, which Qt's font engine starts with the first text drawn,
// keeps blocks that no pointer reaches for the life of the process (about 2 KB, once). They are
// not leaks of ours, and every program and test that draws text comes through here, so the
// sanitizer suite passes as documented, with or without LSAN_OPTIONS. Likewise libdbus, whose
// connection Qt opens when the editor runs on a desktop (X11): it keeps its message buffers for
// the life of the process. Unused in other builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
