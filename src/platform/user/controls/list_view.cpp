// List views ("SysListView32") in report view: rows of texts with a parameter and a state
// (focus, selection, the state image of a checkbox), columns of a width, the selection mark,
// sorting through the owner's comparison, and owner-drawn rows of fixed height
// (LVS_OWNERDRAWFIXED: WM_MEASUREITEM and WM_DRAWITEM to the parent, on the control's own
// surface). Partly supported: only the report view, without a column header and small images.
//
// Every state change sends LVN_ITEMCHANGING and LVN_ITEMCHANGED to the parent inside the call
// or the user action that made it. A tap on a row selects and focuses it and makes it the
// selection mark; a tap on a checkbox toggles its state image between 1 (unchecked) and 2
// (checked), as Space does for the focused row; NM_CLICK follows when the stylus is lifted.
// The second tap of a double tap (at the same place, within the desktop's double-click time)
// selects (or toggles) the same way, and is NM_DBLCLK when lifted:
// an owner that acts on NM_CLICK (opening the folder of the row, whose list then changes under
// the stylus) acts once per double tap.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/user/common_controls.h"
#include "platform/user/controls/controls_impl.h"

namespace user {
namespace {

struct Row {
    std::u16string text;
    std::vector<std::u16string> subTexts; // columns 1 and on
    LPARAM param = 0;
    UINT state = 0;
    int image = 0;
};

struct Column {
    int format = LVCFMT_LEFT;
    int width = 0;
    std::u16string text;
};

constexpr UINT kStateBits = LVIS_FOCUSED | LVIS_SELECTED | LVIS_STATEIMAGEMASK | 0x0F0C;
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kChecked = INDEXTOSTATEIMAGEMASK(2);

UINT StateImage(UINT state) { return (state & LVIS_STATEIMAGEMASK) >> 12; }

QColor QColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

class ListView;

class ListWidget : public QAbstractScrollArea {
public:
    ListWidget(ListView* owner, QWidget* parent) : QAbstractScrollArea(parent), owner_(owner)
    {
        setFocusPolicy(::Qt::StrongFocus);
        viewport()->setAttribute(::Qt::WA_OpaquePaintEvent);
        viewport()->setAutoFillBackground(false);
    }
    // The window goes before its widget, which Qt deletes later: from then on it only paints white.
    void Detach() { owner_ = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    // The second press of a double tap: the application merges no taps (the stylus has no
    // double tap), so the list tells them apart by the events' own times and places.
    bool SecondTap(const QMouseEvent* event);

    ListView* owner_;
    ulong lastPressTime_ = 0; // the event time of the last single press, 0 after a double tap
    QPointF lastPressAt_;
};

class ListView : public Control {
public:
    using Control::Control;
    ~ListView() override
    {
        if (list_)
            list_->Detach();
    }

    bool Create() override
    {
        if (!Control::Create())
            return false;
        // The client area is the part inside the frame and the scroll bars. A hidden scroll
        // area places its viewport only when it hears of its size, and the owner asks for the
        // client size before the dialog is shown.
        QResizeEvent resize(list_->size(), QSize());
        QApplication::sendEvent(list_, &resize);
        SetWidget(list_, list_->viewport());
        // The right button selects the row under the pointer first, as a press held still does,
        // so that the menu is the row's.
        WatchContextGestures(this, list_->viewport(), true, [this](QPointF at) {
            if (enabled)
                Select(RowAt(at));
        });
        Measure();
        return true;
    }

    LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Called by the widget.
    void Paint(QPainter& painter);
    void Press(QPointF at, bool second = false);
    void Release();
    void Key(QKeyEvent* event);
    void FocusChanged(bool in)
    {
        NotifyCode(in ? NM_SETFOCUS : NM_KILLFOCUS);
        Refresh();
    }
    void LayOutScrollBars();

protected:
    QWidget* MakeWidget(QWidget* parent) override
    {
        auto* list = new ListWidget(this, parent);
        list_ = list;
        if (style & WS_BORDER) {
            list->setFrameStyle(QFrame::Box | QFrame::Plain);
            list->setLineWidth(1);
        } else if (exStyle & WS_EX_CLIENTEDGE) {
            list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        } else {
            list->setFrameStyle(QFrame::NoFrame);
        }
        list->setHorizontalScrollBarPolicy(::Qt::ScrollBarAsNeeded);
        list->setVerticalScrollBarPolicy(::Qt::ScrollBarAsNeeded);
        return list;
    }

private:
    bool OwnerDrawn() const { return (style & LVS_OWNERDRAWFIXED) != 0; }
    bool Checkboxes() const { return (listStyle_ & LVS_EX_CHECKBOXES) != 0; }
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(rows_.size()); }
    int Count() const { return static_cast<int>(rows_.size()); }
    int Scale() const { return std::max(1, GetSystemMetrics(SM_CXSMICON) / 16); }
    int Top() const { return list_ ? list_->verticalScrollBar()->value() : 0; }
    int Left() const { return list_ ? list_->horizontalScrollBar()->value() : 0; }
    int ViewWidth() const { return list_ ? list_->viewport()->width() : 0; }
    int ViewHeight() const { return list_ ? list_->viewport()->height() : 0; }
    int PerPage() const { return std::max(1, ViewHeight() / std::max(1, rowHeight_)); }
    int RowsWidth() const
    {
        int total = 0;
        for (const Column& c : columns_)
            total += c.width;
        return columns_.empty() ? ViewWidth() : total;
    }
    int StateWidth() const { return Checkboxes() ? GetSystemMetrics(SM_CXSMICON) : 0; }
    bool HasFocus() const { return list_ && list_->hasFocus(); }
    RECT RowRect(int index) const
    {
        const int top = (index - Top()) * rowHeight_;
        return RECT{-Left(), top, -Left() + RowsWidth(), top + rowHeight_};
    }
    int RowAt(QPointF at) const
    {
        if (at.y() < 0)
            return -1;
        const int index = Top() + static_cast<int>(at.y()) / std::max(1, rowHeight_);
        return Valid(index) && at.x() + Left() < RowsWidth() ? index : -1;
    }

    void Measure();
    void Refresh()
    {
        if (list_)
            list_->viewport()->update();
    }
    void EnsureVisible(int index);
    void PaintRow(QPainter& painter, int index);
    void PaintOwnerDrawn(QPainter& painter);

    // The one road of every state change, with its notifications.
    bool SetState(int index, UINT state, UINT mask);
    void Select(int index);
    void ToggleCheck(int index);
    LRESULT NotifyChange(UINT code, int index, UINT newState, UINT oldState, UINT changed);
    void NotifyCode(UINT code, int index = -1, QPointF at = {});

    // The messages' handlers.
    LRESULT SetExtendedStyle(DWORD mask, DWORD value);
    LRESULT InsertColumn(int index, const LVCOLUMNW* column);
    BOOL SetColumnWidth(int index, int width);
    int ColumnWidth(int index) const;
    LRESULT GetItemText(int index, LVITEMW* item) const;
    BOOL SetItemText(int index, const LVITEMW* item);
    BOOL SetItemState(int index, const LVITEMW* item);
    UINT ItemState(int index, UINT mask) const;
    int NextItem(int after, UINT flags) const;
    int SelectedCount() const;
    int SetSelectionMark(int index);
    BOOL DeleteRow(int index);
    BOOL DeleteAll();
    LRESULT Insert(const LVITEMW* item);
    BOOL GetItem(LVITEMW* item) const;
    BOOL SetItem(const LVITEMW* item);
    BOOL ItemRect(int index, RECT* rect, int subItem, int part) const;
    void Sort(PFNLVCOMPARE compare, LPARAM sortParam);
    void ShiftMark(int removedOrInserted, int by);

