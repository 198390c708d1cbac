// Trackbars ("msctls_trackbar32"): a thumb on a channel between a minimum and a maximum. Every
// move by the user reaches the parent as WM_HSCROLL (WM_VSCROLL when vertical) with the
// device's scroll code, the position already set, and the trackbar as lParam: the arrow keys
// give TB_LINEUP / TB_LINEDOWN, clicks in the channel and the Page keys TB_PAGEUP /
// TB_PAGEDOWN, dragging TB_THUMBTRACK and at the release TB_THUMBPOSITION, Home and End
// TB_TOP / TB_BOTTOM; TB_ENDTRACK follows each of these when the key or the button is let go.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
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

class TrackWidget : public QWidget {
public:
    TrackWidget(Trackbar* owner, bool vertical, QWidget* parent);
    // The window goes before its widget, which Qt deletes later: from then on it takes nothing.
    void Detach() { owner_ = nullptr; }
    // The stylus is down on the thumb or the channel.
    bool Tracking() const { return dragging_ || paging_; }
    // In the control's own coordinates.
    QRect ThumbRect() const;
    QRect ChannelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int Scale() const { return std::max(1, GetSystemMetrics(SM_CXSMICON) / 16); }
    int Length() const { return vertical_ ? height() : width(); }
    int Across() const { return vertical_ ? width() : height(); }
    int ThumbLength() const { return std::min(Length(), 11 * Scale()); }
    // Where the thumb's leading edge lies for a position, and the position for an edge.
    int EdgeOf(int position) const;
    int ValueAtEdge(int edge) const;
    QRect Oriented(int along, int across, int alongSize, int acrossSize) const
    {
        return vertical_ ? QRect(across, along, acrossSize, alongSize) : QRect(along, across, alongSize, acrossSize);
    }
    int Along(QPointF at) const { return vertical_ ? qRound(at.y()) : qRound(at.x()); }
    void PageTowardPointer();

    Trackbar* owner_;
    bool vertical_;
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
    ~Trackbar() override
    {
        if (track_)
            track_->Detach();
    }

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
        case WM_CONTEXTMENU:
            // Holding the stylus on the thumb or the channel drags or pages: no tap-and-hold.
            if (track_ && track_->Tracking())
                return 0;
            return DefaultProc(message, wParam, lParam);
        case TBM_GETTHUMBRECT:
        case TBM_GETCHANNELRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect || !track_)
                return 0;
            const QRect r = message == TBM_GETTHUMBRECT ? track_->ThumbRect() : track_->ChannelRect();
            *rect = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
            return 0;
        }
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
    // Tick marks: none, both ends, or every TBM_SETTICFREQ positions with TBS_AUTOTICKS.
    bool Ticks() const { return !(style & TBS_NOTICKS); }
    int TickFrequency() const { return (style & TBS_AUTOTICKS) ? ticFrequency_ : std::max(1, maximum_ - minimum_); }

protected:
    QWidget* MakeWidget(QWidget* parent) override
    {
        track_ = new TrackWidget(this, (style & TBS_VERT) != 0, parent);
        return track_;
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
        if (track_)
            track_->update();
    }

    QPointer<TrackWidget> track_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    int lineSize_ = 1;
    int pageSize_ = 20;
    int ticFrequency_ = 1;
};

TrackWidget::TrackWidget(Trackbar* owner, bool vertical, QWidget* parent)
    : QWidget(parent), owner_(owner), vertical_(vertical)
{
    setFocusPolicy(Qt::StrongFocus);
    repeat_.setInterval(kFirstRepeatMilliseconds);
    QObject::connect(&repeat_, &QTimer::timeout, this, [this] {
        repeat_.setInterval(kRepeatMilliseconds);
        if (owner_)
            PageTowardPointer();
    });
}

int TrackWidget::EdgeOf(int position) const
{
    const int range = owner_->Maximum() - owner_->Minimum();
    const int travel = Length() - ThumbLength();
    if (range <= 0 || travel <= 0)
        return 0;
    return static_cast<int>(static_cast<long long>(position - owner_->Minimum()) * travel / range);
}

int TrackWidget::ValueAtEdge(int edge) const
{
    const int range = owner_->Maximum() - owner_->Minimum();
    const int travel = Length() - ThumbLength();
    if (range <= 0 || travel <= 0)
        return owner_->Minimum();
    const long long scaled = (static_cast<long long>(std::clamp(edge, 0, travel)) * range * 2 + travel) / (2 * travel);
    return owner_->Minimum() + static_cast<int>(scaled);
}

QRect TrackWidget::ThumbRect() const
{
    const int s = Scale();
    const int margin = 2 * s;
    const int ticks = owner_->Ticks() ? 4 * s : 0;
    const int across = std::max(4, Across() - 2 * margin - ticks);
    return Oriented(EdgeOf(owner_->Position()), margin, ThumbLength(), across);
}

