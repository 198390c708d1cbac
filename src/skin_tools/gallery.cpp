/*
 * Draws the contact sheet in two passes over the same list of records. The first opens and
 * measures each skin and keeps it open. The sizes and the folder groups then settle the shrink
 * factor, the columns and the sheet. The second pass walks the groups, renders each skin, shrinks
 * the picture, copies it into its cell and writes the caption. A skin that cannot be opened,
 * measured or rendered keeps its tile and shows the reason there, while a sheet that would be too
 * large ends the work before any drawing.
 */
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

// Left free on all four sides of a cell, so it counts twice in a cell's width and height.
constexpr int kPad = 6;

// A picture made smaller by a whole factor, each pixel the mean of its block.
gdi::Surface Shrink(const gdi::Surface& surface, int factor)
{
    // Factor 1 hands back a plain copy, with the top byte of each pixel as it was; the averaging
    // below writes opaque pixels instead.
    if (factor <= 1)
        return surface;
    // Rounded up so that a partial block at the edge still gets a pixel: 10 pixels at factor 4
    // give 3, the last one averaging the 2 that remain. Each block therefore holds at least one
    // source pixel and n is never zero in the divisions below.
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

// Text heights of the sheet, in its pixels.
constexpr int kHeadingText = 20;
constexpr int kNameText = 16;
constexpr int kVendorText = 14;

// What the first pass learns of a skin and the second one draws from. A null skin goes with a
// message in error; its size stays 0 x 0, so it has no say in the size of the cells.
struct Measured {
    std::unique_ptr<CVantelSkin> skin;
    std::string label;
    std::string folder;
    std::string name;
    std::string vendor;
    std::string error;
    std::int64_t width = 0, height = 0; // the single-skin picture's size
};

// Works on the text of the paths alone, without asking the disk, so both must be absolute:
// "/skins/a/b.skin.ini" under "/skins" gives "a/b.skin.ini". When no relative form exists, the
// whole path is the label.
std::string LabelOf(const std::string& folder, const std::string& path)
{
    std::error_code error;
    const std::filesystem::path relative = std::filesystem::path(path).lexically_relative(folder);
    return relative.empty() || error ? path : relative.string();
}

// The folder part of a path under the gallery's folder, "" for the folder itself.
std::string FolderOf(const std::string& label)
{
    // "a/b.skin.ini" gives "a", and "b.skin.ini" gives "". GroupByFolder relies on that empty
    // string to find the gallery's own folder.
    const std::filesystem::path parent = std::filesystem::path(label).parent_path();
    return parent.empty() ? std::string() : parent.generic_string();
}

// The skin's own name, or the file's name when the skin has none (or an empty one).
std::string CaptionName(const CVantelSkin* skin, const std::string& fileName)
{
    const WCHAR* name = skin->GetSkinName();
    return name && *name ? wide::ToUtf8(name) : fileName;
}

// The skins by folder: the gallery's folder first, then each subfolder where its first skin
// comes in the catalogue; within a group, the catalogue's order.
std::vector<std::vector<std::size_t>> GroupByFolder(const std::vector<Measured>& skins)
{
    // The two lists run in parallel: groups[k] holds the indices of the skins whose folder is
    // folders[k]. A group is created with its first skin, so none is empty and the caller may use
    // front().
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < skins.size(); ++i) {
        const auto at = std::find(folders.begin(), folders.end(), skins[i].folder);
        if (at != folders.end()) {
            groups[static_cast<std::size_t>(at - folders.begin())].push_back(i);
            continue;
        }
        folders.push_back(skins[i].folder);
        groups.push_back({i});
    }
    // Moves the gallery's own group to the front and keeps the others in order: "x", "", "y"
    // becomes "", "x", "y". Only groups is rotated, so from here on folders no longer matches it.
    const auto own = std::find(folders.begin(), folders.end(), std::string());
    if (own != folders.end())
        std::rotate(groups.begin(), groups.begin() + (own - folders.begin()),
                    groups.begin() + (own - folders.begin()) + 1);
    return groups;
}

// A caption font of this cell height, the device's face.
HFONT CaptionFont(int height, bool bold)
{
    // Starts from the system font's description, so everything but height and weight is inherited.
    // The caller owns the new font and must delete it.
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font);
    font.lfHeight = -height;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    return CreateFontIndirectW(&font);
}

} // namespace

// Host paths are appended to *paths, which is not cleared first. A folder without skins is a
// success that adds nothing; false comes with a message in *error.
bool FindSkins(const std::string& hostFolder, std::vector<std::string>* paths, std::string* error)
{
    std::error_code failure;
    if (!std::filesystem::is_directory(hostFolder, failure)) {
        *error = hostFolder + ": " +
                 (std::filesystem::exists(hostFolder, failure) ? "not a folder" : "No such file or directory");
        return false;
    }
    // Normalising keeps a trailing slash, so it is stripped below, and the size test leaves the
    // root "/" whole.
    const std::filesystem::path absolute = std::filesystem::absolute(hostFolder, failure).lexically_normal();
    std::string folder = absolute.string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::optional<std::u16string> device = DevicePathOf(folder, error);
    if (!device)
        return false;
    // The catalogue is filled as a by-product of building the menu, so a menu is made for that
    // call and thrown away unseen. The device string must live until the call returns, because
    // only a pointer to its text is passed.
    PtrArray* catalogue = NewPtrArray(10);
    HMENU menu = CreatePopupMenu();
    BuildSkinMenu(menu, reinterpret_cast<const WCHAR*>(device->c_str()), catalogue);
    // The paths are converted to host strings here, before the entries that hold them are
    // destroyed.
    for (int i = 0; i < catalogue->count; ++i)
        paths->push_back(kernel::HostPath(static_cast<SkinEntry*>(catalogue->items[i])->path));
    DestroyMenu(menu);
    DestroyEntryArray(catalogue);
    delete catalogue;
    return true;
}