    QPointer<ListWidget> list_;
    std::vector<Row> rows_;
    std::vector<Column> columns_;
    DWORD listStyle_ = 0;
    int mark_ = -1;
    int rowHeight_ = 1;
    bool measuredShown_ = false; // owner-drawn rows ask again once the owner is set up
    int pressedRow_ = -1;
    bool pressedCheck_ = false;
    bool pressing_ = false;
    bool pressedTwice_ = false; // the press is the second of a double tap
    QPointF pressedAt_;
    gdi::Surface surface_;
};

void ListView::Measure()
{
    const int s = Scale();
    const QFontMetrics metrics(list_ ? list_->font() : WindowFont());
    if (!OwnerDrawn()) {
        rowHeight_ = std::max(metrics.height(), Checkboxes() ? GetSystemMetrics(SM_CYSMICON) : 0) + 2 * s;
    } else {
        MEASUREITEMSTRUCT measure{};
        measure.CtlType = ODT_LISTVIEW;
        measure.CtlID = static_cast<UINT>(id);
        measure.itemHeight = static_cast<UINT>(metrics.height());
        Guarded("a list view measure", [&] {
            if (parent)
                SendMessageW(parent->Handle(), WM_MEASUREITEM, static_cast<WPARAM>(id),
                             reinterpret_cast<LPARAM>(&measure));
            return 0;
        });
        rowHeight_ = std::max(1, static_cast<int>(std::min<UINT>(measure.itemHeight, 0x7FFF)));
    }
    LayOutScrollBars();
    Refresh();
}

void ListView::LayOutScrollBars()
{
    if (!list_)
        return;
    QScrollBar* vertical = list_->verticalScrollBar();
    vertical->setRange(0, std::max(0, Count() - PerPage()));
    vertical->setPageStep(PerPage());
    vertical->setSingleStep(1);
    QScrollBar* horizontal = list_->horizontalScrollBar();
    horizontal->setRange(0, std::max(0, RowsWidth() - ViewWidth()));
    horizontal->setPageStep(std::max(1, ViewWidth()));
    horizontal->setSingleStep(std::max(1, rowHeight_));
}

void ListView::EnsureVisible(int index)
{
    if (!list_ || !Valid(index))
        return;
    QScrollBar* vertical = list_->verticalScrollBar();
    if (index < vertical->value())
        vertical->setValue(index);
    else if (index >= vertical->value() + PerPage())
        vertical->setValue(index - PerPage() + 1);
}

LRESULT ListView::NotifyChange(UINT code, int index, UINT newState, UINT oldState, UINT changed)
{
    NMLISTVIEW change{};
    change.hdr.code = code;
    change.iItem = index;
    change.uNewState = newState;
    change.uOldState = oldState;
    change.uChanged = changed;
    change.lParam = Valid(index) ? rows_[static_cast<std::size_t>(index)].param : 0;
    return Guarded("a list view notification", [&] { return NotifyParent(change.hdr); });
}

void ListView::NotifyCode(UINT code, int index, QPointF at)
{
    NMITEMACTIVATE note{};
    note.hdr.code = code;
    note.iItem = index;
    note.ptAction = POINT{static_cast<LONG>(at.x()), static_cast<LONG>(at.y())};
    note.lParam = Valid(index) ? rows_[static_cast<std::size_t>(index)].param : 0;
    Guarded("a list view notification", [&] { return NotifyParent(note.hdr); });
}

bool ListView::SetState(int index, UINT state, UINT mask)
{
    if (index == -1) {
        bool all = true;
        for (int i = 0; i < Count(); ++i)
            all = SetState(i, state, mask) && all;
        return all;
    }
    if (!Valid(index))
        return false;
    mask &= kStateBits;
    const UINT old = rows_[static_cast<std::size_t>(index)].state;
    const UINT wanted = (old & ~mask) | (state & mask);
    if (wanted == old)
        return true;
    // The parent may refuse the change, or destroy the list while it is asked.
    if (NotifyChange(LVN_ITEMCHANGING, index, wanted, old, LVIF_STATE) != 0 || !Alive())
        return false;
    // One row holds the focus, and with LVS_SINGLESEL one the selection: the others give it up
    // first, each with its own notifications.
    for (int other = 0; other < Count(); ++other) {
        if (other == index)
            continue;
        UINT drop = 0;
        const UINT theirs = rows_[static_cast<std::size_t>(other)].state;
        if ((wanted & ~old & LVIS_SELECTED) && (style & LVS_SINGLESEL) && (theirs & LVIS_SELECTED))
            drop |= LVIS_SELECTED;
        if ((wanted & ~old & LVIS_FOCUSED) && (theirs & LVIS_FOCUSED))
            drop |= LVIS_FOCUSED;
        if (drop)
            SetState(other, 0, drop);
    }
    // A handler may have changed the rows meanwhile.
    if (!Valid(index))
        return false;
    const UINT before = rows_[static_cast<std::size_t>(index)].state;
    const UINT now = (before & ~mask) | (state & mask);
    rows_[static_cast<std::size_t>(index)].state = now;
    Refresh();
    if (now != before)
        NotifyChange(LVN_ITEMCHANGED, index, now, before, LVIF_STATE);
    return true;
}

void ListView::Select(int index)
{
    if (!Valid(index))
        return;
    SetState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    mark_ = index;
    EnsureVisible(index);
}

void ListView::ToggleCheck(int index)
{
    if (!Valid(index) || !Checkboxes())
        return;
    const UINT image = StateImage(rows_[static_cast<std::size_t>(index)].state);
    SetState(index, image == 2 ? kUnchecked : kChecked, LVIS_STATEIMAGEMASK);
}

void ListView::Press(QPointF at, bool second)
{
    if (!enabled)
        return;
    pressedTwice_ = second;
    if (list_ && !list_->hasFocus())
        list_->setFocus(::Qt::MouseFocusReason);
    const int index = RowAt(at);
    pressing_ = true;
    pressedRow_ = index;
    pressedAt_ = at;
    pressedCheck_ = false;
    if (index < 0) {
        // A tap below the rows clears the selection; the focus stays where it was.
        for (int i = 0; i < Count(); ++i) {
            if (rows_[static_cast<std::size_t>(i)].state & LVIS_SELECTED)
                SetState(i, 0, LVIS_SELECTED);
        }
        return;
    }
    const int x = static_cast<int>(at.x()) + Left();
    if (Checkboxes() && x < StateWidth() && StateImage(rows_[static_cast<std::size_t>(index)].state) != 0) {
        pressedCheck_ = true;
        ToggleCheck(index);
        return;
    }
    Select(index);
}

void ListView::Release()
{
    if (!pressing_)
        return;
    pressing_ = false;
    const int index = Valid(pressedRow_) ? pressedRow_ : -1;
    if (pressedTwice_) {
        pressedTwice_ = false;
        NotifyCode(NM_DBLCLK, index, pressedAt_);
        return;
    }
    NotifyCode(NM_CLICK, index, pressedAt_);
    if (index >= 0 && !pressedCheck_ && (listStyle_ & LVS_EX_ONECLICKACTIVATE))
        NotifyCode(LVN_ITEMACTIVATE, index, pressedAt_);
}

void ListView::Key(QKeyEvent* event)
{
    int focused = -1;
    for (int i = 0; i < Count(); ++i) {
        if (rows_[static_cast<std::size_t>(i)].state & LVIS_FOCUSED)
            focused = i;
    }
    int to = -1;
    switch (event->key()) {
    case ::Qt::Key_Up:
        to = focused < 0 ? 0 : std::max(0, focused - 1);
        break;
    case ::Qt::Key_Down:
        to = focused < 0 ? 0 : std::min(Count() - 1, focused + 1);
        break;
    case ::Qt::Key_Home:
        to = 0;
        break;
    case ::Qt::Key_End:
        to = Count() - 1;
        break;
    case ::Qt::Key_PageUp:
        to = std::max(0, (focused < 0 ? 0 : focused) - (PerPage() - 1));
        break;
    case ::Qt::Key_PageDown:
        to = std::min(Count() - 1, (focused < 0 ? 0 : focused) + (PerPage() - 1));
        break;
    case ::Qt::Key_Space:
        event->accept();
        if (focused >= 0 && !event->isAutoRepeat())
            ToggleCheck(focused);
        return;
    case ::Qt::Key_Return:
    case ::Qt::Key_Enter:
        event->accept();
        NotifyCode(NM_RETURN, focused);
        if (focused >= 0)
            NotifyCode(LVN_ITEMACTIVATE, focused);
        return;
    default:
        event->ignore();
        return;
    }
    event->accept();
    if (Valid(to))
        Select(to);
}

void ListView::Paint(QPainter& painter)
{
    if (OwnerDrawn() && !measuredShown_) {
        measuredShown_ = true;
        Measure();
    }
    if (OwnerDrawn()) {
        PaintOwnerDrawn(painter);
        return;
    }
    // A row cut by the bottom edge stays inside the viewport, also when the screen is rendered.
    painter.setClipRect(QRect(0, 0, ViewWidth(), ViewHeight()));
    painter.fillRect(QRect(0, 0, ViewWidth(), ViewHeight()),
                     QColorOf(GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE)));
    painter.setFont(list_->font());
    const int last = std::min(Count(), Top() + PerPage() + 1);
    for (int i = Top(); i < last; ++i)
        PaintRow(painter, i);
}

void ListView::PaintRow(QPainter& painter, int index)
{
    const Row& row = rows_[static_cast<std::size_t>(index)];
    const RECT r = RowRect(index);
    const int s = Scale();
    const QFontMetrics metrics(painter.font());
    if (Checkboxes() && StateImage(row.state) != 0) {
        // The device's flat checkbox: a square of 13 units with a dark frame and the check.
        const int box = 13 * s;
        const int x = r.left + (StateWidth() - box) / 2;
        const int y = r.top + (rowHeight_ - box) / 2;
        painter.fillRect(QRect(x, y, box, box), QColor(0, 0, 0));
        painter.fillRect(QRect(x + s, y + s, box - 2 * s, box - 2 * s),
                         QColorOf(GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE)));
        if (StateImage(row.state) == 2) {
            static const char* const kCheck[] = {"......#", ".....##", "#...###", "##.###.",
                                                 "#####..", ".###...", "..#...."};
            const QColor mark = enabled ? QColor(0, 0, 0) : QColorOf(GetSysColor(COLOR_GRAYTEXT));
            for (int cy = 0; cy < 7; ++cy) {
                for (int cx = 0; cx < 7; ++cx) {
                    if (kCheck[cy][cx] == '#')
                        painter.fillRect(QRect(x + (3 + cx) * s, y + (3 + cy) * s, s, s), mark);
                }
            }
        }
    }
    const bool selected = (row.state & LVIS_SELECTED) && (HasFocus() || (style & LVS_SHOWSELALWAYS));
    const int labelLeft = r.left + StateWidth();
    const int firstWidth = columns_.empty() ? RowsWidth() : columns_[0].width;
    const QString label = ToQString(row.text);
    const int textPad = 2 * s;
    const int labelRight =
        (listStyle_ & LVS_EX_FULLROWSELECT)
            ? r.right
            : std::min(r.left + firstWidth, labelLeft + metrics.horizontalAdvance(label) + 2 * textPad);
    const QRect labelRect(labelLeft, r.top, std::max(0, labelRight - labelLeft), rowHeight_);
    QColor text = enabled ? QColorOf(GetSysColor(COLOR_WINDOWTEXT)) : QColorOf(GetSysColor(COLOR_GRAYTEXT));
    if (selected) {
        // Without the focus the device keeps the selection in the button face.
        const bool active = HasFocus() && enabled;
        painter.fillRect(labelRect, QColorOf(GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE)));
        if (active)
            text = QColorOf(GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    painter.setPen(text);
    const int firstTextWidth = std::max(0, r.left + firstWidth - labelLeft - 2 * textPad);
    painter.drawText(QRect(labelLeft + textPad, r.top, firstTextWidth, rowHeight_),
                     ::Qt::AlignVCenter | ::Qt::AlignLeft, metrics.elidedText(label, ::Qt::ElideRight, firstTextWidth));
    int columnLeft = r.left + firstWidth;
    for (std::size_t c = 1; c < columns_.size(); ++c) {
        const QString sub = c - 1 < row.subTexts.size() ? ToQString(row.subTexts[c - 1]) : QString();
        const int width = std::max(0, columns_[c].width - 2 * textPad);
        const int format = columns_[c].format & 3;
        const ::Qt::Alignment align = format == LVCFMT_RIGHT    ? ::Qt::AlignRight
                                      : format == LVCFMT_CENTER ? ::Qt::AlignHCenter
                                                                : ::Qt::AlignLeft;
        painter.drawText(QRect(columnLeft + textPad, r.top, width, rowHeight_), align | ::Qt::AlignVCenter,
                         metrics.elidedText(sub, ::Qt::ElideRight, width));
        columnLeft += columns_[c].width;
    }
    if ((row.state & LVIS_FOCUSED) && HasFocus()) {
        // The dotted focus frame, one pixel in two.
        painter.setPen(QColor(0, 0, 0));
        const QRect f = labelRect;
        for (int x = f.left(); x <= f.right(); ++x) {
            if ((x - f.left()) % 2 == 0) {
                painter.drawPoint(x, f.top());
                painter.drawPoint(x, f.bottom());
            }
        }
        for (int y = f.top(); y <= f.bottom(); ++y) {
            if ((y - f.top()) % 2 == 0) {
                painter.drawPoint(f.left(), y);
                painter.drawPoint(f.right(), y);
            }
        }
    }
}

void ListView::PaintOwnerDrawn(QPainter& painter)
{
    // The rows are drawn by the owner on the control's surface, which the widget then shows.
    if (surface_.width != ViewWidth() || surface_.height != ViewHeight())
        surface_ = gdi::Surface(ViewWidth(), ViewHeight());
    std::fill(surface_.pixels.begin(), surface_.pixels.end(),
              gdi::PixelFromColor(GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE)));
    HDC dc = gdi::MakeSurfaceDC(&surface_);
    const int last = std::min(Count(), Top() + PerPage() + 1);
    const bool focus = HasFocus();
    for (int i = Top(); i < last && parent; ++i) {
        const Row& row = rows_[static_cast<std::size_t>(i)];
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_LISTVIEW;
        draw.CtlID = static_cast<UINT>(id);
        draw.itemID = static_cast<UINT>(i);
        draw.itemAction = ODA_DRAWENTIRE;
        if ((row.state & LVIS_SELECTED) && (focus || (style & LVS_SHOWSELALWAYS)))
            draw.itemState |= ODS_SELECTED;
        if ((row.state & LVIS_FOCUSED) && focus)
            draw.itemState |= ODS_FOCUS;
        if (!enabled)
            draw.itemState |= ODS_DISABLED;
        draw.hwndItem = Handle();
        draw.hDC = dc;
        draw.rcItem = RowRect(i);
        draw.itemData = static_cast<ULONG_PTR>(row.param);
        Guarded("a list view owner draw", [&] {
            return SendMessageW(parent->Handle(), WM_DRAWITEM, static_cast<WPARAM>(id),
                                reinterpret_cast<LPARAM>(&draw));
        });
        if (!WindowOf(Handle()) || i >= Count())
            break;
    }
    DeleteDC(dc);
    if (surface_.width > 0 && surface_.height > 0) {
        const QImage image(reinterpret_cast<const uchar*>(surface_.pixels.data()), surface_.width, surface_.height,
                           surface_.width * 4, QImage::Format_RGB32);
        painter.drawImage(0, 0, image);
    }
}

