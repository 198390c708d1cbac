// Inside the text code: the objects behind HFONT and HICON, the system font of the screen
// profile, and the Qt application that Qt's font engine needs. Qt stays out of this header.
//
// Qt draws text (and renders theme icons) only while a QGuiApplication exists. A program with
// windows makes its QApplication before its first drawing call, and text uses that one. When
// text is drawn first (tests, the headless tools), EnsureGuiApplication makes the layer's own
// QGuiApplication on the offscreen platform. A program that wants its own application object
// after that calls ReleaseGuiFallback first; fonts are loaded again under the new application.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/text.h"

class QFont;

namespace gdi {

struct Font : Object {
    explicit Font(const LOGFONTW& description);
    ~Font() override;

    LOGFONTW logFont; // lfFaceName always terminated

    // The Qt font for the description, made on first use; null when Qt cannot draw text.
    const QFont* QtFont();
    void DropQtFont();
    // The device's metrics of the font as made (valid after QtFont answered a font): ascent and
    // descent from the face's vertical device metrics (VDMX) or its Windows ascent and
    // descent, as the device's font scaler gives them; their sum is the cell height.
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    // Bold made from the regular face: the text is drawn a second time one pixel to the right
    // (the Qt font already sets each character one pixel wider).
    bool Overstrike() const { return overstrike_; }

private:
    std::unique_ptr<QFont> qtFont_;
    int ascent_ = 0;
    int descent_ = 0;
    bool overstrike_ = false;
};

// The live font behind a handle, or null.
Font* FontOf(HGDIOBJ handle);
// The DC's selected font, or the stock system font when none is selected.
Font* CurrentFont(const DeviceContext& dc);

// Screen profile: 1 for QVGA (240 x 320), 2 for VGA (480 x 640, the default). The system font
// is Tahoma of 12 pixels per screen-scale unit, as on the device.
void SetScreenScale(int scale);
int ScreenScale();
LOGFONTW SystemLogFont();

// True when a QGuiApplication exists or could be made (see the top of this file).
bool EnsureGuiApplication();
void ReleaseGuiFallback();

// Behind an HICON: a colour picture with straight (not premultiplied) alpha.
struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, row-major, top row first
};

// Makes an icon from width * height pixels; null for an empty or mismatched size.
HICON MakeIcon(int width, int height, std::vector<std::uint32_t> pixels);
// The live icon behind a handle, or null.
const Icon* IconOf(HICON icon);

// Source-over blend of a straight-alpha pixel onto an opaque one, rounded to nearest.
constexpr std::uint32_t BlendPixel(std::uint32_t destination, std::uint32_t source)
{
    const std::uint32_t a = source >> 24;
    std::uint32_t out = kOpaque;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t s = (source >> shift) & 0xFF;
        const std::uint32_t d = (destination >> shift) & 0xFF;
        out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

} // namespace gdi
