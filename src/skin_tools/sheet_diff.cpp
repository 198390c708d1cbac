#include "skin_tools/sheet_diff.h"

#include <algorithm>

#include "items/vantel_item.h"
#include "platform/crt/wide.h"
#include "platform/gdi/gdi.h"

namespace tools {

namespace {

constexpr int kGap = 8;      // between the panels, in picture pixels
constexpr int kHeading = 20; // the caption line above the panels

std::uint32_t PixelOr(const gdi::Surface& picture, int x, int y, std::uint32_t outside)
{
    return picture.Contains(x, y) ? picture.At(x, y) : outside;
}

// A quarter of the pixel, three quarters of the background: the unchanged picture, in the back.
std::uint32_t Faded(std::uint32_t pixel, std::uint32_t background)
{
    std::uint32_t out = gdi::kOpaque;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t p = (pixel >> shift) & 0xFF;
        const std::uint32_t b = (background >> shift) & 0xFF;
        out |= ((p + 3 * b) / 4) << shift;
    }
    return out;
}

void Place(gdi::Surface& out, const gdi::Surface& picture, int left, int top)
{
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(&picture.pixels[static_cast<std::size_t>(y) * picture.width], picture.width,
                    &out.At(left, top + y));
}

} // namespace

SheetDiff DiffSheets(CVantelSkin* before, CVantelSkin* after, const RenderRequest& request)
{
    SheetDiff result;
    Picture old = RenderSheet(before, request);
    if (!old.error.empty()) {
        result.error = "the old skin: " + old.error;
        return result;
    }
    Picture now = RenderSheet(after, request);
    if (!now.error.empty()) {
        result.error = "the new skin: " + now.error;
        return result;
    }
    const int width = std::max(old.surface.width, now.surface.width);
    const int height = std::max(old.surface.height, now.surface.height);
    const std::int64_t total = 3LL * width + 2 * kGap;
    if (total > kMaxPictureSide || height + kHeading > kMaxPictureSide) {
        result.error = "the three panels would be " + std::to_string(total) + " x " +
                       std::to_string(height + kHeading) + " pixels, beyond the limit of " +
                       std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide);
        return result;
    }
    const std::uint32_t background = gdi::PixelFromColor(request.background);
    gdi::Surface marks(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = PixelOr(old.surface, x, y, background);
            const std::uint32_t b = PixelOr(now.surface, x, y, background);
            if (a != b)
                ++result.changed;
            marks.At(x, y) = a != b ? kChangedPixel : Faded(b, background);
        }
    }

    const std::u16string headings[3] = {u"before", u"after",
                                        wide::FromUtf8(result.changed == 0
                                                           ? std::string("no pixel changed")
                                                           : std::to_string(result.changed) + " pixels changed")};
    const bool dark = GetRValue(request.background) * 299 + GetGValue(request.background) * 587 +
                          GetBValue(request.background) * 114 <
                      128 * 1000;
    result.surface = PaintPicture(static_cast<int>(total), height + kHeading, request.background, [&](HDC dc) {
        HFONT font = CreateItemFont(RECT{0, 0, 0, kHeading - 4}, true);
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetTextColor(dc, dark ? RGB(255, 255, 255) : RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        for (int panel = 0; panel < 3; ++panel) {
            RECT rect{panel * (width + kGap) + 4, 0, panel * (width + kGap) + width, kHeading};
            DrawTextW(dc, reinterpret_cast<const WCHAR*>(headings[panel].c_str()), -1, &rect,
                      DT_SINGLELINE | DT_VCENTER);
        }
        SelectObject(dc, oldFont);
        DeleteObject(font);
    });
    Place(result.surface, old.surface, 0, kHeading);
    Place(result.surface, now.surface, width + kGap, kHeading);
    Place(result.surface, marks, 2 * (width + kGap), kHeading);
    return result;
}

} // namespace tools
