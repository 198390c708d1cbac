// The device frame: the desktop window around the emulated screen, its desktop menu bar, its
// zoom and pixel grid, the status line, dropped skins, the requests of other starts, and what
// closing it means.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSessionManager>
#include <QSpinBox>
#include <QToolTip>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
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
#include "platform/user/menu.h"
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

// What the desktop opens: skins, and skin packs, which unpack into the user's skins folder.
bool IsSkinName(const QString& path)
{
    return path.endsWith(QStringLiteral(".skin.ini")) || IsPackName(path.toStdString());
}

// A pack named on the command line, opened once the editor has started.
std::string openAfterStart;

// The desktop's commands reach the main window only while it has no dialog over it: a dialog
// works on the document as it found it.
bool EditorIdle()
{
    user::Screen& screen = user::Screen::Get();
    user::Window* top = screen.Top();
    // An open device menu waits for its choice, which may be a command of its own.
    return top && screen.Stack().size() == 1 && top->enabled && !user::PopupMenuShown();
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

// The requests answered at once, from the request line.
static std::string AnswerAtOnce(const std::string& request)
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
        ScreenView* view = frame->View();
        const qreal ratio = view->viewport()->devicePixelRatioF();
        const QPoint window = frame->geometry().topLeft();
        const QPoint origin = QPoint(qRound(window.x() * ratio), qRound(window.y() * ratio)) + view->PhysicalOrigin();
        const int block = view->Block();
        return "ok " + std::to_string(origin.x()) + " " + std::to_string(origin.y()) + " " +
               std::to_string(user::Screen::Get().Width() * block) + " " +
               std::to_string(user::Screen::Get().Height() * block) + " " + std::to_string(view->Zoom()) + " " +
               std::to_string(block);
    }
    if (request == "panel") {
        // The emulator panel's named fields where they are on the desktop, in physical pixels:
        // "name x y width height value" separated by ";", visible ones only; the value is a
        // spin box's number, a check box's 0 or 1, a list's text. For scripts and tests that
        // use the panel as a person does.
        if (!frame || !frame->PanelShown())
            return "error no panel";
        std::string answer = "ok";
        for (const auto& [name, widget] : PanelFields(frame->Panel())) {
            if (!widget->isVisible())
                continue;
            const qreal ratio = widget->devicePixelRatioF();
            const QPoint at = widget->mapToGlobal(QPoint(0, 0));
            answer += " " + name.toStdString() + " " + std::to_string(qRound(at.x() * ratio)) + " " +
                      std::to_string(qRound(at.y() * ratio)) + " " + std::to_string(qRound(widget->width() * ratio)) +
                      " " + std::to_string(qRound(widget->height() * ratio));
            if (auto* spin = qobject_cast<QSpinBox*>(widget))
                answer += " " + std::to_string(spin->value());
            else if (auto* check = qobject_cast<QCheckBox*>(widget))
                answer += check->isChecked() ? " 1" : " 0";
            else if (auto* combo = qobject_cast<QComboBox*>(widget))
                answer += " " + combo->currentText().replace(QLatin1Char(';'), QLatin1Char(',')).toStdString();
            answer += ";";
        }
        return answer;
    }
    if (request == "windows")
        return "ok " + DescribeScreen();
    if (request == "problems") {
        // The Problems list as shown: each row's text, item, part and place on the desktop in
        // physical pixels (empty when hidden), as JSON; for scripts and tests.
        if (!frame)
            return "error no window";
        return "ok " + frame->DescribeProblems();
    }
    return "error not understood";
}

void AnswerOtherStart(const user::InstanceRequest& request, std::shared_ptr<user::InstanceReply> reply)
{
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
    reply->Finish(AnswerAtOnce(request.argument.empty() ? request.verb : request.verb + " " + request.argument));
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
    // The picture covers the whole viewport: no background is filled under it first.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    setSceneRect(0, 0, user::Screen::Get().Width(), user::Screen::Get().Height());
    // The picture is rendered once per change, by the paint that shows it; the status line
    // reads it after that paint.
    user::Screen::Get().SetChangeListener([this] {
        stale_ = true;
        viewport()->update();
        if (screenListener_)
            screenListener_();
    });
}

qreal ScreenView::Ratio() const { return viewport()->devicePixelRatioF(); }

