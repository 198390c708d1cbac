// Trackbars ("msctls_trackbar32"): a thumb on a channel between a minimum and a maximum. Every
// move by the user reaches the parent as WM_HSCROLL (WM_VSCROLL when vertical) with the
// device's scroll code, the position already set, and the trackbar as lParam: the arrow keys
// give TB_LINEUP / TB_LINEDOWN, clicks in the channel and the Page keys TB_PAGEUP /
// TB_PAGEDOWN, dragging TB_THUMBTRACK and at the release TB_THUMBPOSITION, Home and End
// TB_TOP / TB_BOTTOM; TB_ENDTRACK follows each of these when the key or the button is let go.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "platform/user/common_controls.h"
#include "platform/user/controls/controls_impl.h"

namespace user {
namespace {

// The device repeats a held click in the channel after a pause, then steadily.
constexpr int kFirstRepeatMilliseconds = 400;
constexpr int kRepeatMilliseconds = 100;

class Trackbar;

class TrackWidget : public QSlider {
public:
    TrackWidget(Trackbar* owner, Qt::Orientation orientation, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRect HandleRect() const;
    int ValueAtPixel(int pixel) const;
    int Along(QPointF at) const { return orientation() == Qt::Horizontal ? qRound(at.x()) : qRound(at.y()); }
    void PageTowardPointer();

    Trackbar* owner_;
    bool dragging_ = false;
    int grabOffset_ = 0;
    bool paging_ = false;
    int pagePixel_ = 0;
    bool pageUp_ = false;
    QTimer repeat_;
};

class Trackbar : public Control {
public:
    using Control::Control;

    LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case TBM_GETPOS:
            return position_;
        case TBM_GETRANGEMIN:
            return minimum_;
        case TBM_GETRANGEMAX:
            return maximum_;
        case TBM_SETPOS:
            position_ = Clamp(static_cast<int>(lParam));
            Show();
            return 0;
        case TBM_SETRANGE:
            SetRange(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                     static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam))));
            return 0;
        case TBM_SETRANGEMIN:
            SetRange(static_cast<int>(lParam), maximum_);
            return 0;
        case TBM_SETRANGEMAX:
            SetRange(minimum_, static_cast<int>(lParam));
            return 0;
        case TBM_SETTICFREQ:
            ticFrequency_ = std::max(1, static_cast<int>(wParam));
            Show();
            return 0;
        case TBM_SETPAGESIZE:
            return std::exchange(pageSize_, static_cast<int>(lParam));
        case TBM_GETPAGESIZE:
            return pageSize_;
        case TBM_SETLINESIZE:
            return std::exchange(lineSize_, static_cast<int>(lParam));
        case TBM_GETLINESIZE:
            return lineSize_;
        default:
            return DefaultProc(message, wParam, lParam);
        }
    }

    // A move by the user: the new position, then the notification.
    void Scroll(WORD code, int position)
    {
        position_ = Clamp(position);
        Show();
        Notify(code);
    }
    void Notify(WORD code)
    {
        Guarded("a trackbar notification", [&] {
            if (!parent)
                return LRESULT{0};
            const WORD high = code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? static_cast<WORD>(position_) : 0;
            return SendMessageW(parent->Handle(), (style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, high),
                                reinterpret_cast<LPARAM>(Handle()));
        });
    }
    int Position() const { return position_; }
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    int LineSize() const { return lineSize_; }
    int PageSize() const { return pageSize_; }

