// The device frame: the desktop window around the emulated screen, its zoom, its menu, the
// requests of other starts, and what closing it means.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/device/desktop.h"
#include "platform/device/frame_impl.h"
#include "platform/device/launcher.h"
#include "platform/gdi/font.h"
#include "platform/kernel/device.h"
#include "platform/user/dialog.h"
#include "platform/user/instance.h"
#include "platform/user/screen_impl.h"

namespace device {
namespace {

DeviceFrame* frame = nullptr;
Options started;
bool restart = false;
bool restartQvga = false;

// Writes the screen as shown at zoom 1 to a host path, through a temporary file beside it.
std::string WriteScreenshot(const std::string& path)
{
    struct stat existing {};
    if (lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
        return "error not a regular file";
    const QImage image = user::Screen::Get().Render();
    const QFileInfo info(QString::fromStdString(path));
    const QString temporary = info.absoluteDir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(info.fileName()).arg(static_cast<qint64>(getpid())));
    if (!image.save(temporary, "PNG")) {
        QFile::remove(temporary);
        return "error cannot write " + info.absolutePath().toStdString();
    }
    if (::rename(temporary.toLocal8Bit().constData(), path.c_str()) != 0) {
        QFile::remove(temporary);
        return "error cannot replace the file";
    }
    return "ok";
}

std::string AnswerOtherStart(const std::string& request)
{
    if (request == "raise") {
        if (frame)
            frame->Raise();
        return "ok";
    }
    if (request.rfind("screenshot ", 0) == 0)
        return WriteScreenshot(request.substr(11));
    if (request == "geometry") {
        // Where the screen is on the desktop and how it is magnified, in physical pixels: x, y,
        // width, height, the zoom and the physical pixels of one device pixel. For scripts and
        // tests that look at the desktop's pixels.
        if (!frame)
            return "error no window";
        const QWidget* viewport = frame->View()->viewport();
        const qreal ratio = viewport->devicePixelRatioF();
        const QPoint origin = viewport->mapToGlobal(QPoint(0, 0));
        const auto physical = [ratio](int n) { return std::to_string(qRound(n * ratio)); };
        const int zoom = frame->View()->Zoom();
        return "ok " + physical(origin.x()) + " " + physical(origin.y()) + " " + physical(viewport->width()) + " " +
               physical(viewport->height()) + " " + std::to_string(zoom) + " " + physical(zoom);
    }
    if (request == "windows")
        return "ok " + DescribeScreen();
    return "error not understood";
}

void ShowFrame()
{
    if (frame)
        return;
    frame = new DeviceFrame(started.zoom > 0 ? started.zoom : FittingZoom(started.panel), started.panel);
    frame->show();
    frame->Raise();
    user::ListenForOtherStarts(AnswerOtherStart);
}

} // namespace

ScreenView::ScreenView(QGraphicsScene* scene) : QGraphicsView(scene)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setRenderHints(QPainter::RenderHints());
    setFocusPolicy(Qt::StrongFocus);
    setSceneRect(0, 0, user::Screen::Get().Width(), user::Screen::Get().Height());
    user::Screen::Get().SetChangeListener([this] { viewport()->update(); });
}

void ScreenView::SetZoom(int zoom)
{
    zoom_ = std::clamp(zoom, 1, 4);
    setTransform(QTransform::fromScale(zoom_, zoom_));
    setFixedSize(user::Screen::Get().Width() * zoom_, user::Screen::Get().Height() * zoom_);
    viewport()->update();
}

void ScreenView::paintEvent(QPaintEvent*)
{
    // The view keeps its own bookkeeping of what is dirty; it runs on an empty area, and the
    // picture drawn is the screen at device resolution, magnified without smoothing.
    QPaintEvent nothing{QRegion()};
    QGraphicsView::paintEvent(&nothing);
    const QImage image = user::Screen::Get().Render();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, image.width() * zoom_, image.height() * zoom_), image);
}

DeviceFrame::DeviceFrame(int zoom, bool panelShown)
{
    setWindowTitle(QStringLiteral("Vantel Garbwise"));
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    view_ = new ScreenView(user::Screen::Get().Scene());
    row->addWidget(view_, 0, Qt::AlignTop);
    panelArea_ = new QScrollArea(central);
    panelArea_->setWidgetResizable(true);
    panelArea_->setWidget(MakeEmulatorPanel(panelArea_));
    panelArea_->setMinimumWidth(panelArea_->widget()->sizeHint().width() + 24);
    row->addWidget(panelArea_);
    setCentralWidget(central);
    BuildMenus();
    view_->SetZoom(zoom);
    ShowPanel(panelShown);
    view_->setFocus();
}