void ListView::ShiftMark(int at, int by)
{
    if (mark_ < 0)
        return;
    if (by > 0 && mark_ >= at)
        mark_ += by;
    else if (by < 0 && mark_ == at)
        mark_ = -1;
    else if (by < 0 && mark_ > at)
        mark_ += by;
}

LRESULT ListView::Insert(const LVITEMW* item)
{
    if (!item || item->iItem < 0 || item->iSubItem != 0)
        return -1;
    Row row;
    if ((item->mask & LVIF_TEXT) && item->pszText && reinterpret_cast<INT_PTR>(item->pszText) != -1)
        row.text = item->pszText;
    if (item->mask & LVIF_PARAM)
        row.param = item->lParam;
    if (item->mask & LVIF_IMAGE)
        row.image = item->iImage;
    if (item->mask & LVIF_STATE)
        row.state = item->state & item->stateMask & kStateBits;
    // Rows of a list with checkboxes start unchecked.
    if (Checkboxes() && StateImage(row.state) == 0)
        row.state |= kUnchecked;
    const int at = std::min(item->iItem, Count());
    rows_.insert(rows_.begin() + at, std::move(row));
    ShiftMark(at, 1);
    LayOutScrollBars();
    Refresh();
    return at;
}

BOOL ListView::GetItem(LVITEMW* item) const
{
    if (!item || !Valid(item->iItem))
        return FALSE;
    const Row& row = rows_[static_cast<std::size_t>(item->iItem)];
    if (item->mask & LVIF_TEXT) {
        if (!item->pszText || item->cchTextMax <= 0)
            return FALSE;
        const std::u16string& text = item->iSubItem == 0 ? row.text
                                     : static_cast<std::size_t>(item->iSubItem - 1) < row.subTexts.size()
                                         ? row.subTexts[static_cast<std::size_t>(item->iSubItem - 1)]
                                         : std::u16string();
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::copy_n(text.data(), n, item->pszText);
        item->pszText[n] = 0;
    }
    if (item->mask & LVIF_PARAM)
        item->lParam = row.param;
    if (item->mask & LVIF_IMAGE)
        item->iImage = row.image;
    if (item->mask & LVIF_STATE)
        item->state = row.state & item->stateMask;
    return TRUE;
}