protected:
    QWidget* MakeWidget(QWidget* parent) override
    {
        auto* slider = new TrackWidget(this, (style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
        slider_ = slider;
        Show();
        return slider;
    }

private:
    int Clamp(int value) const { return std::clamp(value, minimum_, std::max(minimum_, maximum_)); }
    void SetRange(int low, int high)
    {
        minimum_ = low;
        maximum_ = std::max(low, high);
        position_ = Clamp(position_);
        Show();
    }
    void Show()
    {
        if (!slider_)
            return;
        const QSignalBlocker quiet(slider_);
        slider_->setRange(minimum_, maximum_);
        slider_->setValue(position_);
        if (style & TBS_NOTICKS) {
            slider_->setTickPosition(QSlider::NoTicks);
        } else {
            // Without automatic ticks the device marks the two ends only.
            slider_->setTickPosition(QSlider::TicksBelow);
            slider_->setTickInterval((style & TBS_AUTOTICKS) ? ticFrequency_ : std::max(1, maximum_ - minimum_));
        }
    }

    QSlider* slider_ = nullptr;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    int lineSize_ = 1;
    int pageSize_ = 20;
    int ticFrequency_ = 1;
};

TrackWidget::TrackWidget(Trackbar* owner, Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent), owner_(owner)
{
    repeat_.setInterval(kFirstRepeatMilliseconds);
    QObject::connect(&repeat_, &QTimer::timeout, this, [this] {
        repeat_.setInterval(kRepeatMilliseconds);
        PageTowardPointer();
    });
}

void TrackWidget::keyPressEvent(QKeyEvent* event)
{
    const int at = owner_->Position();
    WORD code = 0;
    int to = at;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        code = TB_LINEUP;
        to = at - owner_->LineSize();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        code = TB_LINEDOWN;
        to = at + owner_->LineSize();
        break;
    case Qt::Key_PageUp:
        code = TB_PAGEUP;
        to = at - owner_->PageSize();
        break;
    case Qt::Key_PageDown:
        code = TB_PAGEDOWN;
        to = at + owner_->PageSize();
        break;
    case Qt::Key_Home:
        code = TB_TOP;
        to = owner_->Minimum();
        break;
    case Qt::Key_End:
        code = TB_BOTTOM;
        to = owner_->Maximum();
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
    owner_->Scroll(code, to);
}

void TrackWidget::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        event->accept();
        if (!event->isAutoRepeat())
            owner_->Notify(TB_ENDTRACK);
        return;
    default:
        event->ignore();
    }
}

QRect TrackWidget::HandleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

int TrackWidget::ValueAtPixel(int pixel) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = HandleRect();
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? handle.width() : handle.height();
    const int first = horizontal ? groove.x() : groove.y();
    const int last = (horizontal ? groove.right() : groove.bottom()) - length + 1;
    return QStyle::sliderValueFromPosition(owner_->Minimum(), owner_->Maximum(), pixel - first, last - first,
                                           option.upsideDown);
}

void TrackWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragging_ || paging_) {
        event->ignore();
        return;
    }
    event->accept();
    setFocus(Qt::MouseFocusReason);
    const QRect handle = HandleRect();
    const int pixel = Along(event->position());
    if (handle.contains(event->position().toPoint())) {
        dragging_ = true;
        grabOffset_ = pixel - (orientation() == Qt::Horizontal ? handle.x() : handle.y());
        setSliderDown(true);
        return;
    }
    paging_ = true;
    pagePixel_ = pixel;
    pageUp_ = pixel < (orientation() == Qt::Horizontal ? handle.x() : handle.y());
    PageTowardPointer();
    repeat_.setInterval(kFirstRepeatMilliseconds);
    repeat_.start();
}

void TrackWidget::PageTowardPointer()
{
    // Paging stops once the thumb has reached the pointer.
    const QRect handle = HandleRect();
    const int start = orientation() == Qt::Horizontal ? handle.x() : handle.y();
    const int end = orientation() == Qt::Horizontal ? handle.right() : handle.bottom();
    if (pageUp_ ? pagePixel_ >= start : pagePixel_ <= end) {
        repeat_.stop();
        return;
    }
    const int at = owner_->Position();
    owner_->Scroll(pageUp_ ? TB_PAGEUP : TB_PAGEDOWN, pageUp_ ? at - owner_->PageSize() : at + owner_->PageSize());
}

void TrackWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (paging_) {
        pagePixel_ = Along(event->position());
        return;
    }
    if (!dragging_)
        return;
    const int to = ValueAtPixel(Along(event->position()) - grabOffset_);
    if (to != owner_->Position())
        owner_->Scroll(TB_THUMBTRACK, to);
}

void TrackWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (dragging_) {
        dragging_ = false;
        setSliderDown(false);
        owner_->Scroll(TB_THUMBPOSITION, owner_->Position());
        owner_->Notify(TB_ENDTRACK);
    } else if (paging_) {
        paging_ = false;
        repeat_.stop();
        owner_->Notify(TB_ENDTRACK);
    }
}

void TrackWidget::wheelEvent(QWheelEvent* event)
{
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) {
        event->ignore();
        return;
    }
    event->accept();
    // The wheel turned away from the user moves the thumb toward the maximum.
    const WORD code = notches > 0 ? TB_LINEDOWN : TB_LINEUP;
    owner_->Scroll(code, owner_->Position() + notches * owner_->LineSize());
    owner_->Notify(TB_ENDTRACK);
}

} // namespace

std::unique_ptr<Window> MakeTrackbar(const CreateParams& params) { return std::make_unique<Trackbar>(params); }

} // namespace user
