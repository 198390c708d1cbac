// Text through Qt's font engine, painted straight into the DC's surface; icons blended by alpha.
#include "platform/gdi/handle_table.h"
#include "platform/gdi/text.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/crt/wide.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/raster.h"

namespace {

// One line as drawn: '&' prefixes taken out, with the positions of the characters they mark.
struct Line {
    // Both measuring and painting use this stripped text, so a prefix takes up no width.
    QString text;
    // Indexes into text, not into the raw string, in rising order.
    std::vector<qsizetype> mnemonics;
};

// An '&' is dropped and the character after it is copied without being looked at again, so it
// cannot begin another prefix. "A&&B&C" becomes "A&BC" with one mnemonic at index 3.
Line StripPrefixes(const QString& raw)
{
    Line line;
    line.text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'&') {
            line.text.append(raw[i]);
            continue;
        }
        if (i + 1 >= raw.size())
            break; // a lone '&' at the end draws nothing
        // Taken before the append below, when the size is still the index the marked character
        // will get.
        if (raw[i + 1] != u'&')
            line.mnemonics.push_back(line.text.size());
        line.text.append(raw[++i]);
    }
    return line;
}

// Gives back at least one line, even for empty text. "a\r\nb\n" gives "a", "b" and an empty third
// line; with singleLine the CR and LF stay in the text as ordinary characters.
std::vector<Line> SplitLines(const QString& text, bool singleLine)
{
    std::vector<Line> lines;
    if (singleLine) {
        lines.push_back(StripPrefixes(text));
        return lines;
    }
    qsizetype start = 0;
    // Runs one step past the last character, so that the end of the text closes the last line just
    // as a break would.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.push_back(StripPrefixes(text.mid(start, i - start)));
        // CR LF counts as one break; without the skip it would add an empty line.
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

// The surface's memory as a Qt image, for QPainter; both share the pixel layout 0xFFRRGGBB.
QImage ImageOn(gdi::Surface& surface)
{
    // The image borrows the pixel memory: it must not outlive the surface, and the pixel vector
    // must not be resized while it is in use.
    return QImage(reinterpret_cast<uchar*>(surface.pixels.data()), surface.width, surface.height,
                  static_cast<qsizetype>(surface.width) * 4, QImage::Format_RGB32);
}

// Rectangles from files may span the whole 32-bit range: positions are taken in 64 bits and
// brought back into the int range.
int ClampToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

QColor QtColor(std::uint32_t pixel) { return QColor::fromRgb(static_cast<QRgb>(pixel)); }

// Made at the first call and never destroyed, so icon handles can still be looked up while other
// static objects are torn down.
gdi::HandleTable<const gdi::Icon, gdi::HandleKind::Icon>& LiveIcons()
{
    static auto* live = new gdi::HandleTable<const gdi::Icon, gdi::HandleKind::Icon>;
    return *live;
}

} // namespace