BOOL ListView::SetItem(const LVITEMW* item)
{
    if (!item || !Valid(item->iItem) || item->iSubItem < 0)
        return FALSE;
    Row& row = rows_[static_cast<std::size_t>(item->iItem)];
    if ((item->mask & LVIF_TEXT) && item->pszText) {
        std::u16string text = item->pszText;
        if (item->iSubItem == 0) {
            row.text = std::move(text);
        } else {
            if (row.subTexts.size() < static_cast<std::size_t>(item->iSubItem))
                row.subTexts.resize(static_cast<std::size_t>(item->iSubItem));
            row.subTexts[static_cast<std::size_t>(item->iSubItem - 1)] = std::move(text);
        }
    }
    if (item->iSubItem == 0 && (item->mask & LVIF_PARAM))
        row.param = item->lParam;
    if (item->iSubItem == 0 && (item->mask & LVIF_IMAGE))
        row.image = item->iImage;
    Refresh();
    if (item->iSubItem == 0 && (item->mask & LVIF_STATE))
        return SetState(item->iItem, item->state, item->stateMask) ? TRUE : FALSE;
    return TRUE;
}

BOOL ListView::ItemRect(int index, RECT* rect, int subItem, int part) const
{
    if (!rect || !Valid(index) || subItem < 0 || (subItem > 0 && subItem >= static_cast<int>(columns_.size())))
        return FALSE;
    RECT r = RowRect(index);
    if (subItem > 0) {
        int left = r.left;
        for (int c = 0; c < subItem; ++c)
            left += columns_[static_cast<std::size_t>(c)].width;
        r.left = left;
        r.right = left + columns_[static_cast<std::size_t>(subItem)].width;
    } else if (part == LVIR_ICON) {
        r.right = r.left + StateWidth();
    } else if (part == LVIR_LABEL) {
        r.left += StateWidth();
        r.right = r.left - StateWidth() + (columns_.empty() ? RowsWidth() : columns_[0].width);
    }
    *rect = r;
    return TRUE;
}

