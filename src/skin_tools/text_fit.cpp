#include "skin_tools/text_fit.h"

#include <algorithm>

#include "items/vantel_item.h"
#include "platform/crt/wide.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/rect.h"
#include "platform/gdi/surface.h"

namespace tools {

namespace {

constexpr std::uint32_t kPaper = 0xFFFFFF;
// Rectangles taller than a screen are not measured (their part lies off the screen anyway), and
// the ink of a long text is looked for in its first columns only: both keep the scratch
// surface small whatever a file says.
constexpr int kMaxMeasuredHeight = 640;
constexpr int kMaxMeasuredWidth = 1024;

} // namespace

TextFit MeasureTexts(const RECT& rect, bool bold, const std::vector<std::u16string>& texts)
{
    TextFit fit;
    // Values from files reach the 32-bit limits: their differences saturate.
    const int height = SaturatedSub(rect.bottom, rect.top);
    const int width = SaturatedSub(rect.right, rect.left);
    if (height <= 0 || width <= 0 || height > kMaxMeasuredHeight || texts.empty())
        return fit;
    HFONT handle = CreateItemFont(rect, bold);
    gdi::Font* font = gdi::FontOf(handle);
    if (!font || !font->QtFont()) {
        DeleteObject(handle);
        return fit;
    }
    fit.fontPixels = static_cast<int>(-font->logFont.lfHeight);
    fit.lineHeight = font->Ascent() + font->Descent();

    // Each text drawn whole, its cell where DT_VCENTER puts it in the rectangle, on a surface
    // with room above and below: the rows of ink outside the rectangle are what the device cuts.
    HDC measure = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(measure, handle);
    for (const std::u16string& text : texts) {
        SIZE size{};
        GetTextExtentPoint32W(measure, reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()),
                              &size);
        if (size.cx > fit.neededWidth) {
            fit.neededWidth = size.cx;
            fit.widest = text;
        }
    }
    SelectObject(measure, oldFont);
    DeleteDC(measure);

    const int margin = fit.lineHeight;
    gdi::Surface surface(std::clamp(fit.neededWidth, 1, kMaxMeasuredWidth) + 2, height + 2 * margin, false, kPaper);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    oldFont = SelectObject(dc, handle);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const int top = margin + (height - fit.lineHeight) / 2;
    for (const std::u16string& text : texts) {
        RECT cell{0, top, surface.width, top + fit.lineHeight};
        DrawTextW(dc, reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()), &cell,
                  DT_SINGLELINE | DT_CENTER);
    }
    for (int y = 0; y < surface.height; ++y) {
        bool ink = false;
        for (int x = 0; x < surface.width && !ink; ++x)
            ink = (surface.At(x, y) & 0xFFFFFF) != kPaper;
        if (ink && y < margin)
            fit.topCut = true;
        if (ink && y >= margin + height)
            fit.bottomCut = true;
    }
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    DeleteObject(handle);
    return fit;
}

std::vector<std::u16string> ValueTexts(int kind)
{
    switch (kind) {
    case ITEM_BATTERY:
        return {u"100%"};
    case ITEM_MEMORY:
    case ITEM_STORE:
        return {u"999.9M"};
    case ITEM_CARD:
    case ITEM_STORAGE:
        return {u"1000.0M", u"99.99G"};
    case ITEM_BRIGHTNESS:
        return {u"100"};
    default:
        return {};
    }
}

std::vector<TextFinding> TextFitFindings(const char* key, const RECT& rect, bool bold,
                                         const std::vector<std::u16string>& texts)
{
    std::vector<TextFinding> findings;
    const TextFit fit = MeasureTexts(rect, bold, texts);
    if (fit.fontPixels <= 0)
        return findings;
    const std::string font =
        "its " + std::to_string(fit.fontPixels) + "-pixel " + (bold ? "bold" : "regular") + " font needs ";
    if (fit.topCut || fit.bottomCut) {
        const char* what = fit.topCut && fit.bottomCut ? "the text will be cut at the top and the bottom"
                           : fit.bottomCut             ? "descenders will be cut"
                                                       : "the tops of the letters will be cut";
        findings.push_back({"text-too-short", std::string(key) + " is " +
                                                  std::to_string(SaturatedSub(rect.bottom, rect.top)) + " px tall; " +
                                                  font + std::to_string(fit.lineHeight) + " px: " + what});
    }
    const int width = SaturatedSub(rect.right, rect.left);
    if (fit.neededWidth > width)
        findings.push_back({"text-too-narrow", std::string(key) + " is " + std::to_string(width) + " px wide; " + font +
                                                   std::to_string(fit.neededWidth) + " px for \"" +
                                                   wide::ToUtf8(fit.widest) + "\": its sides will be cut"});
    return findings;
}

} // namespace tools
