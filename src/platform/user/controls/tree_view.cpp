// Tree views ("SysTreeView32"): items with a text, a parameter and an image of the tree's image
// list, nested under parents that expand and collapse, with one selected item (the caret).
// Every change of the caret, by the stylus, the keys or TVM_SELECTITEM, sends TVN_SELCHANGEDW
// to the parent before the change returns. An image index that the list does not hold shows
// no picture (the place of the picture stays, so texts line up).
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <map>
#include <memory>

#include "platform/user/common_controls.h"
#include "platform/user/controls/controls_impl.h"

struct TREEITEM {
    QTreeWidgetItem* widgetItem = nullptr;
    std::u16string text;
    LPARAM param = 0;
    int image = 0;
    int selectedImage = 0;
};

namespace user {
namespace {

constexpr int kItemRole = Qt::UserRole + 1;

class TreeView;

class TreeWidget : public QTreeWidget {
public:
    TreeWidget(TreeView* owner, QWidget* parent) : QTreeWidget(parent), owner_(owner) {}
    UINT action = TVC_UNKNOWN; // what is changing the caret right now
    // The window goes before its widget, which Qt deletes later: from then on nothing is sent.
    void Detach() { owner_ = nullptr; }
    bool Attached() const { return owner_ != nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override
    {
        const UINT was = std::exchange(action, TVC_BYKEYBOARD);
        QTreeWidget::keyPressEvent(event);
        action = was;
    }
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A row cut by the bottom of the list, and the connector lines that run on to the next
        // row, stay inside the tree's frame: the screen's scene does not clip them.
        painter->save();
        painter->setClipRect(viewport()->rect(), Qt::IntersectClip);
        QTreeWidget::drawRow(painter, option, index);
        painter->restore();
    }

private:
    TreeView* owner_;
};

class TreeView : public Control {
public:
    using Control::Control;
    ~TreeView() override
    {
        if (auto* tree = tree_.data())
            tree->Detach();
    }

    LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void NotifyCode(UINT code)
    {
        NMHDR note{};
        note.code = code;
        Guarded("a tree view notification", [&] { return NotifyParent(note); });
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override
    {
        auto* tree = new TreeWidget(this, parent);
        tree_ = tree;
        tree->setColumnCount(1);
        tree->header()->hide();
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setRootIsDecorated((style & TVS_LINESATROOT) != 0);
        tree->setItemsExpandable((style & TVS_HASBUTTONS) != 0);
        tree->setExpandsOnDoubleClick(false);
        tree->setDragEnabled(false);
        tree->setUniformRowHeights(true);
        tree->setIndentation(GetSystemMetrics(SM_CXSMICON) + 3 * std::max(1, GetSystemMetrics(SM_CXSMICON) / 16));
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        tree->setFrameStyle((style & WS_BORDER)            ? (QFrame::Box | QFrame::Plain)
                            : (exStyle & WS_EX_CLIENTEDGE) ? (QFrame::StyledPanel | QFrame::Sunken)
                                                           : QFrame::NoFrame);
        // Without the focus the device keeps the selection in the button face, or hides it
        // when the tree does not show it always.
        QPalette palette = tree->palette();
        const bool always = (style & TVS_SHOWSELALWAYS) != 0;
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         always ? QColor(192, 192, 192) : QColor(255, 255, 255));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0, 0, 0));
        tree->setPalette(palette);
        QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                         [this, tree](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                             if (tree->Attached())
                                 CaretMoved(now, before);
                         });
        QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [this, tree](QTreeWidgetItem* collapsed) {
            if (!tree->Attached())
                return;
            // A caret inside a collapsed branch moves up to the branch.
            for (QTreeWidgetItem* at = tree_->currentItem(); at; at = at->parent()) {
                if (at->parent() == collapsed) {
                    tree_->setCurrentItem(collapsed);
                    break;
                }
            }
        });
        return tree;
    }

