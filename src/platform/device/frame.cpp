// The device frame: the desktop window around the emulated screen, its desktop menu bar, its
// zoom and pixel grid, the status line, dropped skins, the requests of other starts, and what
// closing it means.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSessionManager>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/crt/wide.h"
#include "platform/device/desktop.h"
#include "platform/device/frame_impl.h"
#include "platform/device/launcher.h"
#include "platform/device/settings.h"
#include "platform/gdi/font.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/user/dialog.h"
#include "platform/user/instance.h"
#include "platform/user/message_box.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"

namespace device {
namespace {

DeviceFrame* frame = nullptr;
Options started;
bool restart = false;
bool restartQvga = false;
const QString kProgram = QStringLiteral("Vantel Garbwise");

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

void ShowFrame()
{
    if (frame)
        return;
    int zoom = started.zoom;
    if (zoom <= 0)
        zoom = SavedZoom().value_or(0);
    if (zoom <= 0)
        zoom = FittingZoom(started.panel);
    bool panel = started.panel;
    if (!started.panelGiven)
        panel = SavedPanelShown().value_or(true);
    frame = new DeviceFrame(zoom, panel);
    frame->show();
    frame->Raise();
    user::ListenForOtherStarts(AnswerOtherStart);
    user::SetMessageBoxListener([] {
        if (frame)
            frame->TellWaitingStart();
    });
    frame->EditorChanged();
}

bool IsSkinName(const QString& path) { return path.endsWith(QStringLiteral(".skin.ini")); }

// The desktop's commands reach the main window only while it has no dialog over it: a dialog
// works on the document as it found it.
bool EditorIdle()
{
    user::Screen& screen = user::Screen::Get();
    user::Window* top = screen.Top();
    return top && screen.Stack().size() == 1 && top->enabled;
}

QString DefaultAskPath(QWidget* parent, const QString& title, const QString& start, const QString& filter, bool save)
{
    return save ? QFileDialog::getSaveFileName(parent, title, start, filter)
                : QFileDialog::getOpenFileName(parent, title, start, filter);
}

// The folder of the open skin, where the desktop's dialogs start.
QString SkinFolder()
{
    const EditorHooks& hooks = CurrentEditorHooks();
    const std::u16string path = hooks.skinPath ? hooks.skinPath() : std::u16string();
    if (path.empty())
        return QDir::homePath();
    return QFileInfo(QString::fromStdString(kernel::HostPath(path.c_str()))).absolutePath();
}

// The open skin's file name without ".skin.ini", for proposed names.
QString SkinStem()
{
    const EditorHooks& hooks = CurrentEditorHooks();
    const std::u16string path = hooks.skinPath ? hooks.skinPath() : std::u16string();
    QString name = QFileInfo(QString::fromStdString(kernel::HostPath(path.c_str()))).fileName();
    if (name.endsWith(QStringLiteral(".skin.ini")))
        name.chop(9);
    return name.isEmpty() ? QStringLiteral("skin") : name;
}

} // namespace

std::function<QString(QWidget*, const QString&, const QString&, const QString&, bool)> DeviceFrame::askPath =
    DefaultAskPath;

DeviceFrame* CurrentFrame() { return frame; }

DeviceFrame* ShowFrameNow()
{
    ShowFrame();
    return frame;
}

QString SkinFileOf(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && IsSkinName(url.toLocalFile()))
            return url.toLocalFile();
    }
    return {};
}