void ListView::Sort(PFNLVCOMPARE compare, LPARAM sortParam)
{
    if (!compare || rows_.size() < 2)
        return;
    // The mark follows its row.
    std::vector<std::size_t> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::vector<LPARAM> params;
    params.reserve(rows_.size());
    for (const Row& row : rows_)
        params.push_back(row.param);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return Guarded("a list view comparison", [&] { return compare(params[a], params[b], sortParam); }) < 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    int newMark = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (static_cast<int>(order[i]) == mark_)
            newMark = static_cast<int>(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    mark_ = newMark;
    Refresh();
}

// One handler per message of more than a line, each with the message's parameters.
LRESULT ListView::SetExtendedStyle(DWORD mask, DWORD value)
{
    const DWORD old = listStyle_;
    if (!mask)
        mask = 0xFFFFFFFFu;
    listStyle_ = (old & ~mask) | (value & mask);
    if (Checkboxes() && !(old & LVS_EX_CHECKBOXES)) {
        for (Row& row : rows_) {
            if (StateImage(row.state) == 0)
                row.state |= kUnchecked;
        }
    }
    if (!OwnerDrawn())
        Measure();
    Refresh();
    return old;
}

LRESULT ListView::InsertColumn(int index, const LVCOLUMNW* column)
{
    if (!column || index < 0)
        return -1;
    Column made;
    if (column->mask & LVCF_FMT)
        made.format = column->fmt;
    if (column->mask & LVCF_WIDTH)
        made.width = std::max(0, column->cx);
    if ((column->mask & LVCF_TEXT) && column->pszText)
        made.text = column->pszText;
    const int at = std::min(index, static_cast<int>(columns_.size()));
    columns_.insert(columns_.begin() + at, std::move(made));
    LayOutScrollBars();
    Refresh();
    return at;
}

BOOL ListView::SetColumnWidth(int index, int width)
{
    if (index < 0 || index >= static_cast<int>(columns_.size()))
        return FALSE;
    columns_[static_cast<std::size_t>(index)].width = std::max(0, width);
    LayOutScrollBars();
    Refresh();
    return TRUE;
}

int ListView::ColumnWidth(int index) const
{
    return index >= 0 && index < static_cast<int>(columns_.size()) ? columns_[static_cast<std::size_t>(index)].width
                                                                   : 0;
}

LRESULT ListView::GetItemText(int index, LVITEMW* item) const
{
    if (!item)
        return 0;
    item->iItem = index;
    item->mask = LVIF_TEXT;
    return GetItem(item) ? static_cast<LRESULT>(std::char_traits<char16_t>::length(item->pszText)) : 0;
}

BOOL ListView::SetItemText(int index, const LVITEMW* given)
{
    if (!given)
        return FALSE;
    LVITEMW item = *given;
    item.iItem = index;
    item.mask = LVIF_TEXT;
    return SetItem(&item);
}

BOOL ListView::SetItemState(int index, const LVITEMW* item)
{
    if (!item)
        return FALSE;
    return SetState(index, item->state, item->stateMask) ? TRUE : FALSE;
}

UINT ListView::ItemState(int index, UINT mask) const
{
    return Valid(index) ? rows_[static_cast<std::size_t>(index)].state & mask : 0;
}

int ListView::NextItem(int after, UINT flags) const
{
    flags &= LVNI_FOCUSED | LVNI_SELECTED;
    for (int i = after < 0 ? 0 : after + 1; i < Count(); ++i) {
        if ((rows_[static_cast<std::size_t>(i)].state & flags) == flags)
            return i;
    }
    return -1;
}

int ListView::SelectedCount() const
{
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; }));
}