private:
    TREEITEM* ItemOf(HTREEITEM handle) const
    {
        auto it = items_.find(handle);
        return it == items_.end() ? nullptr : it->second.get();
    }
    static TREEITEM* ItemOf(QTreeWidgetItem* widgetItem)
    {
        return widgetItem ? static_cast<TREEITEM*>(widgetItem->data(0, kItemRole).value<void*>()) : nullptr;
    }
    HTREEITEM Caret() const { return tree_ ? ItemOf(tree_->currentItem()) : nullptr; }

    void CaretMoved(QTreeWidgetItem* now, QTreeWidgetItem* before)
    {
        Guarded("a tree view notification", [&] {
            TREEITEM* newItem = ItemOf(now);
            TREEITEM* oldItem = ItemOf(before);
            if (newItem)
                ShowImage(newItem);
            if (oldItem && items_.count(oldItem))
                ShowImage(oldItem);
            NMTREEVIEWW change{};
            change.hdr.code = TVN_SELCHANGEDW;
            change.action = tree_ ? tree_->action : TVC_UNKNOWN;
            Describe(oldItem && items_.count(oldItem) ? oldItem : nullptr, 0, change.itemOld);
            Describe(newItem, TVIS_SELECTED, change.itemNew);
            return NotifyParent(change.hdr);
        });
    }

    static void Describe(TREEITEM* item, UINT state, TVITEMW& out)
    {
        out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
        out.hItem = item;
        out.state = state | (item && item->widgetItem->isExpanded() ? TVIS_EXPANDED : 0);
        out.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
        out.lParam = item ? item->param : 0;
    }

    void ShowImage(TREEITEM* item)
    {
        if (!images_) {
            item->widgetItem->setIcon(0, QIcon());
            return;
        }
        const bool selected = tree_ && tree_->currentItem() == item->widgetItem;
        const QImage picture = ImageListPicture(images_, selected ? item->selectedImage : item->image);
        QPixmap pixmap;
        if (picture.isNull()) {
            pixmap = QPixmap(ImageListSize(images_));
            pixmap.fill(Qt::transparent);
        } else {
            pixmap = QPixmap::fromImage(picture);
        }
        QIcon icon;
        // The same picture in every mode: the device does not tint a selected item's image.
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected, QIcon::Active, QIcon::Disabled})
            icon.addPixmap(pixmap, mode);
        item->widgetItem->setIcon(0, icon);
    }

    // The messages' handlers.
    BOOL DeleteItem(HTREEITEM handle);
    BOOL Expand(HTREEITEM handle, WPARAM code);
    BOOL SelectItem(WPARAM code, HTREEITEM handle);
    HIMAGELIST SetImageList(WPARAM which, HIMAGELIST images);
    HTREEITEM Insert(const TVINSERTSTRUCTW* insert);
    void Delete(TREEITEM* item);
    HTREEITEM Next(WPARAM code, HTREEITEM from) const;
    BOOL GetItem(TVITEMW* item) const;
    BOOL SetItem(const TVITEMW* item);

    QPointer<TreeWidget> tree_;
    std::map<HTREEITEM, std::unique_ptr<TREEITEM>> items_;
    HIMAGELIST images_ = nullptr;
};

