// PNG output of a surface, for tests, screenshots and the headless renderer.
#include <QImage>
#include <QString>

#include "platform/gdi/surface.h"

namespace gdi {

bool SavePng(const Surface& surface, const char* hostPath)
{
    if (!hostPath || surface.width <= 0 || surface.height <= 0)
        return false;
    QImage image(surface.width, surface.height, QImage::Format_RGB32);
    for (int y = 0; y < surface.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < surface.width; ++x)
            row[x] = surface.At(x, y) | kOpaque;
    }
    return image.save(QString::fromUtf8(hostPath), "PNG");
}

} // namespace gdi
