#include "platform/com/decode.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <string>

#include "platform/kernel/files.h"

namespace imaging {

namespace {

DecodeResult ReadResult(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return DecodeResult::Ok;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return DecodeResult::NotFound;
    case ERROR_FILE_TOO_LARGE:
        return DecodeResult::TooLarge;
    default:
        return DecodeResult::NotRegularFile;
    }
}

// A PNG chunk can never be longer than the rest of its file. The PNG library allocates and
// clears the length that an ancillary chunk claims before finding that the data is missing (a
// 57-byte file can claim a gigabyte), so such files are refused before it sees them. Reading
// stops at IEND; a file that ends between two chunks is left to the decoder.
bool PngChunksFit(const QByteArray& bytes)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (!bytes.startsWith(QByteArray::fromRawData(signature, 8)))
        return true;
    qsizetype at = 8;
    while (at + 8 <= bytes.size()) {
        const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
        const std::uint64_t length = (std::uint64_t{byte(0)} << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
        const bool end = bytes.mid(at + 4, 4) == "IEND";
        if (length > 0x7FFFFFFFu || length + 12 > static_cast<std::uint64_t>(bytes.size() - at))
            return false;
        if (end)
            return true;
        at += static_cast<qsizetype>(length) + 12;
    }
    return true;
}

bool WithinLimits(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           static_cast<unsigned long long>(width * height) * 4 <= kMaxPixelBytes;
}

} // namespace

DecodeResult DecodeFile(LPCWSTR path, Picture& picture)
{
    picture = Picture{};
    if (!path || !*path)
        return DecodeResult::NotFound;
    // The file layer's reader: regular files only, never blocking, at most kMaxFileBytes.
    const kernel::FileContent file = kernel::ReadRegularFile(kernel::HostPath(path), kMaxFileBytes);
    if (const DecodeResult read = ReadResult(file.error); read != DecodeResult::Ok)
        return read;
    // A view of the bytes read, which outlive every use of it below.
    QByteArray bytes = QByteArray::fromRawData(file.bytes.data(), static_cast<qsizetype>(file.bytes.size()));

    if (!PngChunksFit(bytes))
        return DecodeResult::Damaged;

    // Qt's readers refuse to allocate beyond this, whatever their headers claim. The limit is
    // process-wide in Qt, so the previous one is put back afterwards.
    struct AllocationLimit {
        int previous = QImageReader::allocationLimit();
        AllocationLimit() { QImageReader::setAllocationLimit(static_cast<int>(kMaxPixelBytes >> 20)); }
        ~AllocationLimit() { QImageReader::setAllocationLimit(previous); }
    } limit;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QSize claimed = reader.size();
    if (claimed.isValid() && !WithinLimits(claimed.width(), claimed.height()))
        return DecodeResult::TooLarge;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return DecodeResult::Damaged;
    if (!WithinLimits(image.width(), image.height()))
        return DecodeResult::TooLarge;

    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return DecodeResult::Damaged;
    picture.width = image.width();
    picture.height = image.height();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::copy(row, row + picture.width, picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width);
    }
    return DecodeResult::Ok;
}

} // namespace imaging
