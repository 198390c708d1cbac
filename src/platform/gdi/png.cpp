// PNG output of a surface, for tests, screenshots and the headless renderer.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "platform/gdi/surface.h"
#include "platform/kernel/files.h"

namespace gdi {

namespace {

bool Encode(const Surface& surface, QByteArray* encoded)
{
    // The picture wraps the surface's own pixels (0xFFRRGGBB words, the layout of RGB32): no
    // copy of a picture that may take hundreds of megabytes.
    const QImage image(reinterpret_cast<const uchar*>(surface.pixels.data()), surface.width, surface.height,
                       static_cast<qsizetype>(surface.width) * 4, QImage::Format_RGB32);
    QBuffer buffer(encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    return writer.write(image);
}

} // namespace

bool SavePng(const Surface& surface, const char* hostPath)
{
    if (!hostPath || surface.width <= 0 || surface.height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    QByteArray encoded;
    if (!Encode(surface, &encoded)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return kernel::ReplaceFileContent(hostPath, encoded.constData(), static_cast<std::size_t>(encoded.size())) ==
           ERROR_SUCCESS;
}

std::vector<std::uint8_t> EncodePng(const Surface& surface)
{
    if (surface.width <= 0 || surface.height <= 0)
        return {};
    QByteArray encoded;
    if (!Encode(surface, &encoded))
        return {};
    return std::vector<std::uint8_t>(encoded.begin(), encoded.end());
}

} // namespace gdi