void AnswerOtherStart(const user::InstanceRequest& request, std::shared_ptr<user::InstanceReply> reply)
{
    if (request.verb == "raise") {
        if (frame)
            frame->Raise();
        reply->Finish("ok");
        return;
    }
    if (request.verb == "open") {
        // Opened from the event loop, and answered once it is done: the open may ask the user
        // first (unsaved changes), and the second start waits for the outcome.
        if (const std::string problem = user::ReadableRegularFileProblem(request.argument); !problem.empty()) {
            reply->Finish("error " + problem);
            return;
        }
        if (!frame || !CurrentEditorHooks().open) {
            reply->Finish("error the editor cannot open skins yet");
            return;
        }
        if (!EditorIdle()) {
            reply->Finish("error the running editor has a dialog open; close it first");
            return;
        }
        const QString path = QString::fromStdString(request.argument);
        QTimer::singleShot(0, frame, [path, reply] {
            if (!frame) {
                reply->Finish("error the editor is ending");
                return;
            }
            frame->Raise();
            const OpenResult result = frame->OpenSkin(path, reply);
            reply->Finish(result.opened ? "ok" : "error " + wide::ToUtf8(result.reason));
        });
        return;
    }
    if (request.verb == "screenshot") {
        reply->Finish(WriteScreenshot(request.argument));
        return;
    }
    if (request.verb == "geometry") {
        // Where the screen is on the desktop and how it is magnified, in physical pixels: x, y,
        // width, height, the zoom and the physical pixels of one device pixel. For scripts and
        // tests that look at the desktop's pixels.
        if (!frame) {
            reply->Finish("error no window");
            return;
        }
        const QWidget* viewport = frame->View()->viewport();
        const qreal ratio = viewport->devicePixelRatioF();
        const QPoint origin = viewport->mapToGlobal(QPoint(0, 0));
        const auto physical = [ratio](int n) { return std::to_string(qRound(n * ratio)); };
        const int zoom = frame->View()->Zoom();
        reply->Finish("ok " + physical(origin.x()) + " " + physical(origin.y()) + " " + physical(viewport->width()) +
                      " " + physical(viewport->height()) + " " + std::to_string(zoom) + " " + physical(zoom));
        return;
    }
    if (request.verb == "windows") {
        reply->Finish("ok " + DescribeScreen());
        return;
    }
    reply->Finish("error not understood");
}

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
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    setSceneRect(0, 0, user::Screen::Get().Width(), user::Screen::Get().Height());
    user::Screen::Get().SetChangeListener([this] {
        shown_ = QImage();
        viewport()->update();
        if (pointerListener_)
            pointerListener_();
        if (screenListener_)
            screenListener_();
    });
}

void ScreenView::SetZoom(int zoom)
{
    zoom_ = std::clamp(zoom, 1, 4);
    setTransform(QTransform::fromScale(zoom_, zoom_));
    setFixedSize(user::Screen::Get().Width() * zoom_, user::Screen::Get().Height() * zoom_);
    viewport()->update();
}

const QImage& ScreenView::Shown()
{
    if (shown_.isNull())
        shown_ = user::Screen::Get().Render();
    return shown_;
}

void ScreenView::SetGrid(bool on)
{
    grid_ = on;
    viewport()->update();
}

void ScreenView::paintEvent(QPaintEvent*)
{
    // The view keeps its own bookkeeping of what is dirty; it runs on an empty area, and the
    // picture drawn is the screen at device resolution, magnified without smoothing.
    QPaintEvent nothing{QRegion()};
    QGraphicsView::paintEvent(&nothing);
    shown_ = user::Screen::Get().Render();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, shown_.width() * zoom_, shown_.height() * zoom_), shown_);
    if (GridShown()) {
        // One line of the desktop between device pixels, on the magnified picture only.
        painter.setPen(QPen(QColor(128, 128, 128, 96), 0));
        const int w = shown_.width() * zoom_;
        const int h = shown_.height() * zoom_;
        for (int x = zoom_; x < w; x += zoom_)
            painter.drawLine(x, 0, x, h - 1);
        for (int y = zoom_; y < h; y += zoom_)
            painter.drawLine(0, y, w - 1, y);
    }
}

void ScreenView::TrackPointer(QPoint position)
{
    QPoint pixel(-1, -1);
    const int x = position.x() / zoom_;
    const int y = position.y() / zoom_;
    if (position.x() >= 0 && position.y() >= 0 && x < user::Screen::Get().Width() && y < user::Screen::Get().Height())
        pixel = QPoint(x, y);
    if (pixel == pointer_)
        return;
    pointer_ = pixel;
    if (pointerListener_)
        pointerListener_();
}

void ScreenView::mouseMoveEvent(QMouseEvent* event)
{
    TrackPointer(event->position().toPoint());
    QGraphicsView::mouseMoveEvent(event);
}

