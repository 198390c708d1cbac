// Up-down controls ("msctls_updown32"): two arrows that step a position within a range, and
// with UDS_SETBUDDYINT show it as the buddy window's number. With UDS_AUTOBUDDY the buddy is the
// control made just before it; UDS_ALIGNRIGHT / UDS_ALIGNLEFT move the arrows onto that side of
// the buddy, which gives up their width. Each step asks the parent with UDN_DELTAPOS (a non-zero
// answer refuses it) and then reports the new position with WM_VSCROLL SB_THUMBPOSITION;
// releasing the arrow sends SB_ENDSCROLL.
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "platform/crt/wide.h"
#include "platform/user/common_controls.h"
#include "platform/user/controls/controls_impl.h"

namespace user {
namespace {

// A held arrow repeats after a pause; after a while it steps by five.
constexpr int kFirstRepeatMilliseconds = 500;
constexpr int kRepeatMilliseconds = 100;
constexpr int kFastAfterMilliseconds = 2000;
constexpr int kFastStep = 5;

class UpDown;

class UpDownWidget : public QWidget {
public:
    UpDownWidget(UpDown* owner, QWidget* parent);
    // The window goes before its widget, which Qt deletes later: from then on it takes nothing.
    void Detach()
    {
        owner_ = nullptr;
        repeat_.stop();
    }
    // -1 the lower (down) arrow, +1 the upper, 0 none.
    int pressed = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect Half(int which) const
    {
        const int top = height() / 2;
        return which > 0 ? QRect(0, 0, width(), top) : QRect(0, top, width(), height() - top);
    }

    UpDown* owner_;
    QTimer repeat_;
    QElapsedTimer held_;
};

// The Up and Down keys in the buddy step the up-down (UDS_ARROWKEYS).
class BuddyKeys : public QObject {
public:
    BuddyKeys(UpDown* owner, QWidget* buddy) : QObject(buddy), owner_(owner) { buddy->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UpDown* owner_;
};

class UpDown : public Control {
public:
    using Control::Control;

    ~UpDown() override
    {
        // The buddy outlives us when it is destroyed last; its key filter goes with us.
        if (keys_)
            delete keys_.data();
        if (auto* arrows = dynamic_cast<UpDownWidget*>(Widget()))
            arrows->Detach();
    }

    bool Create() override
    {
        if (!Control::Create())
            return false;
        if ((style & UDS_AUTOBUDDY) && parent && parent->children.size() >= 2)
            Attach(parent->children[parent->children.size() - 2]->Handle());
        return true;
    }

    LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case UDM_SETRANGE:
            upper_ = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
            lower_ = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)));
            return 0;
        case UDM_GETRANGE:
            return MAKELPARAM(upper_, lower_);
        case UDM_SETPOS: {
            const int previous = Current();
            position_ =
                std::clamp(static_cast<int>(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)))), Low(), High());
            ShowInBuddy();
            return previous;
        }
        case UDM_GETPOS: {
            bool valid = true;
            const int at = Current(&valid);
            return MAKELPARAM(at, valid ? 0 : 1);
        }
        case UDM_SETBUDDY: {
            HWND previous = buddy_;
            Attach(reinterpret_cast<HWND>(wParam));
            return reinterpret_cast<LRESULT>(previous);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(buddy_);
        case WM_CONTEXTMENU: {
            // Holding an arrow repeats it: no tap-and-hold.
            auto* arrows = dynamic_cast<UpDownWidget*>(Widget());
            if (arrows && arrows->pressed)
                return 0;
            return DefaultProc(message, wParam, lParam);
        }
        default:
            return DefaultProc(message, wParam, lParam);
        }
    }

    // One step of the upper (+1) or lower (-1) arrow, by increment.
    void Step(int direction, int increment)
    {
        Guarded("an up-down step", [&] {
            const int at = Current();
            int delta = direction * increment;
            if (lower_ > upper_)
                delta = -delta; // a reversed range counts down with the upper arrow
            NMUPDOWN change{};
            change.hdr.code = UDN_DELTAPOS;
            change.iPos = at;
            change.iDelta = delta;
            // The parent may also have destroyed the control while it was asked.
            if (NotifyParent(change.hdr) != 0 || !Alive())
                return 0;
            int to = at + change.iDelta;
            // Beyond an end the position stops there; with UDS_WRAP a step from the end itself
            // goes round to the other end.
            if (to > High())
                to = (style & UDS_WRAP) && at >= High() ? Low() : High();
            else if (to < Low())
                to = (style & UDS_WRAP) && at <= Low() ? High() : Low();
            position_ = to;
            ShowInBuddy();
            Scrolled(SB_THUMBPOSITION);
            return 0;
        });
    }

    void Released()
    {
        Guarded("an up-down release", [&] {
            Scrolled(SB_ENDSCROLL);
            return 0;
        });
    }

    void FocusBuddy()
    {
        Window* buddy = WindowOf(buddy_);
        if (buddy && buddy->enabled && buddy->Widget())
            buddy->Widget()->setFocus(Qt::MouseFocusReason);
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override
    {
        if (geometry_.width() <= 0)
            geometry_.setWidth(GetSystemMetrics(SM_CXVSCROLL));
        return new UpDownWidget(this, parent);
    }
    bool TakesFocus() const override { return false; }

private:
    int Low() const { return std::min(lower_, upper_); }
    int High() const { return std::max(lower_, upper_); }

    // The position: the buddy's number when it shows one, else the one kept.
    int Current(bool* valid = nullptr)
    {
        if ((style & UDS_SETBUDDYINT) && WindowOf(buddy_)) {
            bool translated = false;
            const int number = BuddyNumber(&translated);
            if (translated && number >= Low() && number <= High()) {
                position_ = number;
            } else if (translated) {
                position_ = std::clamp(number, Low(), High());
                if (valid)
                    *valid = false;
            } else if (valid) {
                *valid = false;
            }
        }
        return position_;
    }

    // The buddy's text as a signed number, blanks around it allowed.
    int BuddyNumber(bool* translated) const
    {
        WCHAR text[64] = {0};
        GetWindowTextW(buddy_, text, 64);
        const WCHAR* at = text;
        while (*at == u' ')
            ++at;
        const bool negative = *at == u'-';
        if (negative)
            ++at;
        long long value = 0;
        int digits = 0;
        for (; *at >= u'0' && *at <= u'9' && digits < 10; ++at, ++digits)
            value = value * 10 + (*at - u'0');
        while (*at == u' ')
            ++at;
        *translated = digits > 0 && *at == 0;
        return static_cast<int>(std::clamp<long long>(negative ? -value : value, -0x8000, 0x7FFF));
    }

    void ShowInBuddy()
    {
        if (!(style & UDS_SETBUDDYINT) || !WindowOf(buddy_))
            return;
        WCHAR text[16];
        swprintf(text, 16, u"%d", position_);
        SetWindowTextW(buddy_, text);
    }

    void Scrolled(WORD code)
    {
        if (parent && Alive())
            SendMessageW(parent->Handle(), WM_VSCROLL,
                         MAKEWPARAM(code, code == SB_THUMBPOSITION ? static_cast<WORD>(position_) : 0),
                         reinterpret_cast<LPARAM>(Handle()));
    }

    void Attach(HWND handle)
    {
        if (keys_)
            delete keys_.data();
        Window* buddy = WindowOf(handle);
        buddy_ = buddy ? handle : nullptr;
        if (!buddy || !buddy->Widget() || !Widget() || buddy->parent != parent)
            return;
        QWidget* field = buddy->Widget();
        const QRect around = field->geometry();
        const int width = Widget()->width();
        if (style & UDS_ALIGNRIGHT) {
            field->setGeometry(around.x(), around.y(), std::max(0, around.width() - width), around.height());
            Widget()->setGeometry(around.x() + field->width(), around.y(), width, around.height());
        } else if (style & UDS_ALIGNLEFT) {
            Widget()->setGeometry(around.x(), around.y(), width, around.height());
            field->setGeometry(around.x() + width, around.y(), std::max(0, around.width() - width), around.height());
        }
        if (style & UDS_ARROWKEYS)
            keys_ = new BuddyKeys(this, field);
    }

    HWND buddy_ = nullptr;
    QPointer<BuddyKeys> keys_;
    // The device's default range runs from 100 at the lower arrow to 0 at the upper one.
    int upper_ = 0;
    int lower_ = 100;
    int position_ = 0;
};

bool BuddyKeys::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down)
        return false;
    owner_->Step(key->key() == Qt::Key_Up ? 1 : -1, 1);
    return true;
}

UpDownWidget::UpDownWidget(UpDown* owner, QWidget* parent) : QWidget(parent), owner_(owner)
{
    QObject::connect(&repeat_, &QTimer::timeout, this, [this] {
        repeat_.setInterval(kRepeatMilliseconds);
        if (pressed && owner_)
            owner_->Step(pressed, held_.elapsed() >= kFastAfterMilliseconds ? kFastStep : 1);
    });
}

void UpDownWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int which : {1, -1}) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = Half(which);
        button.state |= pressed == which ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = Half(which).adjusted(2, 1, -2, -1);
        if (pressed == which)
            arrow.rect.translate(1, 1);
        style()->drawPrimitive(which > 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow,
                               &painter, this);
    }
}

void UpDownWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || pressed || !owner_)
        return;
    pressed = Half(1).contains(event->position().toPoint()) ? 1 : -1;
    update();
    owner_->FocusBuddy();
    held_.start();
    owner_->Step(pressed, 1);
    repeat_.setInterval(kFirstRepeatMilliseconds);
    repeat_.start();
}

void UpDownWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    pressed = 0;
    repeat_.stop();
    update();
    if (owner_)
        owner_->Released();
}

} // namespace

std::unique_ptr<Window> MakeUpDown(const CreateParams& params) { return std::make_unique<UpDown>(params); }

} // namespace user