// Splits and measures every line first, then either fits the rectangle or paints the lines from
// top to bottom.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    gdi::DeviceContext* context = gdi::ContextOf(dc);
    if (!context || !rect || (!text && count != 0))
        return 0;
    // A null text got this far only with count 0, so wcslen is never given null.
    const std::size_t length = count < 0 ? wcslen(text) : static_cast<std::size_t>(count);
    gdi::Font* deviceFont = gdi::CurrentFont(*context);
    const QFont* font = deviceFont->QtFont();
    if (!font)
        return 0;

    const bool singleLine = (format & DT_SINGLELINE) != 0;
    const std::vector<Line> lines =
        SplitLines(QString::fromUtf16(text ? text : u"", static_cast<qsizetype>(length)), singleLine);
    const QFontMetrics metrics(*font);
    const int ascent = deviceFont->Ascent();
    // The height comes from the device font and not from the Qt metrics, which keeps it equal to
    // the height GetTextExtentPoint32W reports.
    const int lineHeight = ascent + deviceFont->Descent();
    const int totalHeight = lineHeight * static_cast<int>(lines.size());
    std::vector<int> widths;
    int widest = 0;
    for (const Line& line : lines) {
        widths.push_back(metrics.horizontalAdvance(line.text));
        widest = std::max(widest, widths.back());
    }

    // Placed before the surface and rectangle checks: measuring needs neither a surface nor a
    // rectangle with an area.
    if (format & DT_CALCRECT) {
        rect->right = ClampToInt(std::int64_t{rect->left} + widest);
        rect->bottom = ClampToInt(std::int64_t{rect->top} + totalHeight);
        return totalHeight;
    }

    int top = rect->top;
    if (singleLine && (format & DT_VCENTER))
        top = ClampToInt(rect->top + (std::int64_t{rect->bottom} - rect->top - lineHeight) / 2);
    // A centred line answers the distance from the rectangle's top to the line's bottom. With a
    // rectangle from 0 to 40 and a 16 pixel line, top is 12 and the answer 28; without DT_VCENTER
    // it is 16.
    const int answer =
        singleLine && (format & DT_VCENTER) ? ClampToInt(std::int64_t{top} - rect->top + lineHeight) : totalHeight;
    gdi::Surface* surface = context->surface;
    if (!surface || surface->width <= 0 || surface->height <= 0 || rect->right <= rect->left ||
        rect->bottom <= rect->top)
        return answer;

    // Declared before the painter so that it is destroyed after it; a QPainter has to end before
    // its image goes.
    QImage image = ImageOn(*surface);
    QPainter painter(&image);
    // Smoothed edges would leave in-between colours, which a monochrome surface cannot hold.
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    // The clip never reaches further than the surface.
    const int clipLeft = std::clamp(rect->left, -1, surface->width + 1);
    // Limiting the edges to just beyond the surface also keeps the subtractions below from
    // overflowing for huge rectangles.
    const int clipTop = std::clamp(rect->top, -1, surface->height + 1);
    painter.setClipRect(QRect(clipLeft, clipTop, std::clamp(rect->right, -1, surface->width + 1) - clipLeft,
                              std::clamp(rect->bottom, -1, surface->height + 1) - clipTop));
    painter.setFont(*font);
    const QColor ink = QtColor(gdi::raster::PixelFor(*surface, context->textColor));
    const QColor paper = QtColor(gdi::raster::PixelFor(*surface, context->bkColor));
    painter.setPen(ink);
    const int underlineTop = metrics.underlinePos();
    const int underlineHeight = std::max(1, metrics.lineWidth());

    int y = top;
    // Lines run downward, so the first one below the surface ends the loop.
    for (std::size_t i = 0; i < lines.size() && y <= surface->height; ++i, y += lineHeight) {
        const Line& line = lines[i];
        // Text wider than the rectangle sticks out evenly on both sides: 70 pixels centred in 0 to
        // 50 start at -10, and the clip cuts both ends.
        const std::int64_t left = format & DT_CENTER
                                      ? rect->left + (std::int64_t{rect->right} - rect->left - widths[i]) / 2
                                      : std::int64_t{rect->left};
        // A line far off the surface draws nothing, and its positions stay in range below.
        if (left > surface->width || left + widths[i] < 0 || y + lineHeight < 0)
            continue;
        const int x = static_cast<int>(left);
        // The paper covers the line's own width, not the whole rectangle, and goes down before the
        // text it would otherwise hide.
        if (context->bkMode == OPAQUE)
            painter.fillRect(QRect(x, y, widths[i], lineHeight), paper);
        const int baseline = y + ascent;
        painter.drawText(QPoint(x, baseline), line.text);
        // The second pass, one pixel to the right, thickens the strokes.
        if (deviceFont->Overstrike())
            painter.drawText(QPoint(x + 1, baseline), line.text);
        for (qsizetype at : line.mnemonics) {
            // The underline starts where the text before the marked character ends, measured with
            // the same metrics as the line.
            const int start = x + metrics.horizontalAdvance(line.text.left(at));
            const int width = metrics.horizontalAdvance(line.text.mid(at, 1));
            painter.fillRect(QRect(start, baseline + underlineTop, width, underlineHeight), ink);
        }
    }
    return answer;
}

