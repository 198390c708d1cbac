// Popup menus shown as real menus on the emulated screen: TrackPopupMenuEx builds a Qt menu
// from the menu's items, runs it inside the screen and hands the chosen command on.
#include <QAction>
#include <QEventLoop>
#include <QGraphicsProxyWidget>
#include <QMenu>

#include "platform/user/menu.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"

namespace user {
namespace {

void Fill(QMenu* menu, HMENU handle)
{
    const std::vector<MenuItem>* items = MenuItemsOf(handle);
    if (!items)
        return;
    for (const MenuItem& item : *items) {
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
            continue;
        }
        if (item.flags & MF_POPUP) {
            QMenu* sub = menu->addMenu(ToQString(item.text));
            sub->setFont(menu->font());
            Fill(sub, item.submenu);
            sub->setEnabled(!(item.flags & MF_GRAYED) && item.submenu);
            continue;
        }
        QAction* action = menu->addAction(ToQString(item.text));
        action->setData(QVariant::fromValue(static_cast<qulonglong>(item.id)));
        action->setEnabled(!(item.flags & MF_GRAYED));
        if (item.flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

// Puts a menu shown over the screen at a place in screen pixels: its item in the scene.
void PlaceInScene(QMenu* menu, int x, int y)
{
    QGraphicsProxyWidget* proxy = menu->graphicsProxyWidget();
    if (!proxy)
        return;
    const QPointF at(x, y);
    proxy->setPos(proxy->parentItem() ? proxy->parentItem()->mapFromScene(at) : at);
}

} // namespace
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
    QMenu popup(host);
    popup.setFont(user::DeviceFontPoints(8));
    user::Fill(&popup, menu);
    // Qt places a popup of an embedded widget by desktop coordinates, through the view.
    const user::ScreenHost& screenHost = user::CurrentScreenHost();
    const QPoint at = screenHost.toDesktop ? screenHost.toDesktop(QPoint(x, y)) : QPoint(x, y);
    // QMenu::exec by hand, so that the menu can be put in its place between its showing and its
    // loop: Qt maps the desktop point back into the scene with the view's offset counted twice,
    // which left the menu half the frame's menu bar too high.
    QAction* chosen = nullptr;
    QEventLoop loop;
    QObject::connect(&popup, &QMenu::triggered, [&chosen](QAction* action) { chosen = action; });
    QObject::connect(&popup, &QMenu::aboutToHide, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    popup.popup(at);
    user::PlaceInScene(&popup, x, y);
    if (popup.isVisible())
        loop.exec();
    if (!chosen || !chosen->data().isValid())
        return 0;
    const auto id = static_cast<UINT>(chosen->data().toULongLong());
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(id);
    if (owner)
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    return TRUE;
}