int ListView::SetSelectionMark(int index)
{
    const int previous = mark_;
    mark_ = Valid(index) ? index : -1;
    return previous;
}

BOOL ListView::DeleteRow(int index)
{
    if (!Valid(index))
        return FALSE;
    rows_.erase(rows_.begin() + index);
    ShiftMark(index, -1);
    LayOutScrollBars();
    Refresh();
    return TRUE;
}

BOOL ListView::DeleteAll()
{
    NMLISTVIEW note{};
    note.hdr.code = LVN_DELETEALLITEMS;
    note.iItem = -1;
    Guarded("a list view notification", [&] { return NotifyParent(note.hdr); });
    rows_.clear();
    mark_ = -1;
    LayOutScrollBars();
    Refresh();
    return TRUE;
}

LRESULT ListView::Proc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    auto* rect = reinterpret_cast<RECT*>(lParam);
    switch (message) {
    case LVM_GETITEMCOUNT:
        return Count();
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        return SetExtendedStyle(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return listStyle_;
    case LVM_INSERTCOLUMNW:
        return InsertColumn(index, reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_SETCOLUMNWIDTH:
        return SetColumnWidth(index, static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))));
    case LVM_GETCOLUMNWIDTH:
        return ColumnWidth(index);
    case LVM_INSERTITEMW:
        return Insert(reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMW:
        return GetItem(reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMW:
        return SetItem(reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMTEXTW:
        return GetItemText(index, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMTEXTW:
        return SetItemText(index, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_SETITEMSTATE:
        return SetItemState(index, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMSTATE:
        return ItemState(index, static_cast<UINT>(lParam));
    case LVM_GETNEXTITEM:
        return NextItem(index, static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
        return SelectedCount();
    case LVM_SETSELECTIONMARK:
        return SetSelectionMark(static_cast<int>(lParam));
    case LVM_GETSELECTIONMARK:
        return mark_;
    case LVM_GETITEMRECT:
        return rect ? ItemRect(index, rect, 0, rect->left) : FALSE;
    case LVM_GETSUBITEMRECT:
        return rect ? ItemRect(index, rect, rect->top, rect->left) : FALSE;
    case LVM_DELETEITEM:
        return DeleteRow(index);
    case LVM_DELETEALLITEMS:
        return DeleteAll();
    case LVM_SORTITEMS:
        Sort(reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam));
        return TRUE;
    case LVM_ENSUREVISIBLE:
        EnsureVisible(index);
        return Valid(index) ? TRUE : FALSE;
    case LVM_GETTOPINDEX:
        return Top();
    case LVM_GETCOUNTPERPAGE:
        return PerPage();
    case WM_SETFONT:
        // The layer's fonts are the device face at the dialog's size; a font handle keeps it.
        if (list_)
            Measure();
        return 0;
    default:
        return DefaultProc(message, wParam, lParam);
    }
}

void ListWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!owner_) {
        painter.fillRect(viewport()->rect(), ::Qt::white);
        return;
    }
    Guarded("a list view paint", [&] {
        owner_->Paint(painter);
        return 0;
    });
}

void ListWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (owner_)
        owner_->LayOutScrollBars();
}

bool ListWidget::SecondTap(const QMouseEvent* event)
{
    // The desktop's usual double-click time; a timeless event (0) never pairs.
    constexpr ulong kDoubleTapMs = 400;
    const ulong time = event->timestamp();
    const QPointF at = event->position();
    const bool second = time != 0 && lastPressTime_ != 0 && time >= lastPressTime_ &&
                        time - lastPressTime_ <= kDoubleTapMs &&
                        (at - lastPressAt_).manhattanLength() <= QApplication::startDragDistance();
    // A third tap starts a new pair, as a third click does on the desktop.
    lastPressTime_ = second ? 0 : time;
    lastPressAt_ = at;
    return second;
}

void ListWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != ::Qt::LeftButton || !owner_)
        return;
    const bool second = SecondTap(event);
    Guarded("a list view tap", [&] {
        owner_->Press(event->position(), second);
        return 0;
    });
}

void ListWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != ::Qt::LeftButton || !owner_)
        return;
    Guarded("a list view tap", [&] {
        owner_->Release();
        return 0;
    });
}

void ListWidget::keyPressEvent(QKeyEvent* event)
{
    if (!owner_) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    Guarded("a list view key", [&] {
        owner_->Key(event);
        return 0;
    });
    if (!event->isAccepted())
        QAbstractScrollArea::keyPressEvent(event);
}

void ListWidget::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (owner_)
        Guarded("a list view focus", [&] {
            owner_->FocusChanged(true);
            return 0;
        });
}

void ListWidget::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (owner_)
        Guarded("a list view focus", [&] {
            owner_->FocusChanged(false);
            return 0;
        });
}

} // namespace

std::unique_ptr<Window> MakeListView(const CreateParams& params) { return std::make_unique<ListView>(params); }

} // namespace user
