// Dialog units, system metrics and the device's face in the current screen profile.
#include <QFont>
#include <algorithm>
#include <iterator>

#include "platform/gdi/font.h"
#include "platform/user/window_impl.h"

namespace user {
namespace {

// Rounds half away from zero, as the device's MulDiv does.
int MulDiv(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

int Scale() { return gdi::ScreenScale(); }

} // namespace

int DialogUnitsToPixelsX(int units) { return MulDiv(units, 3 * Scale(), 2); }
int DialogUnitsToPixelsY(int units) { return MulDiv(units, 13 * Scale(), 8); }

QFont DeviceFontPixels(int pixels, bool bold)
{
    LOGFONTW description{};
    description.lfHeight = -pixels;
    description.lfWeight = FW_NORMAL;
    const char16_t face[] = u"Tahoma";
    std::copy(std::begin(face), std::end(face), description.lfFaceName);
    gdi::Font font(description);
    QFont qt = font.QtFont() ? *font.QtFont() : QFont();
    qt.setPixelSize(pixels);
    qt.setBold(bold);
    qt.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    qt.setStyleStrategy(QFont::NoAntialias);
    return qt;
}

QFont DeviceFontPoints(int points, bool bold) { return DeviceFontPixels(MulDiv(points, 96 * Scale(), 72), bold); }

} // namespace user

int GetSystemMetrics(int index)
{
    const int s = gdi::ScreenScale();
    switch (index) {
    case SM_CXSCREEN:
        return 240 * s;
    case SM_CYSCREEN:
        return 320 * s;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return 26 * s;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 13 * s;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 1;
    case SM_CXICON:
    case SM_CYICON:
        return 32 * s;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16 * s;
    default:
        return 0;
    }
}