int ScreenView::BlockAt(int zoom) const { return std::max(1, static_cast<int>(std::floor(zoom * Ratio() + 0.5))); }

QSize ScreenView::SizeAt(int zoom) const
{
    const qreal ratio = Ratio();
    const int block = BlockAt(zoom);
    return {static_cast<int>(std::ceil(user::Screen::Get().Width() * block / ratio - 1e-9)) + margin_.x(),
            static_cast<int>(std::ceil(user::Screen::Get().Height() * block / ratio - 1e-9)) + margin_.y()};
}

void ScreenView::SetZoom(int zoom)
{
    zoom_ = std::clamp(zoom, 1, 4);
    const qreal scale = Block() / Ratio();
    setTransform(QTransform::fromScale(scale, scale));
    setFixedSize(SizeAt(zoom_));
    viewport()->update();
}

void ScreenView::Align()
{
    // A whole logical pixel is a fractional number of physical ones at 125 % or 150 %: the
    // picture moves by a few logical pixels to start on a physical one.
    const qreal ratio = Ratio();
    const QPoint at = mapTo(window(), QPoint(0, 0));
    const auto pad = [ratio](int position) {
        for (int p = 0; p < 8; ++p) {
            const qreal physical = (position + p) * ratio;
            if (std::abs(physical - std::round(physical)) < 1e-6)
                return p;
        }
        return 0;
    };
    const QPoint margin(pad(at.x()), pad(at.y()));
    if (margin == margin_)
        return;
    margin_ = margin;
    setViewportMargins(margin_.x(), margin_.y(), 0, 0);
    setFixedSize(SizeAt(zoom_));
}

QPoint ScreenView::PhysicalOrigin() const
{
    const qreal ratio = Ratio();
    const QPoint at = viewport()->mapTo(window(), QPoint(0, 0));
    return {qRound(at.x() * ratio), qRound(at.y() * ratio)};
}

const QImage& ScreenView::Shown()
{
    if (shown_.isNull()) {
        user::Screen::Get().RenderInto(&shown_);
        stale_ = false;
    }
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
    // picture drawn is the screen at device resolution, magnified without smoothing, in
    // physical pixels: each device pixel a block of whole ones at any desktop scale.
    QPaintEvent nothing{QRegion()};
    QGraphicsView::paintEvent(&nothing);
    const bool rendered = stale_ || shown_.isNull();
    if (rendered) {
        user::Screen::Get().RenderInto(&shown_);
        stale_ = false;
    }
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const qreal ratio = Ratio();
    painter.scale(1 / ratio, 1 / ratio);
    const int block = Block();
    const int w = shown_.width() * block;
    const int h = shown_.height() * block;
    painter.drawImage(QRect(0, 0, w, h), shown_);
    // The viewport fills no background first; what a fractional desktop scale leaves past the
    // picture's last whole physical pixel gets the background here.
    const int wide = static_cast<int>(std::ceil(viewport()->width() * ratio));
    const int high = static_cast<int>(std::ceil(viewport()->height() * ratio));
    const QColor background = viewport()->palette().color(viewport()->backgroundRole());
    if (wide > w)
        painter.fillRect(QRect(w, 0, wide - w, high), background);
    if (high > h)
        painter.fillRect(QRect(0, h, w, high - h), background);
    if (GridShown()) {
        // One physical line between device pixels, on the magnified picture only.
        painter.setPen(QPen(QColor(128, 128, 128, 96), 0));
        for (int x = block; x < w; x += block)
            painter.drawLine(x, 0, x, h - 1);
        for (int y = block; y < h; y += block)
            painter.drawLine(0, y, w - 1, y);
    }
    // The colour under the pointer follows the new picture, once this paint is done.
    if (rendered && pointer_.x() >= 0 && !statusPending_) {
        statusPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                statusPending_ = false;
                if (pointerListener_)
                    pointerListener_();
            },
            Qt::QueuedConnection);
    }
}