void ScreenView::leaveEvent(QEvent* event)
{
    TrackPointer(QPoint(-1, -1));
    QGraphicsView::leaveEvent(event);
}

// A skin file dragged over the screen is the frame's, not a drop into the device's widgets.
void ScreenView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!SkinFileOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QGraphicsView::dragEnterEvent(event);
}

void ScreenView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!SkinFileOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QGraphicsView::dragMoveEvent(event);
}

void ScreenView::dropEvent(QDropEvent* event)
{
    const QString path = SkinFileOf(event->mimeData());
    if (path.isEmpty()) {
        QGraphicsView::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    if (auto* owner = dynamic_cast<DeviceFrame*>(window()))
        QTimer::singleShot(0, owner, [owner, path] { owner->OpenSkin(path); });
}

DeviceFrame::DeviceFrame(int zoom, bool panelShown)
{
    setWindowTitle(kProgram);
    setAcceptDrops(true);
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* screenColumn = new QVBoxLayout;
    screenColumn->setContentsMargins(0, 0, 0, 0);
    screenColumn->setSpacing(0);
    view_ = new ScreenView(user::Screen::Get().Scene());
    screenColumn->addWidget(view_, 0, Qt::AlignTop | Qt::AlignLeft);
    status_ = new QLabel(central);
    status_->setObjectName(QStringLiteral("status"));
    status_->setContentsMargins(6, 2, 6, 2);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    screenColumn->addWidget(status_);
    screenColumn->addStretch(1);
    row->addLayout(screenColumn);
    panelArea_ = new QScrollArea(central);
    panelArea_->setWidgetResizable(true);
    panelArea_->setWidget(MakeEmulatorPanel(panelArea_));
    panelArea_->setMinimumWidth(panelArea_->widget()->sizeHint().width() + 24);
    row->addWidget(panelArea_);
    setCentralWidget(central);
    BuildMenus();
    view_->SetPointerListener([this] { UpdateStatus(); });
    statesTimer_ = new QTimer(this);
    statesTimer_->setSingleShot(true);
    statesTimer_->setInterval(120);
    connect(statesTimer_, &QTimer::timeout, this, [this] { RefreshStates(panelArea_->widget()); });
    view_->SetScreenListener([this] {
        if (!statesTimer_->isActive())
            statesTimer_->start();
    });
    view_->SetGrid(SavedGrid().value_or(false));
    gridAction_->setChecked(view_->Grid());
    SetZoom(zoom);
    ShowPanel(panelShown);
    UpdateEditActions();
    UpdateStatus();
    view_->setFocus();
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (manager.allowsInteraction() && !SessionEnding())
            manager.cancel();
        manager.release();
    });
}

QAction* DeviceFrame::Action(const QString& name) const { return findChild<QAction*>(name); }

QWidget* DeviceFrame::Panel() const { return panelArea_->widget(); }