// Unlike DrawTextW, it takes no count of -1, counts '&' as an ordinary character and does not
// split lines. A count of 0 gives width 0 with the full height.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size)
{
    gdi::DeviceContext* context = gdi::ContextOf(dc);
    if (!context || !size || count < 0 || (!text && count > 0))
        return FALSE;
    gdi::Font* deviceFont = gdi::CurrentFont(*context);
    const QFont* font = deviceFont->QtFont();
    if (!font)
        return FALSE;
    const QFontMetrics metrics(*font);
    size->cx = count > 0 ? metrics.horizontalAdvance(QString::fromUtf16(text, count)) : 0;
    size->cy = deviceFont->Ascent() + deviceFont->Descent();
    return TRUE;
}

namespace gdi {

HICON MakeIcon(int width, int height, std::vector<std::uint32_t> pixels)
{
    // DrawIconEx indexes the pixels without a check of its own and relies on this exact size.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height)
        return nullptr;
    auto* icon = new Icon{width, height, std::move(pixels)};
    return static_cast<HICON>(LiveIcons().Add(icon));
}

const Icon* IconOf(HICON handle) { return handle ? LiveIcons().Find(handle) : nullptr; }

} // namespace gdi

BOOL DrawIconEx(HDC dc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH, UINT flags)
{
    gdi::DeviceContext* context = gdi::ContextOf(dc);
    const gdi::Icon* icon = gdi::IconOf(handle);
    if (!context || !icon || (flags & DI_NORMAL) != DI_NORMAL || width < 0 || height < 0)
        return FALSE;
    gdi::Surface* surface = context->surface;
    if (!surface)
        return FALSE;
    // Zero is replaced by the icon's own size, which is positive, so the divisions below never
    // divide by zero.
    const int w = width ? width : icon->width;
    const int h = height ? height : icon->height;
    // Another size than the icon's own is a nearest-pixel scale. Only rows and columns that
    // land on the surface are visited.
    const long long firstRow = std::max<long long>(0, -static_cast<long long>(y));
    // With y = -5, h = 32 and a surface 20 high, rows 5 to 24 are visited. An icon wholly off the
    // surface gives an empty range and still answers TRUE.
    const long long endRow = std::min<long long>(h, static_cast<long long>(surface->height) - y);
    const long long firstColumn = std::max<long long>(0, -static_cast<long long>(x));
    const long long endColumn = std::min<long long>(w, static_cast<long long>(surface->width) - x);
    for (long long row = firstRow; row < endRow; ++row) {
        // Row 5 of a 16 pixel icon drawn 32 high reads source row 5 * 16 / 32 = 2.
        const std::size_t sy = static_cast<std::size_t>(row * icon->height / h);
        for (long long column = firstColumn; column < endColumn; ++column) {
            const std::size_t sx = static_cast<std::size_t>(column * icon->width / w);
            std::uint32_t& target = surface->At(static_cast<int>(x + column), static_cast<int>(y + row));
            target = gdi::BlendPixel(target, icon->pixels[sy * icon->width + sx]);
            // Blending can give any colour, so the result is brought back to a pixel the
            // monochrome surface may hold.
            if (surface->monochrome)
                target = gdi::raster::PixelFor(*surface, gdi::ColorFromPixel(target));
        }
    }
    return TRUE;
}

BOOL DestroyIcon(HICON handle)
{
    const gdi::Icon* icon = gdi::IconOf(handle);
    if (!icon)
        return FALSE;
    // The entry leaves the table before the memory is freed, so the handle never leads to a
    // deleted icon.
    LiveIcons().Remove(handle);
    delete icon;
    return TRUE;
}
