// Popup menus shown as real menus on the emulated screen: TrackPopupMenuEx builds a Qt menu
// from the menu's items, runs it inside the screen and hands the chosen command on.
//
// Each open level (the menu, the submenu an entry opened, its submenu ...) is a menu of its
// own, embedded in the screen beside the entry that opened it; the levels are kept here rather
// than left to Qt's submenus. Qt decides where a press on a submenu's parent lands, and whether
// a click on a submenu entry opens it, from desktop coordinates, which an embedded, magnified
// menu does not have: clicks on "Open" did nothing or closed the submenu again. Here every press,
// release and move is placed by its point on the screen, whichever level received it:
// a submenu entry opens on a tap and on a short hover and stays open until a choice, a tap
// outside the menus or Escape; a tap on an entry of an outer level closes the levels beyond it.
#include <QAction>
#include <QEventLoop>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "platform/user/menu.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"

namespace user {
namespace {

// How long the stylus rests on an entry before its submenu opens (or the levels beyond an
// outer entry close), so that passing over entries on the way into a submenu changes nothing.
constexpr int kHoverDelayMs = 250;
const char* const kSubmenuProperty = "submenu";

HMENU SubmenuOf(const QAction* action)
{
    if (!action)
        return nullptr;
    const QVariant value = action->property(kSubmenuProperty);
    return value.isValid() ? reinterpret_cast<HMENU>(value.value<quintptr>()) : nullptr;
}

class Level;

// One run of TrackPopupMenuEx: its open levels, outermost first, and what was chosen.
class Session {
public:
    explicit Session(QWidget* host) : host_(host)
    {
        hover_.setSingleShot(true);
        hover_.setInterval(kHoverDelayMs);
        QObject::connect(&hover_, &QTimer::timeout, [this] { HoverSettled(); });
    }
    ~Session();

    Level* OpenLevel(HMENU menu, int x, int y);
    // Opens the submenu of an entry of levels_[depth], closing what lay beyond that level.
    void OpenSubmenu(std::size_t depth, QAction* entry);
    void CloseFrom(std::size_t depth);
    void Choose(QAction* action);
    void End();
    bool Ended() const { return ended_; }
    const QAction* Chosen() const { return chosen_; }
    void Wait();

    // The level and the entry at a point of the screen, the innermost level first.
    struct Hit {
        Level* level = nullptr;
        std::size_t depth = 0;
        QAction* action = nullptr;
    };
    Hit At(QPointF scene) const;

    void Pressed(QPointF scene);
    void Released(QPointF scene);
    void Moved(QPointF scene);
    // A key on the level at depth; true when it was taken here.
    bool Key(std::size_t depth, QKeyEvent* event);

private:
    void HoverSettled();
    QAction* OpenedBy(std::size_t depth) const;

    QWidget* host_;
    std::vector<Level*> levels_;
    QPointer<QAction> chosen_;
    Hit hovered_;
    QPointF lastPoint_;
    bool pressedInside_ = false;
    bool ended_ = false;
    QTimer hover_;
    QEventLoop loop_;
};

class Level : public QMenu {
public:
    Level(Session* session, std::size_t depth, QWidget* host) : QMenu(host), session_(session), depth_(depth)
    {
        setFont(DeviceFontPoints(8));
    }

    std::size_t Depth() const { return depth_; }
    QAction* openedBy = nullptr; // the entry of the outer level whose submenu this is

    QPointF ToScene(QPointF local) const
    {
        const QGraphicsProxyWidget* proxy = graphicsProxyWidget();
        return proxy ? proxy->mapToScene(local) : local;
    }
    QPointF FromScene(QPointF scene) const
    {
        const QGraphicsProxyWidget* proxy = graphicsProxyWidget();
        return proxy ? proxy->mapFromScene(scene) : scene;
    }
    bool Holds(QPointF scene) const { return isVisible() && rect().contains(FromScene(scene).toPoint()); }

