// PNG output of a surface, for tests, screenshots and the headless renderer.
#include <QBuffer>
#include <QImage>
#include <QString>

#include "platform/gdi/surface.h"

namespace gdi {

namespace {

QImage ToImage(const Surface& surface)
{
    QImage image(surface.width, surface.height, QImage::Format_RGB32);
    for (int y = 0; y < surface.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < surface.width; ++x)
            row[x] = surface.At(x, y) | kOpaque;
    }
    return image;
}

} // namespace

bool SavePng(const Surface& surface, const char* hostPath)
{
    if (!hostPath || surface.width <= 0 || surface.height <= 0)
        return false;
    return ToImage(surface).save(QString::fromUtf8(hostPath), "PNG");
}

std::vector<std::uint8_t> EncodePng(const Surface& surface)
{
    if (surface.width <= 0 || surface.height <= 0)
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!ToImage(surface).save(&buffer, "PNG"))
        return {};
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace gdi
