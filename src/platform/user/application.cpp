// The widget application, the device's looks (style and palette), texts between the layer and
// Qt, and the boundary where Qt calls into window procedures. Metrics and fonts are in
// metrics.cpp.
#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/crt/wide.h"
#include "platform/gdi/font.h"
#include "platform/user/window_impl.h"

namespace user {
namespace {

ScreenHost screenHost;

QPalette DevicePalette()
{
    QPalette palette;
    auto set = [&palette](QPalette::ColorRole role, QColor color) { palette.setColor(QPalette::All, role, color); };
    set(QPalette::Window, QColor(255, 255, 255));
    set(QPalette::WindowText, QColor(0, 0, 0));
    set(QPalette::Base, QColor(255, 255, 255));
    set(QPalette::AlternateBase, QColor(255, 255, 255));
    set(QPalette::Text, QColor(0, 0, 0));
    set(QPalette::Button, QColor(192, 192, 192));
    set(QPalette::ButtonText, QColor(0, 0, 0));
    set(QPalette::Light, QColor(255, 255, 255));
    set(QPalette::Midlight, QColor(223, 223, 223));
    set(QPalette::Mid, QColor(160, 160, 160));
    set(QPalette::Dark, QColor(128, 128, 128));
    set(QPalette::Shadow, QColor(0, 0, 0));
    set(QPalette::Highlight, QColor(0, 0, 128));
    set(QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(255, 255, 255));
    return palette;
}

// Every event Qt delivers is a dispatch into window code: a window destroyed while it is
// handled is freed once the outermost one ends.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        DispatchScope dispatch;
        return QApplication::notify(receiver, event);
    }
};

bool DisplayAvailable()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

} // namespace

bool EnsureApplication()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    // The drawing layer may have made its own offscreen application for text first.
    gdi::ReleaseGuiFallback();
    if (QCoreApplication::instance() || !DisplayAvailable())
        return false;
    // One device pixel must cover whole physical pixels on any desktop.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    static int argc = 1;
    static char name[] = "garbwise";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new Application(argc, argv);
    application->setApplicationName(QStringLiteral("garbwise"));
    application->setApplicationDisplayName(QStringLiteral("Vantel Garbwise"));
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
    QApplication::setPalette(DevicePalette());
    QApplication::setFont(DeviceFontPoints(8));
    // The stylus has no double tap; keep Qt from merging two taps into one.
    QApplication::setDoubleClickInterval(1);
    return true;
}

bool OpenWindowing() { return EnsureApplication(); }

void FatalUnexpected(const char* where)
{
    std::string what = "an unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (const WCHAR* message) {
        what = wide::ToUtf8(message ? message : u"");
    } catch (...) {
    }
    std::fprintf(stderr, "garbwise: unexpected error in %s: %s\n", where, what.c_str());
    std::fflush(stderr);
    std::_Exit(70);
}

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString BreakablePaths(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        out += c;
        if (c == u'\\' || c == u'/')
            out += QChar(0x200B);
    }
    return out;
}

std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

void SetScreenHost(ScreenHost host) { screenHost = std::move(host); }
const ScreenHost& CurrentScreenHost() { return screenHost; }

} // namespace user
