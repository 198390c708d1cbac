// What the device screen shows, told to scripts and tests that drive the editor from outside:
// the top-level windows from the top down with their controls, the Done button and the soft
// keys, and the open popup menus with their entries. Every rectangle is in device pixels of the
// screen, [x, y, width, height], so a driver finds what a user would tap without reading pixels.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>

#include "platform/device/frame_impl.h"
#include "platform/gdi/rect.h"
#include "platform/user/common_controls.h"
#include "platform/user/controls.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window.h"
#include "platform/user/window_impl.h"

namespace device {
namespace {

QJsonArray Box(const QRect& r) { return QJsonArray{r.x(), r.y(), r.width(), r.height()}; }

QJsonArray Box(const RECT& r) { return QJsonArray{r.left, r.top, r.right - r.left, r.bottom - r.top}; }

QString Text(const std::u16string& text) { return user::ToQString(text); }

// The rows of a list view with where they are on the screen, their text and their state.
QJsonArray Rows(HWND list)
{
    QJsonArray rows;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    for (int row = 0; row < count && row < 1000; ++row) {
        WCHAR text[MAX_PATH] = {0};
        LVITEMW item{};
        item.iItem = row;
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds));
        OffsetRect(&bounds, origin.x, origin.y);
        const auto state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), 0xF00F));
        rows.append(QJsonObject{{"text", Text(text)},
                                {"rect", Box(bounds)},
                                {"selected", (state & LVIS_SELECTED) != 0},
                                {"checked", ((state & 0xF000) >> 12) == 2}});
    }
    return rows;
}

// Where a widget of a popup (a menu, a combo box's list) is on the screen: popups over the
// screen live in the scene.
QPoint ScreenOrigin(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (QGraphicsProxyWidget* proxy = w->graphicsProxyWidget())
            return proxy->scenePos().toPoint() + widget->mapTo(w, QPoint(0, 0));
    }
    return widget->mapToGlobal(QPoint(0, 0));
}

// The entries of a combo box's dropped list with their places, empty while it is closed.
QJsonArray DroppedList(QComboBox* combo)
{
    QJsonArray entries;
    QAbstractItemView* view = combo->view();
    if (!view || !view->isVisible())
        return entries;
    const QPoint origin = ScreenOrigin(view->viewport());
    for (int i = 0; i < combo->count(); ++i) {
        const QRect r = view->visualRect(combo->model()->index(i, combo->modelColumn()));
        entries.append(QJsonObject{{"text", combo->itemText(i)}, {"rect", Box(r.translated(origin))}});
    }
    return entries;
}

// Class names compare without regard to letter case, as the window manager's do.
bool IsClass(const user::Window* window, const char* name)
{
    return QString::fromStdU16String(window->className).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

void AddControls(const user::Window* window, QJsonArray* out)
{
    for (const user::Window* child : window->children) {
        HWND handle = child->Handle();
        RECT rect{};
        GetWindowRect(handle, &rect);
        QJsonObject control{{"id", child->id},
                            {"class", Text(child->className)},
                            {"text", Text(child->Text())},
                            {"rect", Box(rect)},
                            {"visible", child->Widget() && !child->Widget()->isHidden()},
                            {"enabled", IsWindowEnabled(handle) != FALSE}};
        if (IsClass(child, "SysListView32")) {
            control["rows"] = Rows(handle);
            control["mark"] = static_cast<int>(SendMessageW(handle, LVM_GETSELECTIONMARK, 0, 0));
        } else if (IsClass(child, "ComboBox")) {
            control["selected"] = static_cast<int>(SendMessageW(handle, CB_GETCURSEL, 0, 0));
            if (auto* combo = qobject_cast<QComboBox*>(child->Widget()))
                control["list"] = DroppedList(combo);
        } else if (IsClass(child, "msctls_trackbar32")) {
            control["position"] = static_cast<int>(SendMessageW(handle, TBM_GETPOS, 0, 0));
        }
        out->append(control);
        AddControls(child, out);
    }
}

QJsonArray Menus()
{
    QJsonArray menus;
    QWidget* active = QApplication::activePopupWidget();
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (!menu || !menu->isVisible())
            continue;
        const QPoint origin = ScreenOrigin(menu);
        QJsonArray entries;
        for (QAction* action : menu->actions()) {
            if (!action->isVisible())
                continue;
            entries.append(QJsonObject{{"text", action->isSeparator() ? QString() : action->text()},
                                       {"separator", action->isSeparator()},
                                       {"submenu", action->menu() != nullptr || action->property("submenu").isValid()},
                                       {"enabled", action->isEnabled()},
                                       {"checked", action->isChecked()},
                                       {"active", menu->activeAction() == action},
                                       {"rect", Box(menu->actionGeometry(action).translated(origin))}});
        }
        menus.append(
            QJsonObject{{"rect", Box(QRect(origin, menu->size()))}, {"active", menu == active}, {"entries", entries}});
    }
    return menus;
}

} // namespace

std::string DescribeScreen()
{
    user::Screen& screen = user::Screen::Get();
    QJsonArray windows;
    const auto& stack = screen.Stack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const user::Window* window = *it;
        RECT rect{};
        GetWindowRect(window->Handle(), &rect);
        QJsonArray controls;
        AddControls(window, &controls);
        windows.append(QJsonObject{{"class", Text(window->className)},
                                   {"text", Text(window->Text())},
                                   {"rect", Box(rect)},
                                   {"enabled", window->enabled},
                                   {"controls", controls}});
    }
    QJsonArray keys;
    for (const auto& [key, rect] : screen.SoftKeys())
        keys.append(QJsonObject{{"command", key.command}, {"text", Text(key.text)}, {"rect", Box(rect)}});
    QJsonObject report{{"windows", windows}, {"keys", keys}, {"menus", Menus()}};
    // The desktop frame's status line under the screen.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->objectName() == QLatin1String("status"))
            report["status"] = label->text();
    }
    const QRect done = screen.DoneRect();
    if (!done.isEmpty())
        report["done"] = Box(done);
    return QJsonDocument(report).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace device
