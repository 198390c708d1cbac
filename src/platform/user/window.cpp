// Window objects, their handles, messages, texts, relations, state and geometry.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/crt/wide.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"

namespace user {
namespace {

// The window table: a handle is (generation << 32) | (slot + 1). A slot's generation grows
// each time its window is destroyed, so an old handle never matches the slot's next window.
struct Slot {
    Window* window = nullptr;
    std::uint32_t generation = 1;
};

// Entries are never removed, so an index stays good once given out. A vacant slot is queued just
// once per destroyed window, because Remove ignores a handle that no longer matches.
struct WindowTable {
    std::vector<Slot> entries;
    std::deque<std::uint32_t> vacant; // entries without a window, reused oldest first

    HWND Add(Window* window)
    {
        std::uint32_t index;
        if (!vacant.empty()) {
            index = vacant.front();
            vacant.pop_front();
        } else {
            index = static_cast<std::uint32_t>(entries.size());
            entries.push_back({});
        }
        entries[index].window = window;
        return Encode(index, entries[index].generation);
    }
    void Remove(HWND handle)
    {
        std::uint32_t index = 0;
        if (!Decode(handle, &index))
            return;
        entries[index].window = nullptr;
        ++entries[index].generation;
        vacant.push_back(index);
    }
    Window* Find(HWND handle) const
    {
        std::uint32_t index = 0;
        return Decode(handle, &index) ? entries[index].window : nullptr;
    }
    // Accepts a handle only when its slot exists, its generation is the present one and a window
    // is in it; index is written only on success. The size test has to come first, as it guards
    // the subscripts after it.
    bool Decode(HWND handle, std::uint32_t* index) const
    {
        const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
        const auto low = static_cast<std::uint32_t>(value & 0xFFFFFFFFu);
        const auto generation = static_cast<std::uint32_t>(value >> 32);
        if (low == 0 || low > entries.size() || entries[low - 1].generation != generation || !entries[low - 1].window)
            return false;
        *index = low - 1;
        return true;
    }
    // Index 2 at generation 3 gives 0x0000000300000003; once that window is destroyed, the slot's
    // next one gets 0x0000000400000003. Adding 1 to the index keeps the low half from being 0,
    // which Decode refuses.
    static HWND Encode(std::uint32_t index, std::uint32_t generation)
    {
        const std::uint64_t value = (static_cast<std::uint64_t>(generation) << 32) | (index + 1);
        return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
    }
};

WindowTable& Table()
{
    static auto* table = new WindowTable; // lives as long as the process
    return *table;
}

// Destroyed windows wait here for the outermost dispatch to end.
std::vector<Window*>& Retired()
{
    static auto* retired = new std::vector<Window*>;
    return *retired;
}

// Both callers hold a DispatchScope and have unlinked the window first, so its handle already
// finds nothing while code further up the call stack can still read the object.
void Retire(Window* window)
{
    Retired().push_back(window);
    dispatch::anyRetired = true;
}

// Not owned. Unlink clears it when this window goes, so the pointer does not outlive the object.
Window* captureWindow = nullptr;

// Posted messages travel as events to one receiver on the user-interface thread.
class PostedMessage : public QEvent {
public:
    static QEvent::Type Kind()
    {
        static const int kind = QEvent::registerEventType();
        return static_cast<QEvent::Type>(kind);
    }
    // Holds the raw values only: a pointer passed in wParam or lParam has to stay valid until the
    // event loop delivers the message.
    PostedMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) : QEvent(Kind()), window(w), message(m), wParam(wp), lParam(lp)
    {
    }
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class MessageQueue : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() != PostedMessage::Kind())
            return QObject::event(event);
        auto* posted = static_cast<PostedMessage*>(event);
        Guarded("a posted message", [&] {
            // A window destroyed since the message was posted never sees it.
            if (WindowOf(posted->window))
                SendMessageW(posted->window, posted->message, posted->wParam, posted->lParam);
            return 0;
        });
        return true;
    }
};

// Swallows every event of a widget whose window is gone, but for those of its own deletion.
class DeafFilter : public QObject {
protected:
    // Returning true stops an event before the widget sees it. DeferredDelete must pass or the
    // widget would never be freed, and the child and parent events belong to taking the widget
    // tree apart.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DeferredDelete:
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
        case QEvent::ParentChange:
            return false;
        default:
            return true;
        }
    }
};

