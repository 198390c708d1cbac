#include "skin_tools/gallery.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

#include "skin_tools/cli.h"
#include "core/ptr_array.h"
#include "items/vantel_item.h"
#include "platform/crt/wide.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/files.h"
#include "platform/user/menu.h"
#include "skin/catalogue.h"
#include "skin/vantel_skin.h"

namespace tools {
namespace {

constexpr int kPad = 6;

// A picture made smaller by a whole factor, each pixel the mean of its block.
gdi::Surface Shrink(const gdi::Surface& surface, int factor)
{
    if (factor <= 1)
        return surface;
    const int w = (surface.width + factor - 1) / factor;
    const int h = (surface.height + factor - 1) / factor;
    gdi::Surface out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned r = 0, g = 0, b = 0, n = 0;
            for (int sy = y * factor; sy < std::min(surface.height, (y + 1) * factor); ++sy)
                for (int sx = x * factor; sx < std::min(surface.width, (x + 1) * factor); ++sx) {
                    const std::uint32_t p = surface.At(sx, sy);
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                    ++n;
                }
            out.At(x, y) = gdi::kOpaque | ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    }
    return out;
}

struct Measured {
    std::unique_ptr<CVantelSkin> skin;
    std::string label;
    std::string error;
    std::int64_t width = 0, height = 0; // the single-skin picture's size
};

std::string LabelOf(const std::string& folder, const std::string& path)
{
    std::error_code error;
    const std::filesystem::path relative = std::filesystem::path(path).lexically_relative(folder);
    return relative.empty() || error ? path : relative.string();
}

} // namespace

bool FindSkins(const std::string& hostFolder, std::vector<std::string>* paths, std::string* error)
{
    std::error_code failure;
    if (!std::filesystem::is_directory(hostFolder, failure)) {
        *error = hostFolder + ": " +
                 (std::filesystem::exists(hostFolder, failure) ? "not a folder" : "No such file or directory");
        return false;
    }
    const std::filesystem::path absolute = std::filesystem::absolute(hostFolder, failure).lexically_normal();
    std::string folder = absolute.string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::optional<std::u16string> device = DevicePathOf(folder, error);
    if (!device)
        return false;
    PtrArray* catalogue = NewPtrArray(10);
    HMENU menu = CreatePopupMenu();
    BuildSkinMenu(menu, reinterpret_cast<const WCHAR*>(device->c_str()), catalogue);
    for (int i = 0; i < catalogue->count; ++i)
        paths->push_back(kernel::HostPath(static_cast<SkinEntry*>(catalogue->items[i])->path));
    DestroyMenu(menu);
    DestroyEntryArray(catalogue);
    delete catalogue;
    return true;
}

