#include "platform/user/menu.h"

#include <memory>
#include <new>
#include <unordered_map>

#include "platform/crt/wide.h"

namespace {

struct Menu {
    std::vector<user::MenuItem> items;
    HMENU parent = nullptr; // the menu this one is appended to as a popup; it owns this one
};

// Every live menu, so that a stale or foreign handle is refused instead of followed.
std::unordered_map<HMENU, std::unique_ptr<Menu>>& LiveMenus()
{
    static std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;
    return menus;
}

Menu* Find(HMENU handle)
{
    auto& menus = LiveMenus();
    auto it = menus.find(handle);
    return it == menus.end() ? nullptr : it->second.get();
}

// True when target is menu itself or one of the menus that menu lies inside.
bool IsWithin(HMENU menu, HMENU target)
{
    for (HMENU at = menu; at; at = Find(at)->parent) {
        if (at == target)
            return true;
    }
    return false;
}

} // namespace

HMENU CreatePopupMenu()
{
    auto menu = std::make_unique<Menu>();
    HMENU handle = reinterpret_cast<HMENU>(menu.get());
    LiveMenus().emplace(handle, std::move(menu));
    return handle;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text)
{
    Menu* m = Find(menu);
    if (!m)
        return FALSE;
    user::MenuItem item;
    item.flags = flags;
    if (flags & MF_POPUP) {
        HMENU popup = reinterpret_cast<HMENU>(idOrSubmenu);
        // A popup has one owner, and a menu may not end up inside itself.
        Menu* p = Find(popup);
        if (!p || p->parent || IsWithin(menu, popup))
            return FALSE;
        item.submenu = popup;
    } else if (!(flags & MF_SEPARATOR)) {
        item.id = idOrSubmenu;
    }
    if (!(flags & MF_SEPARATOR) && text)
        item.text.assign(text, wcslen(text));
    m->items.push_back(std::move(item));
    if (HMENU popup = m->items.back().submenu)
        Find(popup)->parent = menu;
    return TRUE;
}

BOOL DestroyMenu(HMENU menu)
{
    auto& menus = LiveMenus();
    auto it = menus.find(menu);
    if (it == menus.end())
        return FALSE;
    std::unique_ptr<Menu> owned = std::move(it->second);
    menus.erase(it);
    // A popup destroyed on its own leaves its item in the parent pointing at nothing, so a
    // later menu that happens to reuse the address is never taken for it.
    if (Menu* parent = owned->parent ? Find(owned->parent) : nullptr) {
        for (user::MenuItem& item : parent->items) {
            if (item.submenu == menu)
                item.submenu = nullptr;
        }
    }
    for (const user::MenuItem& item : owned->items) {
        if (item.submenu)
            DestroyMenu(item.submenu);
    }
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    Menu* m = Find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    Menu* m = Find(menu);
    if (!m)
        return static_cast<DWORD>(-1);
    auto apply = [check](user::MenuItem& entry) {
        const DWORD previous = entry.flags & MF_CHECKED;
        entry.flags = (entry.flags & ~MF_CHECKED) | (check & MF_CHECKED);
        return previous;
    };
    if (check & MF_BYPOSITION) {
        if (item >= m->items.size())
            return static_cast<DWORD>(-1);
        return apply(m->items[item]);
    }
    for (user::MenuItem& entry : m->items) {
        if (entry.submenu) {
            const DWORD found = CheckMenuItem(entry.submenu, item, check);
            if (found != static_cast<DWORD>(-1))
                return found;
        } else if (!(entry.flags & MF_SEPARATOR) && entry.id == item) {
            return apply(entry);
        }
    }
    return static_cast<DWORD>(-1);
}

namespace user {

const std::vector<MenuItem>* MenuItemsOf(HMENU menu)
{
    Menu* m = Find(menu);
    return m ? &m->items : nullptr;
}

bool ReserveMenuItems(HMENU menu, std::size_t count)
{
    Menu* m = Find(menu);
    if (!m || count > m->items.max_size() - m->items.size())
        return false;
    try {
        m->items.reserve(m->items.size() + count);
    } catch (const std::bad_alloc&) {
        return false; // the items then grow one by one, as without the reservation
    }
    return true;
}

} // namespace user