DeafFilter& Deaf()
{
    static DeafFilter* filter = new DeafFilter; // lives as long as the process
    return *filter;
}

MessageQueue& Queue()
{
    static MessageQueue* queue = new MessageQueue; // lives as long as the process
    return *queue;
}

// The position of a window's client origin on the emulated screen.
QPoint ClientOrigin(Window* window)
{
    QWidget* client = window->Client();
    if (!client)
        return {};
    // Adds up positions from the client area to the nearest Qt window, that window's own position
    // included. A client at (2, 20) in a top-level widget at (10, 30) yields (12, 50).
    QPoint at(0, 0);
    for (QWidget* w = client; w; w = w->parentWidget()) {
        at += w->pos();
        if (w->isWindow())
            break;
    }
    return at;
}

} // namespace

Window* WindowOf(HWND handle) { return handle ? Table().Find(handle) : nullptr; }

void dispatch::FreeRetired()
{
    // Freeing sends nothing; a destructor that destroyed another window would add to the list.
    while (!Retired().empty()) {
        std::vector<Window*> batch;
        // Swapping leaves the list empty, so a window retired during the deletes goes to the next
        // round and does not disturb the loop.
        batch.swap(Retired());
        for (Window* window : batch)
            delete window;
    }
    anyRetired = false;
}

std::size_t LiveWindowCount()
{
    std::size_t count = 0;
    for (const Slot& slot : Table().entries)
        count += slot.window && slot.window->madeByLayer ? 1 : 0;
    return count;
}