void DeviceFrame::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* quit = file->addAction(QStringLiteral("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, [this] { close(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    panelAction_ = view->addAction(QStringLiteral("Emulator &panel"));
    panelAction_->setCheckable(true);
    panelAction_->setShortcut(QKeySequence(Qt::Key_F9));
    connect(panelAction_, &QAction::toggled, this, [this](bool on) { ShowPanel(on); });
    view->addSeparator();
    auto* zooms = new QActionGroup(this);
    for (int z = 1; z <= 4; ++z) {
        QAction* action = view->addAction(QStringLiteral("Zoom &%1x").arg(z));
        action->setCheckable(true);
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(z)));
        zooms->addAction(action);
        zoomActions_.push_back(action);
        connect(action, &QAction::triggered, this, [this, z] { SetZoom(z); });
    }
}

void DeviceFrame::SetZoom(int zoom)
{
    view_->SetZoom(zoom);
    for (int z = 1; z <= static_cast<int>(zoomActions_.size()); ++z)
        zoomActions_[static_cast<std::size_t>(z - 1)]->setChecked(z == view_->Zoom());
    FitToContents();
}

void DeviceFrame::ShowPanel(bool shown)
{
    panelArea_->setVisible(shown);
    if (panelAction_->isChecked() != shown)
        panelAction_->setChecked(shown);
    FitToContents();
}

void DeviceFrame::FitToContents()
{
    // The window follows the screen's size; the panel scrolls when the desktop is small.
    centralWidget()->adjustSize();
    adjustSize();
}

void DeviceFrame::Raise()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void DeviceFrame::closeEvent(QCloseEvent* event)
{
    // Closing the desktop window is the Done button of the top dialog: the editor asks what it
    // asks then, and nothing is thrown away. Under a message box it only comes to the front.
    event->ignore();
    user::Window* full = user::Screen::Get().TopFullScreen();
    if (full && full->enabled)
        PostMessageW(full->Handle(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    else
        Raise();
}

int FittingZoom(bool withPanel)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    const QRect room = screen->availableGeometry();
    const int panel = withPanel ? 340 : 0;
    const int w = user::Screen::Get().Width();
    const int h = user::Screen::Get().Height();
    for (int z = 3; z > 1; --z) {
        if (w * z + panel <= room.width() && h * z + 60 <= room.height())
            return z;
    }
    return 1;
}

void RequestProfileRestart(bool qvga)
{
    restart = true;
    restartQvga = qvga;
}

bool Start(const Options& options)
{
    started = options;
    gdi::SetScreenScale(options.qvga ? 1 : 2);
    if (!options.profileFile.empty()) {
        if (!QFileInfo(QString::fromStdString(options.profileFile)).isFile()) {
            std::fprintf(stderr, "garbwise: %s: not a readable device profile\n", options.profileFile.c_str());
            return false;
        }
        // A damaged line is reported and skipped; the rest of the profile still applies.
        std::vector<std::string> errors;
        kernel::Device().LoadProfile(options.profileFile, &errors);
        for (const std::string& error : errors)
            std::fprintf(stderr, "garbwise: device profile %s\n", error.c_str());
    }
    user::ScreenHost host;
    host.raise = [] {
        if (frame)
            frame->Raise();
    };
    host.firstWindowShown = ShowFrame;
    user::SetScreenHost(host);
    // The preview follows the simulated device as the device's preview follows its figures.
    kernel::Device().Subscribe([] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            user::Screen::Get().InvalidateAll();
    });
    return true;
}

void EditorChanged()
{
    if (!frame)
        return;
    // "aqua.skin.ini* - Vantel Garbwise" while it has unsaved changes; the name of the program
    // stays last, so desktop tools find the window by it.
    const EditorHooks& hooks = CurrentEditorHooks();
    QString title = QStringLiteral("Vantel Garbwise");
    const std::u16string path = hooks.skinPath ? hooks.skinPath() : std::u16string();
    if (!path.empty()) {
        const std::size_t slash = path.find_last_of(u'\\');
        const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
        const bool modified = hooks.modified && hooks.modified();
        title = user::ToQString(name) + (modified ? QStringLiteral("*") : QString()) + QStringLiteral(" - ") + title;
    }
    frame->setWindowTitle(title);
}

bool RestartRequested(std::vector<std::string>* arguments)
{
    if (!restart)
        return false;
    arguments->clear();
    if (restartQvga)
        arguments->push_back("--qvga");
    if (frame)
        arguments->push_back("--zoom=" + std::to_string(frame->View()->Zoom()));
    if (!started.profileFile.empty())
        arguments->push_back("--device-profile=" + started.profileFile);
    if (frame && !frame->findChild<QScrollArea*>()->isVisible())
        arguments->push_back("--no-panel");
    return true;
}

} // namespace device