HTREEITEM TreeView::Insert(const TVINSERTSTRUCTW* insert)
{
    if (!insert || !tree_)
        return nullptr;
    TREEITEM* parentItem = nullptr;
    if (insert->hParent && insert->hParent != TVI_ROOT) {
        parentItem = ItemOf(insert->hParent);
        if (!parentItem)
            return nullptr;
    }
    auto made = std::make_unique<TREEITEM>();
    const TVITEMW& given = insert->item;
    if ((given.mask & TVIF_TEXT) && given.pszText && reinterpret_cast<INT_PTR>(given.pszText) != -1)
        made->text = given.pszText;
    if (given.mask & TVIF_PARAM)
        made->param = given.lParam;
    if (given.mask & TVIF_IMAGE)
        made->image = given.iImage;
    // Without its own selected image an item keeps its picture when selected.
    made->selectedImage = (given.mask & TVIF_SELECTEDIMAGE) ? given.iSelectedImage : made->image;
    auto* widgetItem = new QTreeWidgetItem(QStringList(ToQString(made->text)));
    widgetItem->setData(0, kItemRole, QVariant::fromValue(static_cast<void*>(made.get())));
    made->widgetItem = widgetItem;

    const int count = parentItem ? parentItem->widgetItem->childCount() : tree_->topLevelItemCount();
    int at = count;
    if (insert->hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (insert->hInsertAfter && insert->hInsertAfter != TVI_LAST && insert->hInsertAfter != TVI_ROOT) {
        if (TREEITEM* after = ItemOf(insert->hInsertAfter)) {
            const int index = parentItem ? parentItem->widgetItem->indexOfChild(after->widgetItem)
                                         : tree_->indexOfTopLevelItem(after->widgetItem);
            if (index >= 0)
                at = index + 1;
        }
    }
    {
        // Inserting never moves the caret.
        const QSignalBlocker quiet(tree_);
        if (parentItem)
            parentItem->widgetItem->insertChild(at, widgetItem);
        else
            tree_->insertTopLevelItem(at, widgetItem);
    }
    HTREEITEM handle = made.get();
    items_[handle] = std::move(made);
    ShowImage(handle);
    if ((given.mask & TVIF_STATE) && (given.stateMask & TVIS_EXPANDED))
        widgetItem->setExpanded((given.state & TVIS_EXPANDED) != 0);
    return handle;
}

void TreeView::Delete(TREEITEM* item)
{
    // Children go first; a caret on a deleted item moves as the tree decides, with notification.
    while (item->widgetItem->childCount() > 0)
        Delete(ItemOf(item->widgetItem->child(item->widgetItem->childCount() - 1)));
    QTreeWidgetItem* widgetItem = item->widgetItem;
    items_.erase(item);
    delete widgetItem;
}

HTREEITEM TreeView::Next(WPARAM code, HTREEITEM from) const
{
    if (!tree_)
        return nullptr;
    TREEITEM* item = ItemOf(from);
    switch (code) {
    case TVGN_ROOT:
        return tree_->topLevelItemCount() ? ItemOf(tree_->topLevelItem(0)) : nullptr;
    case TVGN_CARET:
        return Caret();
    case TVGN_CHILD:
        if (!from || from == TVI_ROOT)
            return tree_->topLevelItemCount() ? ItemOf(tree_->topLevelItem(0)) : nullptr;
        return item && item->widgetItem->childCount() ? ItemOf(item->widgetItem->child(0)) : nullptr;
    case TVGN_PARENT:
        return item ? ItemOf(item->widgetItem->parent()) : nullptr;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        if (!item)
            return nullptr;
        QTreeWidgetItem* up = item->widgetItem->parent();
        const int index = up ? up->indexOfChild(item->widgetItem) : tree_->indexOfTopLevelItem(item->widgetItem);
        const int wanted = code == TVGN_NEXT ? index + 1 : index - 1;
        const int count = up ? up->childCount() : tree_->topLevelItemCount();
        if (wanted < 0 || wanted >= count)
            return nullptr;
        return ItemOf(up ? up->child(wanted) : tree_->topLevelItem(wanted));
    }
    default:
        return nullptr;
    }
}