Gallery RenderGallery(const std::string& hostFolder, const std::vector<std::string>& paths,
                      const RenderRequest& request, const std::function<void(int, int)>& progress)
{
    Gallery gallery;
    const int total = static_cast<int>(paths.size()) * 2;
    int done = 0;
    const auto step = [&] {
        ++done;
        if (progress)
            progress(done, total);
    };
    const int zoom = PixelZoom(request.screen);
    std::error_code ignored;
    const std::string folder = std::filesystem::absolute(hostFolder, ignored).lexically_normal().string();

    // Read and measured first, so the sheet's size is known before anything is drawn.
    std::vector<Measured> skins(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Measured& m = skins[i];
        m.label = LabelOf(folder, paths[i]);
        m.skin.reset(OpenSkin(paths[i], &m.error));
        if (m.skin) {
            m.error.clear();
            const StackLayout layout = MeasureStack(m.skin.get(), request);
            if (!layout.fits) {
                m.error = "the picture would be beyond " + std::to_string(kMaxPictureSide) + " pixels on a side";
                m.skin.reset();
            } else {
                m.width = layout.width * zoom;
                m.height = layout.height * zoom;
            }
        } else if (m.error.rfind(paths[i] + ": ", 0) == 0) {
            m.error = m.error.substr(paths[i].size() + 2);
        }
        step();
    }

    // Rows of a roughly square sheet; pictures shrink by a whole factor when it would grow
    // beyond the largest picture.
    std::int64_t widest = 1, tallest = 1;
    for (const Measured& m : skins) {
        widest = std::max(widest, m.width);
        tallest = std::max(tallest, m.height);
    }
    const std::int64_t count = std::max<std::int64_t>(1, static_cast<std::int64_t>(skins.size()));
    std::int64_t sheetWidth = 0, sheetHeight = 0;
    int columns = 1;
    for (gallery.shrink = 1;; ++gallery.shrink) {
        const std::int64_t cellWidth = (widest + gallery.shrink - 1) / gallery.shrink + 2 * kPad;
        const std::int64_t cellHeight = (tallest + gallery.shrink - 1) / gallery.shrink + kGalleryCaption + 2 * kPad;
        columns = static_cast<int>(std::clamp<std::int64_t>(
            std::llround(std::sqrt(static_cast<double>(count * cellHeight) / static_cast<double>(cellWidth))), 1,
            count));
        const std::int64_t rows = (count + columns - 1) / columns;
        sheetWidth = columns * cellWidth;
        sheetHeight = rows * cellHeight;
        if (sheetWidth <= kMaxPictureSide && sheetHeight <= kMaxPictureSide)
            break;
        if (gallery.shrink == 16) {
            gallery.error = "too many skins for one picture of at most " + std::to_string(kMaxPictureSide) + " x " +
                            std::to_string(kMaxPictureSide) + " pixels";
            return gallery;
        }
    }
    const int cellWidth = static_cast<int>(sheetWidth / columns);
    const int cellHeight = static_cast<int>(sheetHeight / ((count + columns - 1) / columns));

    const int scale = gdi::ScreenScale();
    gdi::SetScreenScale(request.screen == Screen::Qvga ? 1 : 2);
    gdi::Surface sheet(static_cast<int>(sheetWidth), static_cast<int>(sheetHeight), false,
                       gdi::PixelFromColor(request.background));
    HDC dc = gdi::MakeSurfaceDC(&sheet);
    HFONT font = CreateItemFont(RECT{0, 0, 0, kGalleryCaption - 4}, false);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < skins.size(); ++i) {
        Measured& m = skins[i];
        GalleryTile tile;
        tile.label = m.label;
        tile.x = static_cast<int>(i % static_cast<std::size_t>(columns)) * cellWidth;
        tile.y = static_cast<int>(i / static_cast<std::size_t>(columns)) * cellHeight;
        tile.pictureTop = tile.y + kPad + kGalleryCaption;
        if (m.skin) {
            const Picture picture = RenderStack(m.skin.get(), request);
            m.skin.reset();
            if (!picture.error.empty()) {
                m.error = picture.error;
            } else {
                const gdi::Surface small = Shrink(picture.surface, gallery.shrink);
                tile.width = small.width;
                tile.height = small.height;
                for (int y = 0; y < small.height; ++y)
                    for (int x = 0; x < small.width; ++x)
                        sheet.At(tile.x + kPad + x, tile.pictureTop + y) = small.At(x, y);
            }
        }
        tile.error = m.error;
        // The caption, and for a skin that is not drawn, why.
        const std::u16string caption = wide::FromUtf8(Printable(m.label));
        RECT line{tile.x + kPad, tile.y + kPad, tile.x + cellWidth - kPad, tile.pictureTop};
        SetTextColor(dc, RGB(0, 0, 0));
        DrawTextW(dc, reinterpret_cast<const WCHAR*>(caption.c_str()), -1, &line, DT_SINGLELINE | DT_VCENTER);
        if (!m.error.empty()) {
            const std::u16string why = wide::FromUtf8(Printable(m.error));
            RECT below{tile.x + kPad, tile.pictureTop, tile.x + cellWidth - kPad, tile.y + cellHeight - kPad};
            SetTextColor(dc, RGB(192, 0, 0));
            DrawTextW(dc, reinterpret_cast<const WCHAR*>(why.c_str()), -1, &below, 0);
        }
        gallery.tiles.push_back(tile);
        step();
    }
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteDC(dc);
    gdi::SetScreenScale(scale);
    gallery.surface = std::move(sheet);
    return gallery;
}

} // namespace tools
