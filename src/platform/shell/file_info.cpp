// File icons from the desktop's icon theme, and display names, for the device's file browser.
#include "platform/shell/file_info.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/crt/wide.h"
#include "platform/gdi/font.h"
#include "platform/kernel/files.h"

namespace {

// Our own pictures, for a desktop without an icon theme: a folder, or a page.
QImage DrawnIcon(bool folder, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(QColor(0x60, 0x60, 0x60));
    if (folder) {
        painter.setBrush(QColor(0xF0, 0xC0, 0x40));
        painter.drawRect(1, 3, 6, 2);
        painter.drawRect(1, 4, 14, 10);
    } else {
        painter.setBrush(Qt::white);
        painter.drawRect(3, 1, 10, 14);
        painter.drawLine(5, 5, 11, 5);
        painter.drawLine(5, 8, 11, 8);
        painter.drawLine(5, 11, 9, 11);
    }
    return image;
}

// Without a desktop session (the offscreen platform) Qt knows no icon theme and no place to
// look for one: look where the desktop keeps them, in the theme of a plain desktop.
void UseDesktopIconsWithoutSession()
{
    static QCoreApplication* doneFor = nullptr;
    if (doneFor == QCoreApplication::instance())
        return;
    doneFor = QCoreApplication::instance();
    if (!QIcon::themeName().isEmpty())
        return;
    QStringList paths = QIcon::themeSearchPaths();
    paths << QString::fromStdString(kernel::HomeFolder()) + QStringLiteral("/.icons");
    QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = "/usr/local/share:/usr/share";
    for (const QByteArray& dir : dataDirs.split(':'))
        if (!dir.isEmpty())
            paths << QString::fromLocal8Bit(dir) + QStringLiteral("/icons");
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
}

// The theme's icon of that name at exactly size x size, centred when the theme's is smaller.
QImage ThemeIcon(const QString& name, int size)
{
    if (name.isEmpty() || !gdi::EnsureGuiApplication())
        return {};
    UseDesktopIconsWithoutSession();
    const QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        return {};
    const QPixmap pixmap = icon.pixmap(QSize(size, size), 1.0);
    if (pixmap.isNull())
        return {};
    QImage picture = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    if (picture.width() > size || picture.height() > size)
        picture = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage framed(size, size, QImage::Format_ARGB32);
    framed.fill(Qt::transparent);
    QPainter painter(&framed);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage((size - picture.width()) / 2, (size - picture.height()) / 2, picture);
    painter.end();
    return framed;
}

// Names to try for a file, most particular first; decided by the name alone, so the file is
// never opened (it may be a FIFO or a device).
std::vector<QString> IconNames(bool folder, const std::string& hostPath)
{
    if (folder)
        return {QStringLiteral("folder")};
    static QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(QString::fromStdString(hostPath), QMimeDatabase::MatchExtension);
    return {type.iconName(), type.genericIconName(), QStringLiteral("text-x-generic")};
}

HICON IconFor(bool folder, const std::string& hostPath, int size)
{
    // Rendering theme icons is slow against listing a folder; each picture is made once.
    static auto* cache = new std::map<std::pair<QString, int>, std::vector<std::uint32_t>>;
    const std::vector<QString> names = IconNames(folder, hostPath);
    const auto key = std::make_pair(names.front(), size);
    auto found = cache->find(key);
    if (found == cache->end()) {
        QImage picture;
        for (const QString& name : names) {
            picture = ThemeIcon(name, size);
            if (!picture.isNull())
                break;
        }
        if (picture.isNull())
            picture = DrawnIcon(folder, size);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
            std::copy(row, row + size, pixels.begin() + static_cast<std::ptrdiff_t>(y) * size);
        }
        found = cache->emplace(key, std::move(pixels)).first;
    }
    return gdi::MakeIcon(size, size, found->second);
}

// The last part of a device path, without trailing separators (a lone backslash for the root).
std::u16string LastPart(std::u16string path)
{
    while (path.size() > 1 && (path.back() == u'\\' || path.back() == u'/'))
        path.pop_back();
    const std::size_t separator = path.find_last_of(u"\\/");
    if (separator == std::u16string::npos || path.size() == 1)
        return path;
    return path.substr(separator + 1);
}

} // namespace

namespace shell {

int SmallIconSize() { return 16 * gdi::ScreenScale(); }

} // namespace shell

DWORD_PTR SHGetFileInfo(LPCWSTR path, DWORD, SHFILEINFOW* info, UINT infoSize, UINT flags)
{
    if (!path || !info || infoSize < sizeof(SHFILEINFOW))
        return 0;
    if (flags & SHGFI_ICON)
        info->hIcon = nullptr;
    if (flags & SHGFI_DISPLAYNAME)
        info->szDisplayName[0] = 0;
    const std::string host = kernel::HostPath(path);
    struct stat status {};
    if (host.empty() || stat(host.c_str(), &status) != 0)
        return 0;
    if (flags & SHGFI_DISPLAYNAME)
        StringCchCopyW(info->szDisplayName, MAX_PATH, LastPart(path).c_str());
    if (flags & SHGFI_ICON) {
        const int size = flags & SHGFI_SMALLICON ? shell::SmallIconSize() : 2 * shell::SmallIconSize();
        info->hIcon = IconFor(S_ISDIR(status.st_mode), host, size);
        if (!info->hIcon)
            return 0;
    }
    return 1;
}
