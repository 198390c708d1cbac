// The emulated device screen: the scene of top-level windows at device resolution, the title
// bar and the soft-key bar, the shield that keeps input from windows under a modal one.
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/gdi/font.h"
#include "platform/user/dialog.h"
#include "platform/user/screen_impl.h"

namespace user {

namespace {

// Builds the device screen as one Qt scene: a stack of windows, an input shield just under the top
// one, and two bars above them. Add, Remove and ShellChanged end in Restack, which works out
// depths, shield, caption and soft keys afresh from the stack and the shell records. The bars keep
// a window's handle, not its pointer, and turn a click into a posted WM_COMMAND, so a window
// destroyed in between gets nothing. Window pointers in the stack are borrowed, so Remove has to
// run before a window is freed.
constexpr QColor kBarColor(0, 48, 140);
constexpr QColor kBarText(255, 255, 255);
constexpr QColor kBarPressed(64, 112, 200);

// Takes every press meant for windows under the top one.
class Shield : public QGraphicsRectItem {
public:
    Shield()
    {
        setPen(Qt::NoPen);
        setBrush(Qt::NoBrush);
        setAcceptedMouseButtons(Qt::AllButtons);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
};

// Sends a command to a top-level window when it may take input.
void Command(Window* target, int command)
{
    // The message is posted, not sent, so the window's handler runs from the event loop after the
    // mouse event that caused it is over. A null target comes from a handle whose window has gone.
    if (target && WindowOf(target->Handle()) && target->enabled)
        PostMessageW(target->Handle(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
}

} // namespace

// The device's title bar: the caption of the top full-screen dialog and, when it asked for
// one, the Done ("ok") button at the right.
class TitleBar : public QWidget {
public:
    TitleBar() { setAttribute(Qt::WA_OpaquePaintEvent); }

    void Show(Window* target, const std::u16string& caption, bool done)
    {
        target_ = target ? target->Handle() : nullptr;
        caption_ = ToQString(caption);
        done_ = done;
        update();
    }
    bool HasDone() const { return done_; }
    QRect DoneRect() const
    {
        const int s = gdi::ScreenScale();
        // The box keeps 3 units clear at the top, right and bottom. At scale 1 and a width of 240
        // it starts at 210 and is 27 wide, so it ends 3 short of the edge.
        return QRect(width() - 30 * s, 3 * s, 27 * s, height() - 6 * s);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kBarColor);
        p.setPen(kBarText);
        QFont font = DeviceFontPoints(9, true);
        p.setFont(font);
        const int s = gdi::ScreenScale();
        p.drawText(QRect(6 * s, 0, width() - 42 * s, height()), Qt::AlignVCenter | Qt::AlignLeft, caption_);
        if (done_) {
            const QRect box = DoneRect();
            p.fillRect(box, pressed_ ? kBarPressed : kBarColor);
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.drawText(box, Qt::AlignCenter, QStringLiteral("ok"));
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        pressed_ = done_ && DoneRect().contains(event->position().toPoint());
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A click counts when both press and release fall inside the box; sliding off before
        // letting go cancels it.
        const bool hit = pressed_ && DoneRect().contains(event->position().toPoint());
        pressed_ = false;
        update();
        if (hit)
            Guarded("the Done button", [&] {
                Command(WindowOf(target_), IDOK);
                return 0;
            });
    }

private:
    HWND target_ = nullptr;
    QString caption_;
    bool done_ = false;
    bool pressed_ = false;
};

// The soft-key bar: the commands of the top dialog's menu bar, left and right.
class SoftKeyBar : public QWidget {
public:
    SoftKeyBar() { setAttribute(Qt::WA_OpaquePaintEvent); }

    void Show(Window* target, std::vector<SoftKey> keys)
    {
        target_ = target ? target->Handle() : nullptr;
        keys_ = std::move(keys);
        // The pressed index refers to the old list, so it is dropped with it; a release that
        // follows then matches no key.
        pressed_ = -1;
        update();
    }
    const std::vector<SoftKey>& Keys() const { return keys_; }
    QRect KeyRect(int index) const
    {
        // A lone key still gets half the bar. On a bar 240 wide, one or two keys are 120 each and
        // three are 80 each. The division rounds down, so a few pixels at the right may belong to
        // no key.
        const int count = std::max<int>(2, static_cast<int>(keys_.size()));
        const int w = width() / count;
        return QRect(index * w, 0, w, height());
    }

protected:
    int KeyAt(QPoint at) const
    {
        for (int i = 0; i < static_cast<int>(keys_.size()); ++i) {
            if (KeyRect(i).contains(at))
                return i;
        }
        return -1;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kBarColor);
        p.setFont(DeviceFontPoints(9, true));
        for (int i = 0; i < static_cast<int>(keys_.size()); ++i) {
            const QRect r = KeyRect(i);
            if (i == pressed_)
                p.fillRect(r, kBarPressed);
            p.setPen(kBarText);
            p.drawText(r, Qt::AlignCenter, ToQString(keys_[i].text).trimmed());
        }
        p.setPen(QColor(96, 128, 192));
        if (keys_.size() > 1)
            p.drawLine(KeyRect(1).left(), 3, KeyRect(1).left(), height() - 4);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        pressed_ = KeyAt(event->position().toPoint());
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const int hit = KeyAt(event->position().toPoint());
        const int pressed = pressed_;
        pressed_ = -1;
        update();
        if (hit >= 0 && hit == pressed)
            Guarded("a soft key", [&] {
                Command(WindowOf(target_), keys_[static_cast<std::size_t>(hit)].command);
                return 0;
            });
    }

private:
    HWND target_ = nullptr;
    std::vector<SoftKey> keys_;
    int pressed_ = -1;
};

Screen& Screen::Get()
{
    EnsureApplication();
    static Screen* screen = new Screen; // lives as long as the process
    // A changed scale is taken up by the next call that finds no window open; while the stack
    // holds windows the bars keep their layout.
    if (screen->scale_ != gdi::ScreenScale() && screen->stack_.empty())
        screen->LayOutProfile();
    return *screen;
}

Screen::Screen()
{
    scene_.setBackgroundBrush(Qt::black);
    scene_.setItemIndexMethod(QGraphicsScene::NoIndex);
    titleBar_ = new TitleBar;
    titleBarItem_ = scene_.addWidget(titleBar_);
    // Far above the depths Restack hands out, which start at 1 and grow by 2, so the shield stays
    // below the bars and they remain clickable while a modal window is open.
    titleBarItem_->setZValue(1e6);
    softKeys_ = new SoftKeyBar;
    softKeysItem_ = scene_.addWidget(softKeys_);
    softKeysItem_->setZValue(1e6);
    softKeys_->hide();
    shield_ = new Shield;
    shield_->setVisible(false);
    scene_.addItem(shield_);
    LayOutProfile();
    // Qt reports scene changes from the event loop, while Restack also notifies directly, so the
    // listener may hear of one change twice.
    QObject::connect(&scene_, &QGraphicsScene::changed, [this] { NotifyChanged(); });
}

void Screen::LayOutProfile()
{
    scale_ = gdi::ScreenScale();
    scene_.setSceneRect(0, 0, Width(), Height());
    titleBarItem_->setGeometry(QRectF(0, 0, Width(), CaptionHeight()));
    softKeysItem_->setGeometry(QRectF(0, Height() - MenuBarHeight(), Width(), MenuBarHeight()));
    shield_->setRect(0, 0, Width(), Height());
}

QRect Screen::DoneRect() const
{
    // The button's rectangle is relative to the bar; adding the item's position turns it into
    // screen pixels.
    return titleBar_->HasDone() ? titleBar_->DoneRect().translated(titleBarItem_->pos().toPoint()) : QRect();
}

std::vector<std::pair<SoftKey, QRect>> Screen::SoftKeys() const
{
    std::vector<std::pair<SoftKey, QRect>> keys;
    if (!softKeys_->isVisible())
        return keys;
    for (int i = 0; i < static_cast<int>(softKeys_->Keys().size()); ++i)
        keys.emplace_back(softKeys_->Keys()[static_cast<std::size_t>(i)],
                          softKeys_->KeyRect(i).translated(softKeysItem_->pos().toPoint()));
    return keys;
}

int Screen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int Screen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }
int Screen::CaptionHeight() const { return GetSystemMetrics(SM_CYCAPTION); }
int Screen::MenuBarHeight() const { return GetSystemMetrics(SM_CYMENU); }

void Screen::Add(Window* window)
{
    // Taken before the push: the host callback below runs whenever the stack goes from empty to
    // one window, after that window has its place in the scene.
    const bool first = stack_.empty();
    stack_.push_back(window);
    QWidget* widget = window->Widget();
    if (widget) {
        QGraphicsProxyWidget* proxy = scene_.addWidget(widget);
        proxies_.emplace_back(window, proxy);
        widget->show();
        scene_.setActiveWindow(proxy);
    }
    Restack();
    if (first && CurrentScreenHost().firstWindowShown)
        CurrentScreenHost().firstWindowShown();
}

// Takes the window out of the stack, the shell records and the proxy list, then hands activation
// to the new top. Windows are matched by address, so a leftover record would pass to a later
// window allocated at the same place. DestroyWindowObject calls this before Unlink, while the
// widget still exists.
void Screen::Remove(Window* window)
{
    stack_.erase(std::remove(stack_.begin(), stack_.end(), window), stack_.end());
    shell_.erase(std::remove_if(shell_.begin(), shell_.end(), [window](const auto& e) { return e.first == window; }),
                 shell_.end());
    for (auto it = proxies_.begin(); it != proxies_.end(); ++it) {
        if (it->first == window) {
            // The proxy goes with its widget, which the window deletes later.
            QGraphicsProxyWidget* proxy = it->second;
            proxies_.erase(it);
            if (QWidget* widget = proxy->widget())
                widget->hide();
            proxy->hide();
            break;
        }
    }
    Restack();
    if (!stack_.empty()) {
        for (auto& [w, proxy] : proxies_) {
            if (w == stack_.back())
                scene_.setActiveWindow(proxy);
        }
    }
}

Window* Screen::TopFullScreen() const
{
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        for (const auto& [w, state] : shell_) {
            if (w == *it && state.fullScreen)
                return w;
        }
    }
    return nullptr;
}

void Screen::Place(Window* window, int x, int y, int width, int height)
{
    if (QWidget* widget = window->Widget())
        widget->setGeometry(x, y, std::max(0, width), std::max(0, height));
    for (auto& [w, proxy] : proxies_) {
        if (w == window)
            proxy->setGeometry(QRectF(x, y, std::max(0, width), std::max(0, height)));
    }
}

// Finds the window's shell record or makes a default one. The reference points into a vector, so
// it may go stale when a record is added for another window or when Remove erases one. After a
// change to the record, ShellChanged brings the bars up to date.
ShellState& Screen::StateOf(Window* window)
{
    for (auto& [w, state] : shell_) {
        if (w == window)
            return state;
    }
    shell_.emplace_back(window, ShellState{});
    return shell_.back().second;
}

void Screen::ShellChanged() { Restack(); }

void Screen::Restack()
{
    // With three windows the depths are 1, 3 and 5 and z ends at 7, so the shield at z - 3 = 4
    // lies between the second and the third. The step of 2 leaves that gap.
    double z = 1;
    for (Window* window : stack_) {
        for (auto& [w, proxy] : proxies_) {
            if (w == window)
                proxy->setZValue(z);
        }
        z += 2;
    }
    // Everything under the top window is out of reach until it ends.
    shield_->setVisible(stack_.size() > 1);
    shield_->setZValue(z - 3);

    Window* full = TopFullScreen();
    Window* top = Top();
    // The title bar shows the top window's caption; Done belongs to the top full-screen dialog.
    const Window* captioned = full ? full : top;
    const bool done = full && StateOf(full).doneButton;
    titleBar_->Show(full, captioned ? captioned->Text() : std::u16string(), done);
    Window* withKeys = nullptr;
    // The topmost window that has a menu bar supplies the keys, even when a window without one
    // lies above it.
    for (auto it = stack_.rbegin(); it != stack_.rend() && !withKeys; ++it) {
        for (const auto& [w, state] : shell_) {
            if (w == *it && state.hasMenuBar)
                withKeys = w;
        }
    }
    if (withKeys) {
        softKeys_->Show(withKeys, StateOf(withKeys).softKeys);
        softKeys_->show();
    } else {
        softKeys_->Show(nullptr, {});
        softKeys_->hide();
    }
    NotifyChanged();
}

QImage Screen::Render()
{
    QImage image;
    RenderInto(&image);
    return image;
}

void Screen::RenderInto(QImage* image)
{
    // A picture that shares its pixels with another copy is replaced as well, since painting on it
    // would make Qt copy the old pixels first only to have them overwritten.
    if (image->size() != QSize(Width(), Height()) || image->format() != QImage::Format_RGB32 || !image->isDetached())
        *image = QImage(Width(), Height(), QImage::Format_RGB32);
    ++renders_;
    // The scene's black background covers every pixel first.
    QPainter painter(image);
    scene_.render(&painter, QRectF(0, 0, Width(), Height()), QRectF(0, 0, Width(), Height()));
}

void Screen::InvalidateAll()
{
    for (Window* window : stack_)
        window->Invalidate(true);
}

} // namespace user