void ScreenView::TrackPointer(QPoint position)
{
    QPoint pixel(-1, -1);
    const qreal perPixel = Block() / Ratio();
    const int x = static_cast<int>(std::floor(position.x() / perPixel));
    const int y = static_cast<int>(std::floor(position.y() / perPixel));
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
    // The line is as wide as the screen and cuts its text short: the window keeps its size.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    status_->setMinimumWidth(0);
    // A height of its own too (and the screen's width, SetZoom): a new text at every pointer
    // move never lays the whole window out again.
    status_->setFixedHeight(status_->fontMetrics().height() + 4);
    screenColumn->addWidget(status_);
    screenColumn->addStretch(1);
    row->addLayout(screenColumn);
    sideColumn_ = new QWidget(central);
    auto* side = new QVBoxLayout(sideColumn_);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    panelArea_ = new QScrollArea(sideColumn_);
    panelArea_->setObjectName(QStringLiteral("panel-area"));
    panelArea_->setWidgetResizable(true);
    panelArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so the panel's width never changes with its height.
    panelArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    panelArea_->setWidget(MakeEmulatorPanel(panelArea_));
    side->addWidget(panelArea_, 1);
    // The checker's findings for the open skin, following every edit; a click selects the item
    // and part a finding names.
    auto* problemsBox = new QGroupBox(QStringLiteral("Problems"), sideColumn_);
    auto* problemsLayout = new QVBoxLayout(problemsBox);
    problemsLayout->setContentsMargins(4, 2, 4, 4);
    problems_ = new QListWidget(problemsBox);
    problems_->setObjectName(QStringLiteral("problems"));
    problems_->setWordWrap(true);
    // A press on a row half in view must not scroll it under the pointer before the release.
    problems_->setAutoScroll(false);
    problems_->setFixedHeight(problems_->fontMetrics().lineSpacing() * 6);
    problems_->addItem(QStringLiteral("No skin open."));
    problems_->item(0)->setFlags(Qt::NoItemFlags);
    problemsLayout->addWidget(problems_);
    side->addWidget(problemsBox, 0);
    row->addWidget(sideColumn_);
    connect(problems_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = problems_->row(item);
        const EditorHooks& hooks = CurrentEditorHooks();
        if (row < 0 || row >= static_cast<int>(shownProblems_.size()) || !hooks.selectPart ||
            !EditorIdle(QStringLiteral("a problem selects its part in the main window")))
            return;
        const Problem& problem = shownProblems_[static_cast<std::size_t>(row)];
        if (problem.kind >= 0)
            hooks.selectPart(problem.kind, problem.part);
        UpdateStatus();
    });
    problemsTimer_ = new QTimer(this);
    problemsTimer_->setSingleShot(true);
    problemsTimer_->setInterval(0);
    connect(problemsTimer_, &QTimer::timeout, this, [this] {
        problemsClock_.start();
        RefreshProblems();
    });
    setCentralWidget(central);
    BuildMenus();
    // The desktop's own widgets keep the desktop's font at every screen profile; only the
    // device screen (a scene of its own) takes the device's.
    const QFont desktopFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    setFont(desktopFont);
    for (QMenu* menu : findChildren<QMenu*>())
        menu->setFont(desktopFont);
    for (const char* dialog : {"QMessageBox", "QFileDialog", "QInputDialog"})
        QApplication::setFont(desktopFont, dialog);
    QToolTip::setFont(desktopFont);
    // Wide enough for the panel's rows in the desktop's font, and fixed from then on.
    const int panelWidth = std::max(PanelWidth(), panelArea_->widget()->minimumSizeHint().width());
    panelArea_->setFixedWidth(panelWidth + panelArea_->verticalScrollBar()->sizeHint().width() +
                              2 * panelArea_->frameWidth());
    statusMessageTimer_ = new QTimer(this);
    statusMessageTimer_->setSingleShot(true);
    statusMessageTimer_->setInterval(4000);
    connect(statusMessageTimer_, &QTimer::timeout, this, [this] {
        statusMessage_.clear();
        UpdateStatus();
    });
    view_->SetPointerListener([this] { UpdateStatus(); });
    statesTimer_ = new QTimer(this);
    statesTimer_->setSingleShot(true);
    connect(statesTimer_, &QTimer::timeout, this, [this] { RefreshStatesNow(); });
    view_->SetScreenListener([this] { RefreshStatesSoon(); });
    view_->SetGrid(SavedGrid().value_or(false));
    gridAction_->setChecked(view_->Grid());
    ShowPanel(panelShown);
    // A zoom asked at start (or saved) that does not fit the desktop gives the largest that does.
    const int asked = std::clamp(zoom, 1, 4);
    int fitting = asked;
    while (fitting > 1 && !FitsAt(fitting))
        --fitting;
    SetZoom(fitting);
    if (fitting != asked)
        ShowStatusMessage(QStringLiteral("Zoom %1x does not fit the desktop: %2x").arg(asked).arg(fitting));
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
    saveAction_ = add(file, QStringLiteral("save"), QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S")),
                      [this] { Save(false); });
    saveAsAction_ = add(file, QStringLiteral("save-as"), QStringLiteral("Save &As..."),
                        QKeySequence(QStringLiteral("Ctrl+Shift+S")), [this] { Save(true); });
    reloadAction_ =
        add(file, QStringLiteral("reload"), QStringLiteral("Re&load"), QKeySequence(Qt::Key_F5), [this] { Reload(); });
    file->addSeparator();
    exportAction_ = add(file, QStringLiteral("export-sheet"), QStringLiteral("&Export sheet..."),
                        QKeySequence(QStringLiteral("Ctrl+E")), [this] { ExportSheet(); });
    packAction_ = add(file, QStringLiteral("export-pack"), QStringLiteral("Export &pack..."), QKeySequence(),
                      [this] { ExportPack(); });
    add(file, QStringLiteral("screenshot"), QStringLiteral("Screens&hot..."),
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
    const bool handing = handOver != nullptr;
    if (handing)
        handOver_ = std::move(handOver);
    struct Forget {
        DeviceFrame* frame;
        bool handing;
        ~Forget()
        {
            if (handing)
                frame->handOver_.reset();
        }
    } forget{this, handing};
    if (IsPackName(absolute.toStdString()) && PackOpener()) {
        const bool opened = OpenPack(absolute);
        return {opened, opened ? std::u16string() : u"the skin pack was not opened"};
    }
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
                                 QStringLiteral("Skins and skin packs (*.skin.ini *.zip);;All files (*)"), false);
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