// Failures of single skins end up in their tiles; gallery.error is set only when the sheet as a
// whole does not fit. The labels and groups come from comparing the paths with hostFolder, so the
// paths should lie under it, as those from FindSkins do.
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
        m.folder = FolderOf(m.label);
        m.name = std::filesystem::path(m.label).filename().string();
        m.skin.reset(OpenSkin(paths[i], &m.error));
        if (m.skin) {
            // From here on an empty error means that the skin can be drawn, so anything left by
            // the opening is cleared.
            m.error.clear();
            m.name = CaptionName(m.skin.get(), m.name);
            if (const WCHAR* vendor = m.skin->GetVendor())
                m.vendor = wide::ToUtf8(vendor);
            const StackLayout layout = MeasureStack(m.skin.get(), request);
            // The name and vendor were read before this test, so a skin that is too large is
            // released but keeps its caption.
            if (!layout.fits) {
                m.error = "the picture would be beyond " + std::to_string(kMaxPictureSide) + " pixels on a side";
                m.skin.reset();
            } else {
                m.width = layout.width * zoom;
                m.height = layout.height * zoom;
            }
        } else if (m.error.rfind(paths[i] + ": ", 0) == 0) {
            // The tile already names the skin, so the leading "PATH: " is cut and only the reason
            // remains.
            m.error = m.error.substr(paths[i].size() + 2);
        }
        step();
    }
    const std::vector<std::vector<std::size_t>> groups = GroupByFolder(skins);

    // Rows of a roughly square sheet, each group's rows under its heading; pictures shrink by a
    // whole factor when it would grow beyond the largest picture.
    std::int64_t widest = 1, tallest = 1;
    // One cell size serves the whole sheet, so it must hold the largest picture in each direction.
    // Starting from 1 keeps the sizes above zero when no skin could be opened.
    for (const Measured& m : skins) {
        widest = std::max(widest, m.width);
        tallest = std::max(tallest, m.height);
    }
    const std::int64_t count = std::max<std::int64_t>(1, static_cast<std::int64_t>(skins.size()));
    // Each group starts on a new row, so rows are rounded up per group: groups of 5 and 2 in 3
    // columns take 2 + 1 = 3 rows, though 7 tiles alone would also fill 3.
    const auto rowsOf = [&groups](int columns) {
        std::int64_t rows = 0;
        for (const auto& group : groups)
            rows += (static_cast<std::int64_t>(group.size()) + columns - 1) / columns;
        return rows;
    };
    const std::int64_t headings = static_cast<std::int64_t>(groups.size()) * kGalleryHeading;
    std::int64_t sheetWidth = 0, sheetHeight = 0, cellWidth = 0, cellHeight = 0;
    int columns = 1;
    // Takes the smallest factor at which both sides fit. Captions, headings and padding keep their
    // size, so each further step gains less, and the search gives up after 16.
    for (gallery.shrink = 1;; ++gallery.shrink) {
        cellWidth = (widest + gallery.shrink - 1) / gallery.shrink + 2 * kPad;
        cellHeight = (tallest + gallery.shrink - 1) / gallery.shrink + kGalleryCaption + 2 * kPad;
        // Solves columns * cellWidth = count / columns * cellHeight for a square sheet. With 12
        // pictures of 480 x 640 the cells are 492 x 690, the root of 12 * 690 / 492 is about 4.1,
        // and 4 columns give a width of 1968 and 3 rows if all are in one group.
        columns = static_cast<int>(std::clamp<std::int64_t>(
            std::llround(std::sqrt(static_cast<double>(count * cellHeight) / static_cast<double>(cellWidth))), 1,
            count));
        sheetWidth = columns * cellWidth;
        sheetHeight = rowsOf(columns) * cellHeight + headings;
        if (sheetWidth <= kMaxPictureSide && sheetHeight <= kMaxPictureSide)
            break;
        if (gallery.shrink == 16) {
            gallery.error = "too many skins for one picture of at most " + std::to_string(kMaxPictureSide) + " x " +
                            std::to_string(kMaxPictureSide) + " pixels";
            // Nothing has been drawn and the screen scale is untouched, so there is nothing to
            // undo. Progress stays at half its total.
            return gallery;
        }
    }

    // The scale outlives this function, so the old value is kept and put back at the end. A return
    // added between the two must restore it as well.
    const int scale = gdi::ScreenScale();
    gdi::SetScreenScale(request.screen == Screen::Qvga ? 1 : 2);
    gdi::Surface sheet(static_cast<int>(sheetWidth), static_cast<int>(sheetHeight), false,
                       gdi::PixelFromColor(request.background));
    // The device context draws straight into sheet, which lets captions written through GDI and
    // pictures copied pixel by pixel share one surface.
    HDC dc = gdi::MakeSurfaceDC(&sheet);
    HFONT headingFont = CaptionFont(kHeadingText, true);
    HFONT nameFont = CaptionFont(kNameText, true);
    HFONT vendorFont = CaptionFont(kVendorText, false);
    HGDIOBJ oldFont = SelectObject(dc, headingFont);
    SetBkMode(dc, TRANSPARENT);
    // The box is taken by value, since DrawTextW wants a pointer it may write through. Text passes
    // Printable first, so control characters in a skin's name show as escapes.
    const auto write = [dc](HFONT font, COLORREF colour, const std::string& text, RECT box, UINT format) {
        // "&" would mark a mnemonic; "&&" draws it.
        std::u16string shown;
        for (const char16_t unit : wide::FromUtf8(Printable(text)))
            shown += unit == u'&' ? std::u16string(u"&&") : std::u16string(1, unit);
        SelectObject(dc, font);
        SetTextColor(dc, colour);
        DrawTextW(dc, reinterpret_cast<const WCHAR*>(shown.c_str()), -1, &box, format);
    };
    const std::string top = std::filesystem::path(folder).filename().string();
    int y = 0;
    for (const auto& group : groups) {
        const std::string& under = skins[group.front()].folder;
        gallery.headings.push_back(y);
        RECT heading{kPad, y, static_cast<int>(sheetWidth) - kPad, y + kGalleryHeading};
        write(headingFont, RGB(0, 0, 0), (under.empty() ? top : under) + "/", heading, DT_SINGLELINE | DT_VCENTER);
        y += kGalleryHeading;
        for (std::size_t n = 0; n < group.size(); ++n) {
            Measured& m = skins[group[n]];
            GalleryTile tile;
            tile.label = m.label;
            tile.folder = m.folder;
            tile.name = m.name;
            tile.vendor = m.vendor;
            // Tiles fill row by row within the group: with 3 columns, n = 5 lands in column 2 of
            // row 1.
            tile.x = static_cast<int>(n % static_cast<std::size_t>(columns)) * static_cast<int>(cellWidth);
            tile.y = y + static_cast<int>(n / static_cast<std::size_t>(columns)) * static_cast<int>(cellHeight);
            tile.pictureTop = tile.y + kPad + kGalleryCaption;
            if (m.skin) {
                const Picture picture = RenderStack(m.skin.get(), request);
                // Each skin is released as soon as it is rendered, so the number held open falls
                // as the sheet fills.
                m.skin.reset();
                if (!picture.error.empty()) {
                    m.error = picture.error;
                } else {
                    // This must be the factor that the cells were sized with. The copy below has
                    // no bounds check and relies on the picture having its measured size.
                    const gdi::Surface small = Shrink(picture.surface, gallery.shrink);
                    tile.width = small.width;
                    tile.height = small.height;
                    for (int py = 0; py < small.height; ++py)
                        for (int px = 0; px < small.width; ++px)
                            sheet.At(tile.x + kPad + px, tile.pictureTop + py) = small.At(px, py);
                }
            }
            // Copied only now because rendering may have added a reason of its own.
            tile.error = m.error;
            // The caption: the name, the vendor under it; for a skin that is not drawn, why.
            const int right = tile.x + static_cast<int>(cellWidth) - kPad;
            // Splits the 38 rows of the caption into 19 for the name and 19 for the vendor.
            const int middle = tile.y + kPad + kGalleryCaption / 2;
            const UINT line = DT_SINGLELINE | DT_VCENTER;
            write(nameFont, RGB(0, 0, 0), m.name, RECT{tile.x + kPad, tile.y + kPad, right, middle}, line);
            if (!m.vendor.empty())
                write(vendorFont, RGB(64, 64, 64), m.vendor, RECT{tile.x + kPad, middle, right, tile.pictureTop}, line);
            if (!m.error.empty())
                write(vendorFont, RGB(192, 0, 0), m.error,
                      RECT{tile.x + kPad, tile.pictureTop, right, tile.y + static_cast<int>(cellHeight) - kPad}, 0);
            gallery.tiles.push_back(tile);
            step();
        }
        // The same rounding as in rowsOf, so y ends exactly at sheetHeight after the last group.
        y += static_cast<int>((static_cast<std::int64_t>(group.size()) + columns - 1) / columns * cellHeight);
    }
    // The old font goes back first, as a font should not be deleted while a device context has it
    // selected.
    SelectObject(dc, oldFont);
    DeleteObject(headingFont);
    DeleteObject(nameFont);
    DeleteObject(vendorFont);
    DeleteDC(dc);
    gdi::SetScreenScale(scale);
    // Moved only after the device context, which refers to sheet, is gone.
    gallery.surface = std::move(sheet);
    return gallery;
}

} // namespace tools
