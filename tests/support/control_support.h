// Filling controls the way the editor does, for tests and the control gallery.
#pragma once

#include "platform/user/common_controls.h"

namespace controltest {

// Appends an item with a text, an image of the tree's list and a parameter under parent
// (TVI_ROOT or null for the top level); the new item, or null when the tree refused it.
inline HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, const char16_t* text, int image, LPARAM param)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(text);
    insert.item.iImage = image;
    insert.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

} // namespace controltest
