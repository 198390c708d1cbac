#include "platform/com/decode.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <string>

#include "platform/kernel/files.h"

namespace imaging {

namespace {

// Reads a whole regular file. O_NONBLOCK keeps the open of a FIFO from waiting for a writer;
// the type is checked on the open descriptor, so nothing can be swapped in after the check.
DecodeResult ReadRegularFile(const std::string& hostPath, QByteArray& bytes)
{
    const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? DecodeResult::NotFound : DecodeResult::NotRegularFile;
    struct stat info {};
    DecodeResult result = DecodeResult::Ok;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        result = DecodeResult::NotRegularFile;
    else if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > kMaxFileBytes)
        result = DecodeResult::TooLarge;
    if (result == DecodeResult::Ok) {
        bytes.resize(static_cast<qsizetype>(info.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = read(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break; // the file shrank, or cannot be read: decode what is there
            done += got;
        }
        bytes.resize(done);
    }
    close(fd);
    return result;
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
    QByteArray bytes;
    if (const DecodeResult read = ReadRegularFile(kernel::HostPath(path), bytes); read != DecodeResult::Ok)
        return read;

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