void DeviceFrame::BuildMenus()
{
    const auto add = [this](QMenu* menu, const QString& name, const QString& text, const QKeySequence& keys,
                            std::function<void()> run) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, [run] { run(); });
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("open"), QStringLiteral("&Open..."), QKeySequence::Open, [this] { OpenWithDialog(); });
    recentMenu_ = file->addMenu(QStringLiteral("Open &Recent"));
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
    FillRecentMenu();
    reloadAction_ =
        add(file, QStringLiteral("reload"), QStringLiteral("Re&load"), QKeySequence(Qt::Key_F5), [this] { Reload(); });
    file->addSeparator();
    exportAction_ = add(file, QStringLiteral("export-sheet"), QStringLiteral("&Export sheet..."),
                        QKeySequence(QStringLiteral("Ctrl+E")), [this] { ExportSheet(); });
    add(file, QStringLiteral("screenshot"), QStringLiteral("&Screenshot..."),
        QKeySequence(QStringLiteral("Ctrl+Shift+E")), [this] { Screenshot(); });
    file->addSeparator();
    add(file, QStringLiteral("quit"), QStringLiteral("&Quit"), QKeySequence::Quit, [this] { close(); });
    connect(file, &QMenu::aboutToShow, this, [this] { UpdateEditActions(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    undoAction_ = add(edit, QStringLiteral("undo"), QStringLiteral("&Undo"), QKeySequence::Undo, [this] { Undo(); });
    redoAction_ = add(edit, QStringLiteral("redo"), QStringLiteral("&Redo"), QKeySequence(), [this] { Redo(); });
    redoAction_->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    connect(edit, &QMenu::aboutToShow, this, [this] { UpdateEditActions(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QMenu* profile = view->addMenu(QStringLiteral("&Profile"));
    auto* profiles = new QActionGroup(this);
    vgaAction_ = profile->addAction(QStringLiteral("&VGA 480 x 640"));
    qvgaAction_ = profile->addAction(QStringLiteral("&QVGA 240 x 320"));
    vgaAction_->setObjectName(QStringLiteral("profile-vga"));
    qvgaAction_->setObjectName(QStringLiteral("profile-qvga"));
    for (QAction* action : {vgaAction_, qvgaAction_}) {
        action->setCheckable(true);
        profiles->addAction(action);
    }
    (gdi::ScreenScale() == 1 ? qvgaAction_ : vgaAction_)->setChecked(true);
    connect(vgaAction_, &QAction::triggered, this, [this] { SwitchProfile(false); });
    connect(qvgaAction_, &QAction::triggered, this, [this] { SwitchProfile(true); });
    view->addSeparator();
    auto* zooms = new QActionGroup(this);
    for (int z = 1; z <= 4; ++z) {
        QAction* action = view->addAction(QStringLiteral("Zoom &%1x").arg(z));
        action->setObjectName(QStringLiteral("zoom-%1").arg(z));
        action->setCheckable(true);
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(z)));
        zooms->addAction(action);
        zoomActions_.push_back(action);
        connect(action, &QAction::triggered, this, [this, z] { SetZoom(z); });
    }
    add(view, QStringLiteral("zoom-in"), QStringLiteral("Zoom &in"), QKeySequence::ZoomIn,
        [this] { SetZoom(view_->Zoom() + 1); });
    add(view, QStringLiteral("zoom-out"), QStringLiteral("Zoom &out"), QKeySequence::ZoomOut,
        [this] { SetZoom(view_->Zoom() - 1); });
    view->addSeparator();
    panelAction_ = view->addAction(QStringLiteral("Emulator &panel"));
    panelAction_->setObjectName(QStringLiteral("panel"));
    panelAction_->setCheckable(true);
    panelAction_->setShortcut(QKeySequence(Qt::Key_F9));
    connect(panelAction_, &QAction::toggled, this, [this](bool on) { ShowPanel(on); });
    gridAction_ = view->addAction(QStringLiteral("Pixel &grid"));
    gridAction_->setObjectName(QStringLiteral("grid"));
    gridAction_->setCheckable(true);
    gridAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    gridAction_->setToolTip(QStringLiteral("Lines between the device's pixels, from zoom 3x up"));
    connect(gridAction_, &QAction::toggled, this, [this](bool on) { SetGrid(on); });
}

void DeviceFrame::FillRecentMenu()
{
    recentMenu_->clear();
    const std::vector<std::string> recent = RecentSkins();
    int n = 0;
    for (const std::string& path : recent) {
        const QString text = QString::fromStdString(path);
        // The first nine carry a mnemonic digit; the path is escaped so an "&" in it shows.
        QString label = QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (++n < 10)
            label = QStringLiteral("&%1 %2").arg(n).arg(label);
        QAction* action = recentMenu_->addAction(label);
        action->setData(text);
        connect(action, &QAction::triggered, this, [this, text] { OpenSkin(text); });
    }
    if (recent.empty())
        recentMenu_->addAction(QStringLiteral("(none)"))->setEnabled(false);
    else {
        recentMenu_->addSeparator();
        connect(recentMenu_->addAction(QStringLiteral("&Clear list")), &QAction::triggered, this, [this] {
            for (const std::string& path : RecentSkins())
                ForgetSkin(path);
            FillRecentMenu();
        });
    }
}

bool DeviceFrame::EditorIdle(const QString& what)
{
    if (device::EditorIdle())
        return true;
    QMessageBox::information(this, kProgram, QStringLiteral("Close the open dialogs first: %1.").arg(what));
    return false;
}

OpenResult DeviceFrame::OpenSkin(const QString& hostPath, std::shared_ptr<user::InstanceReply> handOver)
{
    const EditorHooks& hooks = CurrentEditorHooks();
    if (!hooks.open)
        return {false, u"the editor cannot open skins yet"};
    if (!EditorIdle(QStringLiteral("a skin opens into the main window")))
        return {false, u"the running editor has a dialog open; close it first"};
    const QString absolute = QFileInfo(hostPath).absoluteFilePath();
    if (!QFileInfo(absolute).isFile()) {
        QMessageBox::warning(this, kProgram, QStringLiteral("Could not open %1: no such file.").arg(absolute));
        ForgetSkin(absolute.toStdString());
        return {false, u"No such file or directory"};
    }
    // Every box from here on waits for the user: a second start is told so, and waits too.
    handOver_ = std::move(handOver);
    struct Forget {
        DeviceFrame* frame;
        ~Forget() { frame->handOver_.reset(); }
    } forget{this};
    if (hooks.settleChanges) {
        if (const std::u16string why = hooks.settleChanges(); !why.empty()) {
            EditorChanged();
            return {false, why};
        }
    }
    const OpenResult result = hooks.open(kernel::DevicePath(absolute.toStdString()));
    EditorChanged();
    return result;
}

void DeviceFrame::OpenWithDialog()
{
    const QString path = askPath(this, QStringLiteral("Open skin"), SkinFolder(),
                                 QStringLiteral("Skins (*.skin.ini);;All files (*)"), false);
    if (!path.isEmpty())
        OpenSkin(path);
}

void DeviceFrame::Reload()
{
    const EditorHooks& hooks = CurrentEditorHooks();
    if (hooks.reload && EditorIdle(QStringLiteral("reloading replaces the open skin")) &&
        (!hooks.settleChanges || hooks.settleChanges().empty()))
        hooks.reload();
    EditorChanged();
}

void DeviceFrame::Undo()
{
    const EditorHooks& hooks = CurrentEditorHooks();
    if (hooks.undo && (!hooks.canUndo || hooks.canUndo()) && EditorIdle(QStringLiteral("undo changes the skin")))
        hooks.undo();
    EditorChanged();
}

void DeviceFrame::Redo()
{
    const EditorHooks& hooks = CurrentEditorHooks();
    if (hooks.redo && (!hooks.canRedo || hooks.canRedo()) && EditorIdle(QStringLiteral("redo changes the skin")))
        hooks.redo();
    EditorChanged();
}

void DeviceFrame::ExportSheet()
{
    const EditorHooks& hooks = CurrentEditorHooks();
    if (!SheetWriter() || !hooks.skinPath || hooks.skinPath().empty()) {
        QMessageBox::information(this, kProgram, QStringLiteral("Open a skin first."));
        return;
    }
    const QString path =
        askPath(this, QStringLiteral("Export state sheet"), QDir(SkinFolder()).filePath(SkinStem() + "-sheet.png"),
                QStringLiteral("PNG pictures (*.png)"), true);
    if (path.isEmpty())
        return;
    const std::string error = SheetWriter()(path.toStdString());
    if (!error.empty())
        QMessageBox::warning(this, kProgram,
                             QStringLiteral("Could not export the sheet: %1").arg(QString::fromStdString(error)));
}

void DeviceFrame::Screenshot()
{
    const QString path =
        askPath(this, QStringLiteral("Save screenshot"), QDir(SkinFolder()).filePath(SkinStem() + "-screen.png"),
                QStringLiteral("PNG pictures (*.png)"), true);
    if (path.isEmpty())
        return;
    const std::string answer = WriteScreenshot(path.toStdString());
    if (answer != "ok")
        QMessageBox::warning(
            this, kProgram,
            QStringLiteral("Could not save the screenshot %1: %2")
                .arg(path, QString::fromStdString(answer.substr(answer.rfind("error ", 0) == 0 ? 6 : 0))));
}

bool DeviceFrame::SwitchProfile(bool qvga)
{
    // The screen's layout follows its profile from the start, so a switch restarts the
    // editor; what is open goes along (the skin, its item and part, unsaved changes, the
    // simulated figures, the panel).
    const bool now = gdi::ScreenScale() == 1;
    const auto showCurrent = [this, now] {
        (now ? qvgaAction_ : vgaAction_)->setChecked(true);
        ShowProfile(panelArea_->widget(), now);
    };
    if (qvga == now) {
        showCurrent();
        return true;
    }
    user::Screen& screen = user::Screen::Get();
    user::Window* top = screen.Top();
    if (!top || screen.Stack().size() != 1 || !top->enabled) {
        QMessageBox::information(
            this, kProgram, QStringLiteral("Close the open dialogs first: switching the screen restarts the editor."));
        showCurrent();
        return false;
    }
    const EditorHooks& hooks = CurrentEditorHooks();
    const std::u16string path = hooks.skinPath ? hooks.skinPath() : std::u16string();
    if (!path.empty()) {
        const std::u16string caption = qvga ? u"Switch to QVGA 240 x 320?" : u"Switch to VGA 480 x 640?";
        const int answer = MessageBoxW(top->Handle(),
                                       u"The editor restarts on the other screen with the same skin, item and part, "
                                       u"and keeps the unsaved changes; the undo history starts afresh.",
                                       caption.c_str(), MB_OKCANCEL | MB_ICONQUESTION);
        if (answer != IDOK) {
            showCurrent();
            return false;
        }
    }
    carryOver_ = hooks.writeCarryOver ? hooks.writeCarryOver() : std::string();
    if (!path.empty() && carryOver_.empty()) {
        MessageBoxW(top->Handle(), u"The open skin could not be carried over; the screen stays as it is.", u"",
                    MB_OK | MB_ICONWARNING);
        showCurrent();
        return false;
    }
    // The simulated figures as a device profile, read by the restarted editor.
    if (!carryOver_.empty()) {
        const std::string profile = SimulatedProfileText();
        profileFile_ = carryOver_ + ".profile";
        if (kernel::ReplaceFileContent(profileFile_, profile.data(), profile.size()) != ERROR_SUCCESS)
            profileFile_.clear();
    }
    RequestProfileRestart(qvga);
    // The main window's cancel ends it without "Save skin?": nothing is left behind.
    PostMessageW(top->Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    return true;
}

void DeviceFrame::ShowNote(const QString& note)
{
    note_ = note;
    UpdateStatus();
    QTimer::singleShot(15000, this, [this, note] {
        if (note_ == note) {
            note_.clear();
            UpdateStatus();
        }
    });
}

void DeviceFrame::SetZoom(int zoom)
{
    view_->SetZoom(zoom);
    for (int z = 1; z <= static_cast<int>(zoomActions_.size()); ++z)
        zoomActions_[static_cast<std::size_t>(z - 1)]->setChecked(z == view_->Zoom());
    gridAction_->setEnabled(view_->Zoom() >= 3);
    SaveZoom(view_->Zoom());
    FitToContents();
}

void DeviceFrame::SetGrid(bool on)
{
    view_->SetGrid(on);
    if (gridAction_->isChecked() != on)
        gridAction_->setChecked(on);
    SaveGrid(on);
}

void DeviceFrame::ShowPanel(bool shown)
{
    panelArea_->setVisible(shown);
    if (panelAction_->isChecked() != shown)
        panelAction_->setChecked(shown);
    SavePanelShown(shown);
    FitToContents();
}

bool DeviceFrame::PanelShown() const { return !panelArea_->isHidden(); }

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

void DeviceFrame::UpdateEditActions()
{
    const EditorHooks& hooks = CurrentEditorHooks();
    const bool open = hooks.skinPath && !hooks.skinPath().empty();
    undoAction_->setEnabled(hooks.undo && hooks.canUndo && hooks.canUndo());
    redoAction_->setEnabled(hooks.redo && hooks.canRedo && hooks.canRedo());
    reloadAction_->setEnabled(open && hooks.reload);
    exportAction_->setEnabled(open && SheetWriter());
}

QString DeviceFrame::StatusText()
{
    QString text;
    const QPoint pixel = view_->Pointer();
    const QImage& shown = view_->Shown();
    if (pixel.x() >= 0 && shown.valid(pixel)) {
        const QColor colour = shown.pixelColor(pixel);
        text = QStringLiteral("x %1, y %2   %3 (%4, %5, %6)")
                   .arg(pixel.x())
                   .arg(pixel.y())
                   .arg(colour.name(QColor::HexRgb).toUpper())
                   .arg(colour.red())
                   .arg(colour.green())
                   .arg(colour.blue());
    } else {
        text = QStringLiteral("x -, y -");
    }
    const EditorHooks& hooks = CurrentEditorHooks();
    RECT part{};
    if (hooks.selectedPart && hooks.selectedPart(&part))
        text += QStringLiteral("      part x %1, y %2, w %3, h %4")
                    .arg(part.left)
                    .arg(part.top)
                    .arg(part.right - part.left)
                    .arg(part.bottom - part.top);
    return text;
}

void DeviceFrame::UpdateStatus()
{
    status_->setText(note_.isEmpty() ? StatusText() : note_ + QStringLiteral("      ") + StatusText());
}

void DeviceFrame::EditorChanged()
{
    // "aqua.skin.ini* - Vantel Garbwise" while it has unsaved changes; the name of the program
    // stays last, so desktop tools find the window by it.
    const EditorHooks& hooks = CurrentEditorHooks();
    QString title = kProgram;
    const std::u16string path = hooks.skinPath ? hooks.skinPath() : std::u16string();
    if (!path.empty()) {
        const std::size_t slash = path.find_last_of(u'\\');
        const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
        const bool modified = hooks.modified && hooks.modified();
        title = user::ToQString(name) + (modified ? QStringLiteral("*") : QString()) + QStringLiteral(" - ") + title;
        // Whatever opened it (the catalogue, a path, a drop), the skin is one of the recent.
        if (path != lastPath_)
            RememberSkin(kernel::HostPath(path.c_str()));
    }
    lastPath_ = path;
    setWindowTitle(title);
    UpdateEditActions();
    UpdateStatus();
    RefreshStates(panelArea_->widget());
}

void DeviceFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!SkinFileOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void DeviceFrame::dropEvent(QDropEvent* event)
{
    const QString path = SkinFileOf(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    QTimer::singleShot(0, this, [this, path] { OpenSkin(path); });
}

void DeviceFrame::closeEvent(QCloseEvent* event)
{
    // The desktop's way out, unlike the device's Done button: dialogs over the main window are
    // cancelled first (their Cancel, never their OK), then the editor asks only when there are
    // unsaved changes, and Cancel keeps it running.
    event->ignore();
    Quit();
}

void DeviceFrame::TellWaitingStart()
{
    if (handOver_)
        handOver_->Asking();
}

namespace {

// A message box without a Cancel button has no way out but its answers: the user gives one.
bool Cancellable(user::Window* window)
{
    HWND handle = window->Handle();
    return GetDlgItem(handle, IDCANCEL) || (!GetDlgItem(handle, IDOK) && !GetDlgItem(handle, IDYES));
}

} // namespace

void DeviceFrame::Quit()
{
    if (quitting_)
        return;
    quitting_ = true;
    ContinueQuit(0);
}

void DeviceFrame::ContinueQuit(int cancelled)
{
    user::Screen& screen = user::Screen::Get();
    user::Window* top = screen.Top();
    const auto stop = [this] {
        quitting_ = false;
        Raise();
    };
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        QTimer::singleShot(0, this, [this, cancelled] { ContinueQuit(cancelled); });
        return;
    }
    if (!top) {
        quitting_ = false;
        return;
    }
    if (screen.Stack().size() > 1 || screen.TopFullScreen() != top) {
        // One dialog at a time, from the top, each given the time its modal loop takes to end.
        if (!Cancellable(top) || cancelled > 16) {
            stop();
            return;
        }
        const std::size_t before = screen.Stack().size();
        PostMessageW(top->Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        auto* wait = new QTimer(this);
        wait->setInterval(20);
        connect(wait, &QTimer::timeout, this, [this, wait, before, cancelled, tries = 0]() mutable {
            if (user::Screen::Get().Stack().size() < before) {
                wait->deleteLater();
                wait->stop();
                ContinueQuit(cancelled + 1);
            } else if (++tries > 250) {
                wait->deleteLater();
                wait->stop();
                quitting_ = false;
                Raise();
            }
        });
        wait->start();
        return;
    }
    const EditorHooks& hooks = CurrentEditorHooks();
    if (hooks.settleChanges && !hooks.settleChanges().empty()) {
        quitting_ = false;
        EditorChanged();
        return;
    }
    quitting_ = false;
    // The main window's cancel ends the editor without the device's "Save skin?".
    PostMessageW(top->Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
}

bool DeviceFrame::SessionEnding()
{
    // The session manager wants the answer now: with dialogs open it is refused, so the user
    // finds them and decides.
    if (!device::EditorIdle()) {
        Raise();
        return false;
    }
    const EditorHooks& hooks = CurrentEditorHooks();
    return !hooks.settleChanges || hooks.settleChanges().empty();
}

std::string SimulatedProfileText()
{
    const kernel::SimulatedDevice& d = kernel::Device();
    std::string text = "# The simulated figures of an editor switching its screen profile.\n";
    const auto line = [&text](const std::string& key, unsigned long long value) {
        text += key + " = " + std::to_string(value) + "\n";
    };
    if (auto v = d.BatteryPercent())
        line("battery.percent", *v);
    if (auto v = d.BatteryFlag())
        line("battery.flag", *v);
    if (auto v = d.AcLineStatus())
        line("ac.line", *v);
    if (auto v = d.Memory()) {
        line("memory.total", v->total);
        line("memory.free", v->free);
    }
    if (auto v = d.Store()) {
        line("store.total", v->total);
        line("store.free", v->free);
    }
    for (const auto& [path, card] : d.Cards()) {
        const std::string key = "card[" + wide::ToUtf8(path) + "]";
        line(key + ".total", card.total);
        line(key + ".free", card.free);
        line(key + ".present", card.present ? 1 : 0);
    }
    if (d.Backlight() == kernel::BacklightMode::Absent)
        text += "backlight = absent\n";
    else if (d.Backlight() == kernel::BacklightMode::Values)
        for (const auto& [name, value] : d.BacklightValues())
            line("backlight." + (name.empty() ? std::string("@") : wide::ToUtf8(name)), value);
    return text;
}

int FittingZoomFor(int width, int height, bool withPanel)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    const QRect room = screen->availableGeometry();
    const int panel = withPanel ? 340 : 0;
    for (int z = 3; z > 1; --z) {
        if (width * z + panel <= room.width() && height * z + 60 <= room.height())
            return z;
    }
    return 1;
}

int FittingZoom(bool withPanel)
{
    return FittingZoomFor(user::Screen::Get().Width(), user::Screen::Get().Height(), withPanel);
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
    // The preview follows the simulated device as the device's preview follows its figures;
    // the states strip's passing figures are not shown.
    kernel::Device().Subscribe([] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) && !DrawingStates())
            user::Screen::Get().InvalidateAll();
    });
    return true;
}

void EditorChanged()
{
    if (frame)
        frame->EditorChanged();
}

void ShowStatusNote(const std::u16string& note)
{
    if (frame)
        frame->ShowNote(user::ToQString(note));
}

bool RestartRequested(std::vector<std::string>* arguments)
{
    if (!restart)
        return false;
    arguments->clear();
    if (restartQvga)
        arguments->push_back("--qvga");
    // The largest zoom that fits the desktop on the other screen.
    const bool panel = frame && frame->PanelShown();
    const int width = restartQvga ? 240 : 480;
    arguments->push_back("--zoom=" + std::to_string(FittingZoomFor(width, width * 4 / 3, panel)));
    if (frame && !frame->ProfileFile().empty())
        arguments->push_back("--device-profile=" + frame->ProfileFile());
    else if (!started.profileFile.empty())
        arguments->push_back("--device-profile=" + started.profileFile);
    if (!panel)
        arguments->push_back("--no-panel");
    if (frame && !frame->CarryOverFile().empty())
        arguments->push_back("--carry-over=" + frame->CarryOverFile());
    return true;
}

} // namespace device