QRect TrackWidget::ChannelRect() const
{
    const int s = Scale();
    const QRect thumb = ThumbRect();
    const int thickness = 4 * s;
    const int across =
        (vertical_ ? thumb.left() + thumb.width() / 2 : thumb.top() + thumb.height() / 2) - thickness / 2;
    return Oriented(ThumbLength() / 2, across, std::max(0, Length() - ThumbLength()), thickness);
}

void TrackWidget::paintEvent(QPaintEvent*)
{
    if (!owner_)
        return;
    QPainter p(this);
    const QColor white(255, 255, 255), light(223, 223, 223), face(192, 192, 192), shadow(128, 128, 128), dark(0, 0, 0);
    // Two one-pixel rings: a sunken channel, a raised thumb.
    auto ring = [&p](QRect r, QColor topLeft, QColor bottomRight) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    };
    const QRect channel = ChannelRect();
    if (channel.width() > 0 && channel.height() > 0) {
        p.fillRect(channel, white);
        ring(channel, shadow, white);
        ring(channel.adjusted(1, 1, -1, -1), dark, light);
    }
    const QRect thumb = ThumbRect();
    if (owner_->Ticks()) {
        const int s = Scale();
        const int from = vertical_ ? thumb.right() + 2 * s : thumb.bottom() + 2 * s;
        const int step = owner_->TickFrequency();
        for (long long at = owner_->Minimum(); at <= owner_->Maximum(); at += step) {
            const int centre = EdgeOf(static_cast<int>(at)) + ThumbLength() / 2;
            p.fillRect(Oriented(centre, from, 1, 3 * s), dark);
        }
    }
    if (isEnabled()) {
        p.fillRect(thumb, face);
    } else {
        // The device dithers the thumb of a disabled trackbar.
        for (int y = thumb.top(); y <= thumb.bottom(); ++y)
            for (int x = thumb.left(); x <= thumb.right(); ++x)
                p.fillRect(QRect(x, y, 1, 1), (x + y) % 2 ? white : face);
    }
    ring(thumb, white, dark);
    ring(thumb.adjusted(1, 1, -1, -1), light, shadow);
    if (hasFocus()) {
        // The dotted focus frame around the control, one pixel in two.
        const QRect f = rect();
        for (int x = f.left(); x <= f.right(); x += 2) {
            p.fillRect(QRect(x, f.top(), 1, 1), dark);
            p.fillRect(QRect(x, f.bottom(), 1, 1), dark);
        }
        for (int y = f.top(); y <= f.bottom(); y += 2) {
            p.fillRect(QRect(f.left(), y, 1, 1), dark);
            p.fillRect(QRect(f.right(), y, 1, 1), dark);
        }
    }
}

void TrackWidget::keyPressEvent(QKeyEvent* event)
{
    if (!owner_) {
        event->ignore();
        return;
    }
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
    if (!owner_) {
        event->ignore();
        return;
    }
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

void TrackWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragging_ || paging_ || !owner_) {
        event->ignore();
        return;
    }
    event->accept();
    setFocus(Qt::MouseFocusReason);
    const QRect thumb = ThumbRect();
    const int pixel = Along(event->position());
    const int edge = vertical_ ? thumb.y() : thumb.x();
    if (thumb.contains(event->position().toPoint())) {
        dragging_ = true;
        grabOffset_ = pixel - edge;
        update();
        return;
    }
    paging_ = true;
    pagePixel_ = pixel;
    pageUp_ = pixel < edge;
    PageTowardPointer();
    repeat_.setInterval(kFirstRepeatMilliseconds);
    repeat_.start();
}

void TrackWidget::PageTowardPointer()
{
    // Paging stops once the thumb has reached the pointer.
    const QRect thumb = ThumbRect();
    const int start = vertical_ ? thumb.y() : thumb.x();
    const int end = vertical_ ? thumb.bottom() : thumb.right();
    if (pageUp_ ? pagePixel_ >= start : pagePixel_ <= end) {
        repeat_.stop();
        return;
    }
    const int at = owner_->Position();
    owner_->Scroll(pageUp_ ? TB_PAGEUP : TB_PAGEDOWN, pageUp_ ? at - owner_->PageSize() : at + owner_->PageSize());
}

void TrackWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!owner_)
        return;
    if (paging_) {
        pagePixel_ = Along(event->position());
        return;
    }
    if (!dragging_)
        return;
    const int to = ValueAtEdge(Along(event->position()) - grabOffset_);
    if (to != owner_->Position())
        owner_->Scroll(TB_THUMBTRACK, to);
}

void TrackWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !owner_)
        return;
    if (dragging_) {
        dragging_ = false;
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
    if (notches == 0 || !owner_) {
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
