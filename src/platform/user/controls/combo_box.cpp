// Drop-down combo boxes ("COMBOBOX"): a list of texts with item data and one current entry.
// A choice of the user (from the dropped list, the arrow keys or the wheel) sends CBN_SELCHANGE;
// CB_SETCURSEL does not.
#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <functional>

#include "platform/crt/wide.h"
#include "platform/user/common_controls.h"
#include "platform/user/controls/controls_impl.h"

namespace user {
namespace {

class ComboWidget : public QComboBox {
public:
    ComboWidget(QWidget* parent, std::function<void(WORD)> notify) : QComboBox(parent), notify_(std::move(notify)) {}
    // The window goes before its widget, which Qt deletes later: from then on nothing is sent.
    void Detach() { notify_ = nullptr; }
    bool Attached() const { return static_cast<bool>(notify_); }
    void Notify(WORD code)
    {
        if (notify_)
            notify_(code);
    }

    void showPopup() override
    {
        Notify(CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        const bool wasShown = view() && view()->isVisible();
        QComboBox::hidePopup();
        // The list had the focus; on the screen's scene nothing hands it back to the box.
        if (wasShown && isEnabled() && isVisible())
            setFocus(Qt::PopupFocusReason);
        if (wasShown)
            Notify(CBN_CLOSEUP);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The device's field has the window colour; only the arrow keeps the button face.
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        QStyleOptionComboBox field = option;
        field.palette.setColor(QPalette::Button, option.palette.color(QPalette::Base));
        field.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField;
        painter.drawComplexControl(QStyle::CC_ComboBox, field);
        QStyleOptionComboBox arrow = option;
        arrow.subControls = QStyle::SC_ComboBoxArrow;
        arrow.state &= ~QStyle::State_HasFocus;
        painter.drawComplexControl(QStyle::CC_ComboBox, arrow);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QComboBox::focusInEvent(event);
        if (event->reason() != Qt::PopupFocusReason)
            Notify(CBN_SETFOCUS);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QComboBox::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason)
            Notify(CBN_KILLFOCUS);
    }

private:
    std::function<void(WORD)> notify_;
};

class ComboBox : public Control {
public:
    using Control::Control;
    ~ComboBox() override
    {
        if (auto* box = dynamic_cast<ComboWidget*>(Widget()))
            box->Detach();
    }

    std::u16string Text() const override
    {
        const QComboBox* box = Box();
        return box && box->currentIndex() >= 0 ? FromQString(box->currentText()) : std::u16string();
    }

    LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        QComboBox* box = Box();
        if (!box)
            return DefaultProc(message, wParam, lParam);
        const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
        switch (message) {
        case CB_ADDSTRING:
            return Insert(SortedPlace(TextOf(lParam)), TextOf(lParam));
        case CB_INSERTSTRING:
            return Insert(index < 0 ? box->count() : index, TextOf(lParam));
        case CB_DELETESTRING:
            if (!Valid(index))
                return CB_ERR;
            Quietly([&] { box->removeItem(index); });
            return box->count();
        case CB_RESETCONTENT:
            Quietly([&] { box->clear(); });
            return 0;
        case CB_GETCOUNT:
            return box->count();
        case CB_GETCURSEL:
            return box->currentIndex() >= 0 ? box->currentIndex() : CB_ERR;
        case CB_SETCURSEL:
            // An index out of range clears the selection and answers CB_ERR, as on the device.
            Quietly([&] { box->setCurrentIndex(Valid(index) ? index : -1); });
            return Valid(index) ? index : CB_ERR;
        case CB_GETLBTEXTLEN:
            return Valid(index) ? box->itemText(index).size() : CB_ERR;
        case CB_GETLBTEXT: {
            if (!Valid(index) || !lParam)
                return CB_ERR;
            const std::u16string text = FromQString(box->itemText(index));
            auto* out = reinterpret_cast<LPWSTR>(lParam);
            std::copy(text.begin(), text.end(), out);
            out[text.size()] = 0;
            return static_cast<LRESULT>(text.size());
        }
        case CB_SETITEMDATA:
            if (!Valid(index))
                return CB_ERR;
            box->setItemData(index, QVariant::fromValue<qlonglong>(lParam));
            return TRUE;
        case CB_GETITEMDATA:
            return Valid(index) ? static_cast<LRESULT>(box->itemData(index).toLongLong()) : CB_ERR;
        case CB_SHOWDROPDOWN:
            if (wParam)
                box->showPopup();
            else
                box->hidePopup();
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return box->view() && box->view()->isVisible() ? TRUE : FALSE;
        case WM_CONTEXTMENU:
            // The stylus held on the box has opened its list: that is no tap-and-hold.
            if (box->view() && box->view()->isVisible())
                return 0;
            return DefaultProc(message, wParam, lParam);
        default:
            return DefaultProc(message, wParam, lParam);
        }
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override
    {
        auto* box = new ComboWidget(parent, [this](WORD code) {
            Guarded("a combo box notification", [&] {
                NotifyCommand(code);
                return 0;
            });
        });
        box->setEditable(false);
        box->setInsertPolicy(QComboBox::NoInsert);
        // The template's height is that of the dropped list; the box itself is one line tall.
        const int closed = std::min(geometry_.height(), box->sizeHint().height());
        const int rowHeight = std::max(1, box->fontMetrics().height());
        box->setMaxVisibleItems(std::max(1, (geometry_.height() - closed) / rowHeight));
        geometry_.setHeight(closed);
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [this, box] {
            if (!box->Attached() || quiet_)
                return;
            Guarded("a combo box notification", [&] {
                NotifyCommand(CBN_SELCHANGE);
                return 0;
            });
        });
        return box;
    }

private:
    QComboBox* Box() const { return qobject_cast<QComboBox*>(Widget()); }
    bool Valid(int index) const { return Box() && index >= 0 && index < Box()->count(); }
    static QString TextOf(LPARAM lParam) { return lParam ? ToQString(reinterpret_cast<LPCWSTR>(lParam)) : QString(); }

    // Where CB_ADDSTRING puts a text: the end, or its place in case-blind order with CBS_SORT.
    int SortedPlace(const QString& text) const
    {
        QComboBox* box = Box();
        if (!(style & CBS_SORT))
            return box->count();
        const std::u16string wanted = FromQString(text);
        int at = 0;
        while (at < box->count() && _wcsicmp(FromQString(box->itemText(at)).c_str(), wanted.c_str()) <= 0)
            ++at;
        return at;
    }

    LRESULT Insert(int at, const QString& text)
    {
        QComboBox* box = Box();
        if (at > box->count())
            return CB_ERR;
        Quietly([&] {
            // The first entry of an empty box is not chosen by itself, as Qt would.
            const bool empty = box->count() == 0;
            box->insertItem(at, text);
            if (empty)
                box->setCurrentIndex(-1);
        });
        return at;
    }

    // Changes made by messages are not the user's: no CBN_SELCHANGE.
    template <typename F>
    void Quietly(F&& change)
    {
        const bool was = quiet_;
        quiet_ = true;
        change();
        quiet_ = was;
    }

    bool quiet_ = false;
};

} // namespace

std::unique_ptr<Window> MakeComboBox(const CreateParams& params) { return std::make_unique<ComboBox>(params); }

} // namespace user