void ResetWindowing()
{
    {
        // This scope keeps destroyed windows allocated until both passes are done, so a pointer
        // met in the loops stays readable.
        DispatchScope scope;
        // Top-level windows first: each takes its children and owned windows with it.
        // Indices, not iterators: a WM_DESTROY handler may make windows and grow the table.
        for (const bool topLevel : {true, false}) {
            for (std::size_t i = 0; i < Table().entries.size(); ++i) {
                Window* window = Table().entries[i].window;
                if (window && window->madeByLayer && !window->destroying && window->IsTopLevel() == topLevel)
                    DestroyWindowObject(window);
            }
        }
    }
    captureWindow = nullptr;
    if (QCoreApplication::instance()) {
        // Messages posted to the windows of the test that ends are dropped with them.
        QCoreApplication::removePostedEvents(&Queue(), PostedMessage::Kind());
        // deleteLater normally waits for the event loop; this deletes the widgets let go by Unlink
        // at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

Window::Window(const CreateParams& params)
    : className(params.className), style(params.style), exStyle(params.exStyle), id(params.id), parent(params.parent),
      text_(params.text)
{
    enabled = !(params.style & WS_DISABLED);
    // The handle is live from here on, before Create has run, so messages sent while the window is
    // being built already find it.
    handle_ = Table().Add(this);
    if (parent)
        parent->children.push_back(this);
}

Window::~Window() { Unlink(); }

// Cuts the window off from the handle table, the capture, its parent and its widgets without
// freeing it. The destructor calls it again after DestroyWindowObject has done so, and linked_
// makes that second call do nothing.
void Window::Unlink()
{
    if (!linked_)
        return;
    linked_ = false;
    Table().Remove(handle_);
    if (captureWindow == this)
        captureWindow = nullptr;
    // The parent pointer stays: code still running for this window may read it, and the
    // parent is freed no earlier than this window.
    if (parent) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Qt deletes the widgets later, after the event that led here has been handled. Until then
    // they take no event: hiding them moves the focus, and their handlers would reach this
    // window, which is gone.
    if (widget_) {
        // The filter goes in before hide, and on every descendant, since an event filter watches
        // only the object it is installed on.
        widget_->installEventFilter(&Deaf());
        for (QWidget* child : widget_->findChildren<QWidget*>())
            child->installEventFilter(&Deaf());
        widget_->hide();
        widget_->deleteLater();
        widget_ = nullptr;
        client_ = nullptr;
    }
}

bool Window::Create() { return true; }

// Tags both widgets with the handle, by which GetFocus finds the window again; unlike a pointer,
// it resolves to null once the window is gone. Only a child passes its disabled state to Qt, the
// same rule as in EnableWindow.
void Window::SetWidget(QWidget* widget, QWidget* client)
{
    widget_ = widget;
    client_ = client;
    if (widget) {
        widget->setProperty("garbwiseWindow", QVariant::fromValue(static_cast<void*>(handle_)));
        if (!enabled && parent)
            widget->setEnabled(false);
    }
    if (client)
        client->setProperty("garbwiseWindow", QVariant::fromValue(static_cast<void*>(handle_)));
}

void Window::SetText(std::u16string text)
{
    text_ = std::move(text);
    TextChanged();
}

QFont Window::WindowFont() const
{
    if (Client())
        return Client()->font();
    return DeviceFontPoints(8);
}

LRESULT Window::Proc(UINT message, WPARAM wParam, LPARAM lParam) { return DefaultProc(message, wParam, lParam); }

LRESULT Window::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        SetText(lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string());
        return TRUE;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(Text().size());
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        const auto size = static_cast<std::size_t>(wParam);
        if (!buffer || size == 0)
            return 0;
        const std::u16string current = Text();
        // wParam counts the terminating zero. With the text "hello" and a size of 4, n is min(5,
        // 3) = 3: the buffer gets "hel" and a zero, and 3 is returned.
        const std::size_t n = std::min(current.size(), size - 1);
        std::copy_n(current.data(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_ERASEBKGND: {
        const std::uint32_t pixel = gdi::PixelFromColor(background);
        std::fill(backing_.pixels.begin(), backing_.pixels.end(), pixel);
        return 1;
    }
    case WM_CONTEXTMENU:
        // A child hands the request to its parent, as the device's default procedure does.
        if (parent)
            return SendMessageW(parent->Handle(), message, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

// The low word carries the control's id and the high word the code, so id 5 with code 2 arrives as
// 0x00020005; lParam holds the control's handle.
void Window::NotifyCommand(WORD code)
{
    // A control destroyed by an earlier notification tells its parent nothing more.
    if (parent && Alive())
        SendMessageW(parent->Handle(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                     reinterpret_cast<LPARAM>(Handle()));
}

// Fills in the sender's fields and returns the parent's answer, or 0 without a parent or after
// destruction. The header belongs to the caller and travels by address, which works because the
// message is sent, not posted.
LRESULT Window::NotifyParent(NMHDR& header)
{
    header.hwndFrom = Handle();
    header.idFrom = static_cast<UINT_PTR>(id);
    if (!parent || !Alive())
        return 0;
    return SendMessageW(parent->Handle(), WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}

// Takes over the window and brings it to life: Create first, then WM_CREATE, and only then is a
// visible child shown. If Create fails, the window is unlinked and retired without a message; if
// WM_CREATE answers -1, it goes through DestroyWindowObject, WM_DESTROY included. Either way the
// caller gets null.
Window* CreateWindowObject(std::unique_ptr<Window> owned)
{
    Window* window = owned.release();
    window->madeByLayer = true;
    if (!window->Create()) {
        DispatchScope dispatch;
        window->Unlink();
        Retire(window);
        return nullptr;
    }
    if (SendMessageW(window->Handle(), WM_CREATE, 0, 0) == -1) {
        DestroyWindowObject(window);
        return nullptr;
    }
    if (window->Widget() && window->parent && (window->style & WS_VISIBLE))
        window->Widget()->show();
    return window;
}

// Tears a window down in a fixed order: WM_DESTROY while everything is still in place, then
// children, owned windows, the screen and last the handle. The destroying flag makes a repeated
// call, such as DestroyWindow from a WM_DESTROY handler, return at once.
void DestroyWindowObject(Window* window)
{
    if (!window || window->destroying)
        return;
    // Outside any other dispatch the window is freed when this one ends.
    DispatchScope dispatch;
    window->destroying = true;
    const HWND handle = window->Handle();
    SendMessageW(handle, WM_DESTROY, 0, 0);
    // Children go first, last made first; then the windows it owns (its soft-key bar). A
    // WM_DESTROY handler may have destroyed some of them already.
    const std::vector<Window*> children = window->children;
    // The loop runs over a copy because each child's Unlink erases it from window->children.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->Alive())
            DestroyWindowObject(*it);
    }
    // Collected first and destroyed afterwards: destroying sends messages, and a handler that
    // makes a window could grow the table under the loop.
    std::vector<Window*> owned;
    for (const Slot& slot : Table().entries) {
        if (slot.window && slot.window->owner == window && slot.window->IsTopLevel())
            owned.push_back(slot.window);
    }
    for (Window* w : owned)
        DestroyWindowObject(w);
    const bool topLevel = window->IsTopLevel();
    // Screen::Get would build the screen if there were none yet, so it is called only when a
    // QApplication exists.
    if (topLevel && qobject_cast<QApplication*>(QCoreApplication::instance()))
        Screen::Get().Remove(window);
    window->Unlink();
    // Windows owned by this one forget it.
    for (const Slot& slot : Table().entries) {
        // The raw pointer has to be cleared before this window is freed, or GetParent would follow
        // it later.
        if (slot.window && slot.window->owner == window)
            slot.window->owner = nullptr;
    }
    if (window->madeByLayer)
        Retire(window);
}

} // namespace user

using user::Window;
using user::WindowOf;

// Calls the window's Proc directly and returns its answer; a handle without a window answers 0.
// The scope keeps a window that destroys itself in its handler allocated until Proc has returned.
LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = WindowOf(handle);
    if (!window)
        return 0;
    user::DispatchScope dispatch;
    return window->Proc(message, wParam, lParam);
}

// TRUE means only that the message was queued: MessageQueue looks the handle up again and drops
// the message if the window has gone meanwhile. Qt takes ownership of the event.
BOOL PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!WindowOf(handle) || !QCoreApplication::instance())
        return FALSE;
    QCoreApplication::postEvent(&user::Queue(), new user::PostedMessage(handle, message, wParam, lParam));
    return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parentHandle, HMENU menuOrId, HINSTANCE /*instance*/, LPVOID param)
{
    if (!className || !user::EnsureApplication())
        return nullptr;
    Window* parent = WindowOf(parentHandle);
    if ((style & WS_CHILD) && !parent)
        return nullptr;
    user::ControlFactory factory = user::FindControlClass(className);
    if (!factory)
        return nullptr;
    user::CreateParams params;
    params.className = className;
    params.text = windowName ? std::u16string(windowName) : std::u16string();
    params.style = style;
    params.exStyle = exStyle;
    params.x = x;
    params.y = y;
    params.width = width;
    params.height = height;
    params.parent = parent;
    params.id = static_cast<int>(reinterpret_cast<UINT_PTR>(menuOrId));
    params.param = param;
    Window* window = user::CreateWindowObject(factory(params));
    return window ? window->Handle() : nullptr;
}

BOOL DestroyWindow(HWND handle)
{
    Window* window = WindowOf(handle);
    if (!window)
        return FALSE;
    user::DestroyWindowObject(window);
    return TRUE;
}

BOOL IsWindow(HWND handle) { return WindowOf(handle) ? TRUE : FALSE; }

// Searches direct children only, in the order they were made, so with equal ids the first one
// wins.
HWND GetDlgItem(HWND dialog, int id)
{
    Window* window = WindowOf(dialog);
    if (!window)
        return nullptr;
    for (Window* child : window->children) {
        if (child->id == id)
            return child->Handle();
    }
    return nullptr;
}

int GetDlgCtrlID(HWND handle)
{
    Window* window = WindowOf(handle);
    return window && window->parent ? window->id : 0;
}

// A child gives its parent; a window without one gives its owner, or null.
HWND GetParent(HWND handle)
{
    Window* window = WindowOf(handle);
    if (!window)
        return nullptr;
    if (window->parent)
        return window->parent->Handle();
    return window->owner ? window->owner->Handle() : nullptr;
}

BOOL SetWindowTextW(HWND handle, LPCWSTR text)
{
    if (!WindowOf(handle))
        return FALSE;
    return static_cast<BOOL>(SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
}

int GetWindowTextW(HWND handle, LPWSTR buffer, int size)
{
    if (!WindowOf(handle) || !buffer || size <= 0)
        return 0;
    return static_cast<int>(
        SendMessageW(handle, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND handle) { return static_cast<int>(SendMessageW(handle, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // Leaves an empty string behind, so a caller that ignores the result does not read stale
        // text.
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The longest results, -2147483648 with 11 characters and 4294967295 with 10, fit with their
    // terminating zero.
    WCHAR text[16];
    if (isSigned)
        swprintf(text, 16, u"%d", static_cast<int>(value));
    else
        swprintf(text, 16, u"%u", value);
    return SetDlgItemTextW(dialog, id, text);
}

// Reads the item's text as one decimal number with blanks allowed around it. Every failure also
// returns 0, so only translated tells a real 0 from a bad text; it is cleared first and set at the
// very end.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = FALSE;
    WCHAR text[64] = {0};
    if (!GetDlgItem(dialog, id))
        return 0;
    GetDlgItemTextW(dialog, id, text, 64);
    const WCHAR* at = text;
    while (*at == u' ' || *at == u'\t')
        ++at;
    bool negative = false;
    if (isSigned && *at == u'-') {
        negative = true;
        ++at;
    }
    if (*at < u'0' || *at > u'9')
        return 0;
    long long value = 0;
    for (; *at >= u'0' && *at <= u'9'; ++at) {
        value = value * 10 + (*at - u'0');
        // Testing after each digit keeps value small: it enters a turn at 4294967295 at most, and
        // ten times that fits in a long long.
        if (value > 0xFFFFFFFFLL)
            return 0;
    }
    while (*at == u' ' || *at == u'\t')
        ++at;
    if (*at)
        return 0;
    if (negative)
        value = -value;
    // The digit loop lets through up to 4294967295, too much for a signed result: 3000000000 is
    // refused here, and 2147483648 passes only with a minus sign.
    if (isSigned ? (value < INT_MIN || value > INT_MAX) : value > 0xFFFFFFFFLL)
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative number comes back as its 32-bit two's complement: -12 gives 4294967284, which a
    // cast to int turns back into -12.
    return static_cast<UINT>(static_cast<long long>(value) & 0xFFFFFFFFLL);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageW(item, 0x00F1 /* BM_SETCHECK */, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageW(item, 0x00F0 /* BM_GETCHECK */, 0, 0)) : 0;
}

LONG GetWindowLongW(HWND handle, int index)
{
    Window* window = WindowOf(handle);
    if (!window)
        return 0;
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(window->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(window->exStyle);
    case GWL_ID:
        return window->id;
    default: {
        auto it = window->longs.find(index);
        return it == window->longs.end() ? 0 : it->second;
    }
    }
}

// Only the stored value changes: a new style here neither shows, hides nor enables the widget,
// which is the work of ShowWindow and EnableWindow. A new id takes effect at once, since
// GetDlgItem compares it.
LONG SetWindowLongW(HWND handle, int index, LONG value)
{
    Window* window = WindowOf(handle);
    if (!window)
        return 0;
    const LONG previous = GetWindowLongW(handle, index);
    switch (index) {
    case GWL_STYLE:
        window->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        window->exStyle = static_cast<DWORD>(value);
        break;
    case GWL_ID:
        window->id = value;
        break;
    default:
        window->longs[index] = value;
        break;
    }
    return previous;
}

// Returns whether the window was disabled before: disabling an enabled one gives FALSE, enabling
// it again gives TRUE. When nothing changes, no message is sent. State and style bit are set
// before EnabledChanged and WM_ENABLE, so handlers see the new state.
BOOL EnableWindow(HWND handle, BOOL enable)
{
    Window* window = WindowOf(handle);
    if (!window)
        return FALSE;
    const BOOL wasDisabled = window->enabled ? FALSE : TRUE;
    const bool now = enable != FALSE;
    if (window->enabled == now)
        return wasDisabled;
    window->enabled = now;
    if (now)
        window->style &= ~WS_DISABLED;
    else
        window->style |= WS_DISABLED;
    // A top-level window under a modal one keeps its looks; the screen keeps input from it.
    if (window->parent && window->Widget())
        window->Widget()->setEnabled(now);
    window->EnabledChanged();
    SendMessageW(handle, WM_ENABLE, now ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND handle)
{
    Window* window = WindowOf(handle);
    return window && window->enabled ? TRUE : FALSE;
}

HWND SetFocus(HWND handle)
{
    HWND previous = GetFocus();
    Window* window = WindowOf(handle);
    if (window && window->Widget()) {
        QWidget* target = window->Widget()->focusProxy() ? window->Widget()->focusProxy() : window->Widget();
        target->setFocus(Qt::OtherFocusReason);
    }
    return previous;
}

HWND GetFocus()
{
    QWidget* focused = QApplication::focusWidget();
    // Windows embedded in the screen's scene keep their focus behind the view that shows it.
    if (auto* view = qobject_cast<QGraphicsView*>(focused); view && view->scene()) {
        auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(view->scene()->focusItem());
        focused = proxy && proxy->widget() ? proxy->widget()->focusWidget() : nullptr;
    }
    // The focus may sit on an inner widget, so the search climbs until a tagged widget resolves to
    // a live window. An untagged widget yields a null handle, which finds nothing.
    for (QWidget* w = focused; w; w = w->parentWidget()) {
        void* owner = w->property("garbwiseWindow").value<void*>();
        if (Window* window = WindowOf(static_cast<HWND>(owner)))
            return window->Handle();
    }
    return nullptr;
}

BOOL ShowWindow(HWND handle, int command)
{
    Window* window = WindowOf(handle);
    if (!window || !window->Widget())
        return FALSE;
    const BOOL wasVisible = window->Widget()->isVisible() ? TRUE : FALSE;
    // Any command other than SW_HIDE counts as showing.
    if (command == SW_HIDE) {
        window->style &= ~WS_VISIBLE;
        window->Widget()->hide();
    } else {
        window->style |= WS_VISIBLE;
        window->Widget()->show();
    }
    return wasVisible;
}

BOOL GetClientRect(HWND handle, RECT* rect)
{
    Window* window = WindowOf(handle);
    if (!window || !rect)
        return FALSE;
    QWidget* client = window->Client();
    *rect = RECT{0, 0, client ? client->width() : 0, client ? client->height() : 0};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect)
{
    Window* window = WindowOf(handle);
    if (!window || !rect)
        return FALSE;
    QWidget* outer = window->Widget();
    if (!outer) {
        *rect = RECT{0, 0, 0, 0};
        return TRUE;
    }
    QPoint at(0, 0);
    for (QWidget* w = outer; w; w = w->parentWidget()) {
        at += w->pos();
        if (w->isWindow())
            break;
    }
    *rect = RECT{at.x(), at.y(), at.x() + outer->width(), at.y() + outer->height()};
    return TRUE;
}

BOOL ClientToScreen(HWND handle, POINT* point)
{
    Window* window = WindowOf(handle);
    if (!window || !point)
        return FALSE;
    const QPoint origin = user::ClientOrigin(window);
    point->x += origin.x();
    point->y += origin.y();
    return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point)
{
    Window* window = WindowOf(handle);
    if (!window || !point)
        return FALSE;
    const QPoint origin = user::ClientOrigin(window);
    point->x -= origin.x();
    point->y -= origin.y();
    return TRUE;
}

// Goes from one client area to the other by way of the screen; a null or stale handle stands for
// the screen itself. From an origin of (10, 20) to one of (4, 5) the shift is (6, 15). It is added
// to each point and returned with x in the low word and y in the high word, even when points is
// null.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    QPoint shift(0, 0);
    if (Window* source = WindowOf(from))
        shift += user::ClientOrigin(source);
    if (Window* target = WindowOf(to))
        shift -= user::ClientOrigin(target);
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += shift.x();
        points[i].y += shift.y();
    }
    return MAKELPARAM(shift.x(), shift.y());
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint)
{
    Window* window = WindowOf(handle);
    if (!window || !window->Widget())
        return FALSE;
    // A top-level window sits in the scene, so its proxy has to move along with the widget; a
    // child is placed relative to its parent widget.
    if (window->IsTopLevel())
        user::Screen::Get().Place(window, x, y, width, height);
    else
        window->Widget()->setGeometry(x, y, std::max(0, width), std::max(0, height));
    if (repaint)
        InvalidateRect(handle, nullptr, TRUE);
    return TRUE;
}

HWND SetCapture(HWND handle)
{
    HWND previous = user::captureWindow ? user::captureWindow->Handle() : nullptr;
    // A null or stale handle finds no window and so ends the capture.
    user::captureWindow = WindowOf(handle);
    return previous;
}

BOOL ReleaseCapture()
{
    user::captureWindow = nullptr;
    return TRUE;
}

HWND GetCapture() { return user::captureWindow ? user::captureWindow->Handle() : nullptr; }

HWND GetForegroundWindow()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    Window* top = user::Screen::Get().Top();
    return top ? top->Handle() : nullptr;
}