void DeviceFrame::Save(bool as)
{
    // The device's own commands: "Save skin?" with the path, "Save as..." with its name
    // dialog and its refusals; what they write and what the title shows follow from them.
    const EditorHooks& hooks = CurrentEditorHooks();
    const auto& command = as ? hooks.saveAs : hooks.save;
    if (!command || !hooks.skinPath || hooks.skinPath().empty())
        return;
    if (EditorIdle(as ? QStringLiteral("\"Save as...\" works on the main window")
                      : QStringLiteral("\"Save\" works on the main window")))
        command();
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

void DeviceFrame::ExportPack()
{
    const EditorHooks& hooks = CurrentEditorHooks();
    if (!PackWriter() || !hooks.skinPath || hooks.skinPath().empty()) {
        QMessageBox::information(this, kProgram, QStringLiteral("Open a skin first."));
        return;
    }
    const QString path =
        askPath(this, QStringLiteral("Export skin pack"), QDir(SkinFolder()).filePath(SkinStem() + ".skinpack.zip"),
                QStringLiteral("Skin packs (*.zip)"), true);
    if (path.isEmpty())
        return;
    const std::string error = PackWriter()(path.toStdString());
    if (!error.empty())
        QMessageBox::warning(this, kProgram,
                             QStringLiteral("Could not export the pack: %1").arg(QString::fromStdString(error)));
}

bool DeviceFrame::OpenPack(const QString& hostPath)
{
    const UnpackedPack pack = PackOpener()(hostPath.toStdString());
    EditorChanged();
    // The opener has shown why a pack was refused, or that it holds no skin.
    if (!pack.error.empty() || pack.skins.empty())
        return false;
    return OpenSkin(QString::fromStdString(pack.skins.front())).opened;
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

bool DeviceFrame::FitsAt(int zoom) const
{
    const QScreen* desktop = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!desktop)
        return true;
    // The window's parts beside the view, the title bar and borders of the window manager
    // included, stay as they are; the view takes its size at that zoom.
    // The panel scrolls, so only its width counts.
    const QSize view = view_->SizeAt(std::clamp(zoom, 1, 4));
    const QSize decoration = frameGeometry().size() - geometry().size();
    const QSize needed(view.width() + (PanelShown() ? panelArea_->width() : 0) + decoration.width(),
                       menuBar()->sizeHint().height() + view.height() + status_->sizeHint().height() +
                           decoration.height());
    const QSize room = desktop->availableGeometry().size();
    return needed.width() <= room.width() && needed.height() <= room.height();
}

bool DeviceFrame::SetZoom(int zoom)
{
    const int asked = std::clamp(zoom, 1, 4);
    bool taken = true;
    if (asked > view_->Zoom() && asked > 1 && !FitsAt(asked)) {
        ShowStatusMessage(
            QStringLiteral("Zoom %1x does not fit the desktop; the zoom stays %2x").arg(asked).arg(view_->Zoom()));
        taken = false;
    } else {
        view_->SetZoom(asked);
    }
    status_->setFixedWidth(view_->width());
    const int now = view_->Zoom();
    for (int z = 1; z <= static_cast<int>(zoomActions_.size()); ++z)
        zoomActions_[static_cast<std::size_t>(z - 1)]->setChecked(z == now);
    gridAction_->setEnabled(now >= 3);
    ShowZoom(panelArea_->widget(), now);
    if (taken)
        SaveZoom(now);
    FitToContents();
    return taken;
}

void DeviceFrame::ShowStatusMessage(const QString& message)
{
    statusMessage_ = message;
    statusMessageTimer_->start();
    UpdateStatus();
}

void DeviceFrame::SetGrid(bool on)
{
    view_->SetGrid(on);
    if (gridAction_->isChecked() != on)
        gridAction_->setChecked(on);
    SaveGrid(on);
}

int DeviceFrame::DragPacedDelay(const QElapsedTimer& last)
{
    // A drag changes the document at every move: what follows it refreshes at most this often.
    constexpr qint64 kDragInterval = 120;
    const bool dragging = QGuiApplication::mouseButtons() != Qt::NoButton;
    const qint64 since = last.isValid() ? last.elapsed() : kDragInterval;
    return dragging && since < kDragInterval ? static_cast<int>(kDragInterval - since) : 0;
}

void DeviceFrame::RefreshStatesSoon()
{
    // While the stylus drags, the strip follows a few times a second (and once more when the
    // drag stops); otherwise at once, so that a start or an edit shows it complete with no wait.
    if (!PanelShown()) {
        statesStale_ = true;
        return;
    }
    if (const int delay = DragPacedDelay(statesClock_)) {
        if (!statesTimer_->isActive())
            statesTimer_->start(delay);
        return;
    }
    RefreshStatesNow();
}

void DeviceFrame::RefreshStatesNow()
{
    statesTimer_->stop();
    statesStale_ = false;
    statesClock_.start();
    RefreshStates(panelArea_->widget());
}

void DeviceFrame::ShowPanel(bool shown)
{
    sideColumn_->setVisible(shown);
    if (shown && statesStale_)
        RefreshStatesNow();
    if (panelAction_->isChecked() != shown)
        panelAction_->setChecked(shown);
    SavePanelShown(shown);
    FitToContents();
}

bool DeviceFrame::PanelShown() const { return !sideColumn_->isHidden(); }

std::string DeviceFrame::DescribeProblems() const
{
    QJsonArray rows;
    const qreal ratio = problems_->devicePixelRatioF();
    for (std::size_t i = 0; i < shownProblems_.size(); ++i) {
        const Problem& problem = shownProblems_[i];
        QListWidgetItem* item = problems_->item(static_cast<int>(i));
        // The part of the row that shows: a row scrolled out of the list has no place.
        QRect rect = item && problems_->isVisible() ? problems_->visualItemRect(item) : QRect();
        rect = rect.intersected(problems_->viewport()->rect());
        if (!rect.isEmpty())
            rect = QRect(problems_->viewport()->mapToGlobal(rect.topLeft()) * ratio, rect.size() * ratio);
        rows.append(QJsonObject{{"text", QString::fromStdString(problem.text)},
                                {"kind", problem.kind},
                                {"part", problem.part},
                                {"rect", QJsonArray{rect.x(), rect.y(), rect.width(), rect.height()}}});
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString();
}

void DeviceFrame::RefreshProblems()
{
    const EditorHooks& hooks = CurrentEditorHooks();
    const bool open = hooks.skinPath && !hooks.skinPath().empty();
    std::vector<Problem> found = open && ProblemFinder() ? ProblemFinder()() : std::vector<Problem>();
    const bool same =
        found.size() == shownProblems_.size() &&
        std::equal(found.begin(), found.end(), shownProblems_.begin(), [](const Problem& a, const Problem& b) {
            return a.kind == b.kind && a.part == b.part && a.text == b.text;
        });
    // The empty list says "No skin open." or "No problems found.": it changes with the skin too.
    if (same && open == problemsOfOpenSkin_)
        return;
    problemsOfOpenSkin_ = open;
    shownProblems_ = std::move(found);
    problems_->clear();
    for (const Problem& problem : shownProblems_)
        problems_->addItem(QString::fromStdString(problem.text));
    if (shownProblems_.empty())
        problems_->addItem(open ? QStringLiteral("No problems found.") : QStringLiteral("No skin open."));
    problems_->item(0)->setFlags(shownProblems_.empty() ? Qt::NoItemFlags : problems_->item(0)->flags());
    // Laid out now, not at the view's next delayed layout: the rows' places are final at once,
    // for the pointer and for the "problems" request alike.
    problems_->doItemsLayout();
    UpdateStatus();
}

void DeviceFrame::FitToContents()
{
    // The window follows the screen's size; the panel scrolls when the desktop is small.
    centralWidget()->adjustSize();
    adjustSize();
    view_->Align();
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
    saveAction_->setEnabled(open && hooks.save);
    saveAsAction_->setEnabled(open && hooks.saveAs);
    exportAction_->setEnabled(open && SheetWriter());
    packAction_->setEnabled(open && PackWriter());
}

QString DeviceFrame::StatusText()
{
    QString text;
    const QPoint pixel = view_->Pointer();
    // Off the screen the picture is not needed (before the first paint it is not there yet).
    if (pixel.x() >= 0 && view_->Shown().valid(pixel)) {
        const QColor colour = view_->Shown().pixelColor(pixel);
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
    if (!shownProblems_.empty())
        text += shownProblems_.size() == 1 ? QStringLiteral("      1 problem")
                                           : QStringLiteral("      %1 problems").arg(shownProblems_.size());
    const std::u16string note = hooks.fileNote ? hooks.fileNote() : std::u16string();
    if (!note.empty())
        text += QStringLiteral("      ") + user::ToQString(note);
    return text;
}

void DeviceFrame::UpdateStatus()
{
    const QString text = statusMessage_.isEmpty() ? StatusText() : statusMessage_;
    status_->setToolTip(text);
    const QMargins margins = status_->contentsMargins();
    const int room = std::max(0, view_->width() - margins.left() - margins.right());
    status_->setText(status_->fontMetrics().elidedText(text, Qt::ElideRight, room));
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
    RefreshStatesSoon();
    // Once per turn of the event loop, however many changes it brought; while the stylus drags
    // (a change at every move) a few times a second, and once more when the drag stops.
    if (!problemsTimer_->isActive())
        problemsTimer_->start(DragPacedDelay(problemsClock_));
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
    const qreal ratio = screen->devicePixelRatio();
    // The panel with its scroll bar, the menu bar, the status line and a window manager's
    // title bar and borders, in logical pixels.
    const int panel = withPanel ? PanelWidth() + 24 : 0;
    constexpr int kChromeHeight = 90;
    for (int z = 3; z > 1; --z) {
        const int block = std::max(1, static_cast<int>(std::floor(z * ratio + 0.5)));
        if (std::ceil(width * block / ratio) + panel <= room.width() &&
            std::ceil(height * block / ratio) + kChromeHeight <= room.height())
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
    if (!frame)
        return;
    frame->EditorChanged();
    if (!openAfterStart.empty() && CurrentEditorHooks().open) {
        const QString path = QString::fromStdString(openAfterStart);
        openAfterStart.clear();
        QTimer::singleShot(0, frame, [path] {
            if (frame)
                frame->OpenSkin(path);
        });
    }
}

void ShowStatusNote(const std::u16string& note)
{
    if (frame)
        frame->ShowStatusMessage(user::ToQString(note));
}

void OpenAfterStart(const std::string& hostPath) { openAfterStart = hostPath; }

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