BOOL TreeView::GetItem(TVITEMW* item) const
{
    if (!item)
        return FALSE;
    TREEITEM* found = ItemOf(item->hItem);
    if (!found)
        return FALSE;
    if (item->mask & TVIF_TEXT) {
        if (!item->pszText || item->cchTextMax <= 0)
            return FALSE;
        const std::size_t n = std::min(found->text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::copy_n(found->text.data(), n, item->pszText);
        item->pszText[n] = 0;
    }
    if (item->mask & TVIF_PARAM)
        item->lParam = found->param;
    if (item->mask & TVIF_IMAGE)
        item->iImage = found->image;
    if (item->mask & TVIF_SELECTEDIMAGE)
        item->iSelectedImage = found->selectedImage;
    if (item->mask & TVIF_STATE) {
        const UINT state = (found->widgetItem->isExpanded() ? TVIS_EXPANDED : 0) |
                           (tree_->currentItem() == found->widgetItem ? TVIS_SELECTED : 0);
        item->state = state & item->stateMask;
    }
    return TRUE;
}

BOOL TreeView::SetItem(const TVITEMW* item)
{
    if (!item)
        return FALSE;
    TREEITEM* found = ItemOf(item->hItem);
    if (!found)
        return FALSE;
    if ((item->mask & TVIF_TEXT) && item->pszText) {
        found->text = item->pszText;
        found->widgetItem->setText(0, ToQString(found->text));
    }
    if (item->mask & TVIF_PARAM)
        found->param = item->lParam;
    if (item->mask & TVIF_IMAGE)
        found->image = item->iImage;
    if (item->mask & TVIF_SELECTEDIMAGE)
        found->selectedImage = item->iSelectedImage;
    ShowImage(found);
    if ((item->mask & TVIF_STATE) && (item->stateMask & TVIS_EXPANDED))
        found->widgetItem->setExpanded((item->state & TVIS_EXPANDED) != 0);
    return TRUE;
}

// One handler per message of more than a line, each with the message's parameters.
BOOL TreeView::DeleteItem(HTREEITEM handle)
{
    if (!handle || handle == TVI_ROOT) {
        while (tree_->topLevelItemCount() > 0)
            Delete(ItemOf(tree_->topLevelItem(tree_->topLevelItemCount() - 1)));
        return TRUE;
    }
    TREEITEM* item = ItemOf(handle);
    if (!item)
        return FALSE;
    Delete(item);
    return TRUE;
}

BOOL TreeView::Expand(HTREEITEM handle, WPARAM code)
{
    TREEITEM* item = ItemOf(handle);
    if (!item)
        return FALSE;
    code &= 3;
    const bool open = code == TVE_EXPAND || (code == TVE_TOGGLE && !item->widgetItem->isExpanded());
    item->widgetItem->setExpanded(open);
    return TRUE;
}

BOOL TreeView::SelectItem(WPARAM code, HTREEITEM handle)
{
    if ((code & 0xFF) != TVGN_CARET)
        return FALSE;
    TREEITEM* item = handle ? ItemOf(handle) : nullptr;
    if (handle && !item)
        return FALSE;
    TreeWidget* tree = tree_;
    const UINT was = std::exchange(tree->action, TVC_UNKNOWN);
    if (item) {
        for (QTreeWidgetItem* up = item->widgetItem->parent(); up; up = up->parent())
            up->setExpanded(true);
        tree_->setCurrentItem(item->widgetItem);
        tree_->scrollToItem(item->widgetItem);
    } else {
        tree_->setCurrentItem(nullptr);
    }
    tree->action = was;
    return TRUE;
}

HIMAGELIST TreeView::SetImageList(WPARAM which, HIMAGELIST images)
{
    if (which != TVSIL_NORMAL)
        return nullptr;
    HIMAGELIST previous = images_;
    images_ = images;
    const QSize size = ImageListSize(images_);
    if (size.isValid())
        tree_->setIconSize(size);
    for (auto& [key, item] : items_)
        ShowImage(item.get());
    return previous;
}

LRESULT TreeView::Proc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!tree_)
        return DefaultProc(message, wParam, lParam);
    auto* handle = reinterpret_cast<HTREEITEM>(lParam);
    switch (message) {
    case TVM_INSERTITEMW:
        return reinterpret_cast<LRESULT>(Insert(reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
    case TVM_DELETEITEM:
        return DeleteItem(handle);
    case TVM_EXPAND:
        return Expand(handle, wParam);
    case TVM_SELECTITEM:
        return SelectItem(wParam, handle);
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(Next(wParam, handle));
    case TVM_GETITEMW:
        return GetItem(reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW:
        return SetItem(reinterpret_cast<const TVITEMW*>(lParam));
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(items_.size());
    case TVM_SETIMAGELIST:
        return reinterpret_cast<LRESULT>(SetImageList(wParam, reinterpret_cast<HIMAGELIST>(lParam)));
    case TVM_GETIMAGELIST:
        return wParam == TVSIL_NORMAL ? reinterpret_cast<LRESULT>(images_) : 0;
    default:
        return DefaultProc(message, wParam, lParam);
    }
}

void TreeWidget::mousePressEvent(QMouseEvent* event)
{
    const UINT was = std::exchange(action, TVC_BYMOUSE);
    QTreeWidget::mousePressEvent(event);
    action = was;
}

void TreeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && owner_)
        owner_->NotifyCode(NM_CLICK);
}

void TreeWidget::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    if (owner_)
        owner_->NotifyCode(NM_SETFOCUS);
}

void TreeWidget::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    if (owner_)
        owner_->NotifyCode(NM_KILLFOCUS);
}

} // namespace

std::unique_ptr<Window> MakeTreeView(const CreateParams& params) { return std::make_unique<TreeView>(params); }

} // namespace user