    void Fill(HMENU handle)
    {
        const std::vector<MenuItem>* items = MenuItemsOf(handle);
        if (!items)
            return;
        for (const MenuItem& item : *items) {
            if (item.flags & MF_SEPARATOR) {
                addSeparator();
                continue;
            }
            QAction* action = addAction(ToQString(item.text));
            if (item.flags & MF_POPUP) {
                action->setProperty(kSubmenuProperty, QVariant::fromValue(reinterpret_cast<quintptr>(item.submenu)));
                action->setEnabled(!(item.flags & MF_GRAYED) && item.submenu);
                continue;
            }
            action->setData(QVariant::fromValue(static_cast<qulonglong>(item.id)));
            action->setEnabled(!(item.flags & MF_GRAYED));
            if (item.flags & MF_CHECKED) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }

protected:
    // A submenu entry is drawn (and measured) with the style's arrow, as Qt's own submenus are.
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenu::initStyleOption(option, action);
        if (SubmenuOf(action) && option->menuItemType == QStyleOptionMenuItem::Normal)
            option->menuItemType = QStyleOptionMenuItem::SubMenu;
    }
    void mousePressEvent(QMouseEvent* event) override { session_->Pressed(ToScene(event->position())); }
    void mouseReleaseEvent(QMouseEvent* event) override { session_->Released(ToScene(event->position())); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { session_->Pressed(ToScene(event->position())); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPointF scene = ToScene(event->position());
        if (Holds(scene))
            QMenu::mouseMoveEvent(event);
        session_->Moved(scene);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!session_->Key(depth_, event))
            QMenu::keyPressEvent(event);
    }

private:
    Session* session_;
    std::size_t depth_;
};

// Puts a menu shown over the screen at a place in screen pixels. Qt places a menu inside a
// graphics scene from desktop coordinates through the view that shows the scene, which lands it
// elsewhere once the view is zoomed or not at the desktop's corner; the menu's item in the scene
// is put right here.
void PlaceInScene(QMenu* menu, int x, int y)
{
    QGraphicsProxyWidget* proxy = menu->graphicsProxyWidget();
    if (!proxy)
        return;
    const QPointF at(x, y);
    proxy->setPos(proxy->parentItem() ? proxy->parentItem()->mapFromScene(at) : at);
}

Session::~Session()
{
    hover_.stop();
    for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) {
        QObject::disconnect(*it, &QObject::destroyed, nullptr, nullptr);
        // The scene made an item for the embedded level; the item owns the level and outlives
        // it otherwise, one per menu shown.
        if (QGraphicsProxyWidget* proxy = (*it)->graphicsProxyWidget())
            delete proxy;
        else
            delete *it;
    }
}

Level* Session::OpenLevel(HMENU menu, int x, int y)
{
    auto* level = new Level(this, levels_.size(), host_);
    level->Fill(menu);
    QObject::connect(level, &QMenu::triggered, [this](QAction* action) { Choose(action); });
    // Qt may close a level on its own (the window lost the screen): the menu ends with it.
    QObject::connect(level, &QMenu::aboutToHide, [this, level] {
        if (!ended_ && level->Depth() == 0)
            QTimer::singleShot(0, &loop_, [this] { End(); });
    });
    // A level can go with its window (the dialog under the menu ends meanwhile): the menu ends
    // then, and the level is no longer this session's to close.
    QObject::connect(level, &QObject::destroyed, [this, level] {
        levels_.erase(std::remove(levels_.begin(), levels_.end(), level), levels_.end());
        End();
    });
    levels_.push_back(level);
    level->popup(QPoint(x, y));
    PlaceInScene(level, x, y);
    return level;
}

QAction* Session::OpenedBy(std::size_t depth) const
{
    return depth + 1 < levels_.size() ? levels_[depth + 1]->openedBy : nullptr;
}

void Session::OpenSubmenu(std::size_t depth, QAction* entry)
{
    if (depth >= levels_.size() || !entry || !entry->isEnabled())
        return;
    Level* outer = levels_[depth];
    outer->setActiveAction(entry);
    if (OpenedBy(depth) == entry)
        return;
    CloseFrom(depth + 1);
    // Beside the entry, its first entry level with it; on the left when the right has no room.
    const QRect row = outer->actionGeometry(entry);
    const QPointF topRight = outer->ToScene(QPointF(outer->width(), row.top()));
    const QPointF topLeft = outer->ToScene(QPointF(0, row.top()));
    Level* inner = OpenLevel(SubmenuOf(entry), static_cast<int>(topRight.x()), static_cast<int>(topRight.y()));
    inner->openedBy = entry;
    const int firstTop = inner->actions().isEmpty() ? 0 : inner->actionGeometry(inner->actions().first()).top();
    const Screen& screen = Screen::Get();
    int x = static_cast<int>(topRight.x());
    if (x + inner->width() > screen.Width() && topLeft.x() - inner->width() >= 0)
        x = static_cast<int>(topLeft.x()) - inner->width();
    const int y = std::max(0, std::min(static_cast<int>(topRight.y()) - firstTop, screen.Height() - inner->height()));
    PlaceInScene(inner, x, y);
}

void Session::CloseFrom(std::size_t depth)
{
    while (levels_.size() > depth) {
        Level* level = levels_.back();
        levels_.pop_back();
        QObject::disconnect(level, &QObject::destroyed, nullptr, nullptr);
        level->hide();
        if (QGraphicsProxyWidget* proxy = level->graphicsProxyWidget())
            proxy->deleteLater();
        else
            level->deleteLater();
    }
    if (!levels_.empty() && !ended_)
        levels_.back()->setFocus(Qt::PopupFocusReason);
}

void Session::Choose(QAction* action)
{
    if (ended_ || !action || !action->isEnabled() || SubmenuOf(action) || !action->data().isValid())
        return;
    chosen_ = action;
    End();
}

void Session::End()
{
    if (ended_)
        return;
    ended_ = true;
    hover_.stop();
    for (auto it = levels_.rbegin(); it != levels_.rend(); ++it)
        (*it)->hide();
    loop_.quit();
}

void Session::Wait()
{
    if (!ended_ && !levels_.empty() && levels_.front()->isVisible())
        loop_.exec();
}

Session::Hit Session::At(QPointF scene) const
{
    for (std::size_t depth = levels_.size(); depth-- > 0;) {
        Level* level = levels_[depth];
        if (!level->Holds(scene))
            continue;
        QAction* action = level->actionAt(level->FromScene(scene).toPoint());
        return {level, depth, action && !action->isSeparator() ? action : nullptr};
    }
    return {};
}

void Session::Pressed(QPointF scene)
{
    const Hit hit = At(scene);
    if (!hit.level) {
        // A tap beside the menus closes them, as on the device.
        End();
        return;
    }
    pressedInside_ = true;
    hover_.stop();
    if (!hit.action || !hit.action->isEnabled())
        return;
    if (SubmenuOf(hit.action)) {
        OpenSubmenu(hit.depth, hit.action);
        return;
    }
    CloseFrom(hit.depth + 1);
    hit.level->setActiveAction(hit.action);
}

void Session::Released(QPointF scene)
{
    if (!pressedInside_)
        return;
    pressedInside_ = false;
    const Hit hit = At(scene);
    if (hit.action && !SubmenuOf(hit.action))
        Choose(hit.action);
}

void Session::Moved(QPointF scene)
{
    lastPoint_ = scene;
    const Hit hit = At(scene);
    if (!hit.level)
        return;
    // An outer level shows the entry under the stylus too, though the innermost level may be
    // the one that receives the moves.
    if (hit.action && hit.level->activeAction() != hit.action)
        hit.level->setActiveAction(hit.action);
    if (hit.level == hovered_.level && hit.action == hovered_.action)
        return;
    hovered_ = hit;
    hover_.start();
}

void Session::HoverSettled()
{
    const Hit hit = At(lastPoint_);
    if (!hit.level || hit.level != hovered_.level || hit.action != hovered_.action)
        return;
    if (SubmenuOf(hit.action))
        OpenSubmenu(hit.depth, hit.action);
    else if (hit.action && hit.action->isEnabled())
        CloseFrom(hit.depth + 1);
}

bool Session::Key(std::size_t depth, QKeyEvent* event)
{
    QAction* active = depth < levels_.size() ? levels_[depth]->activeAction() : nullptr;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (depth == 0)
            End();
        else
            CloseFrom(depth);
        return true;
    case Qt::Key_Left:
        if (depth == 0)
            return false;
        CloseFrom(depth);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (SubmenuOf(active)) {
            OpenSubmenu(depth, active);
            if (depth + 1 < levels_.size() && !levels_[depth + 1]->actions().isEmpty()) {
                Level* inner = levels_[depth + 1];
                for (QAction* action : inner->actions()) {
                    if (!action->isSeparator() && action->isEnabled()) {
                        inner->setActiveAction(action);
                        break;
                    }
                }
            }
            return true;
        }
        if (event->key() == Qt::Key_Right)
            return false;
        Choose(active);
        return true;
    default:
        return false;
    }
}

int shownMenus = 0; // TrackPopupMenuEx calls under way

} // namespace

bool PopupMenuShown() { return shownMenus > 0; }

} // namespace user

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS* /*params*/)
{
    if (!user::MenuItemsOf(menu) || !user::EnsureApplication())
        return FALSE;
    // The menu lives inside the screen: its parent is a widget of the owner's screen window,
    // so it opens over the emulated screen at screen coordinates.
    user::Window* window = user::WindowOf(owner);
    user::Window* top = window;
    while (top && top->parent)
        top = top->parent;
    if (!top)
        top = user::Screen::Get().Top();
    QWidget* host = top ? top->Client() : nullptr;
    if (!host)
        return FALSE;
    UINT id = 0;
    {
        struct Shown {
            Shown() { ++user::shownMenus; }
            ~Shown() { --user::shownMenus; }
        } shown;
        user::Session session(host);
        session.OpenLevel(menu, x, y);
        session.Wait();
        const QAction* chosen = session.Chosen();
        if (!chosen || !chosen->data().isValid())
            return 0;
        id = static_cast<UINT>(chosen->data().toULongLong());
    }
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(id);
    if (owner)
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    return TRUE;
}
