// Dialogs: the program's resources, dialogs made from templates, the modal loop, the dialog's
// default keys and the frame of a dialog that is not full screen.
#include "platform/user/dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <algorithm>
#include <map>

#include "platform/crt/wide.h"
#include "platform/gdi/font.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"

namespace user {
namespace {

std::map<HINSTANCE, std::vector<ResourceEntry>>& Resources()
{
    static std::map<HINSTANCE, std::vector<ResourceEntry>> resources;
    return resources;
}

bool IsIntResource(LPCWSTR name) { return reinterpret_cast<ULONG_PTR>(name) < 0x10000; }

bool SameResourceName(LPCWSTR a, LPCWSTR b)
{
    if (IsIntResource(a) || IsIntResource(b))
        return a == b;
    return _wcsicmp(a, b) == 0;
}

class DialogWindow;

// The outer widget of a dialog: a caption strip and a border while it is not full screen, and
// the client area inside.
class DialogFrame : public QWidget {
public:
    explicit DialogFrame(DialogWindow* dialog) : dialog_(dialog) { setAttribute(Qt::WA_OpaquePaintEvent); }

    int CaptionHeight() const { return caption_ ? GetSystemMetrics(SM_CYCAPTION) : 0; }
    int Border() const { return border_ ? 1 : 0; }
    void SetChrome(bool caption, bool border)
    {
        caption_ = caption;
        border_ = border;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DialogWindow* dialog_;
    bool caption_ = false;
    bool border_ = false;
};

class DialogWindow : public Window {
public:
    DialogWindow(const CreateParams& params, DLGPROC procedure) : Window(params), procedure_(procedure) {}

    bool Create() override
    {
        frame_ = new DialogFrame(this);
        auto* client = new PaintedWidget(this, frame_);
        SetWidget(frame_, client);
        frame_->SetChrome((style & WS_CAPTION) == WS_CAPTION, true);
        WatchContextGestures(this, client);
        return true;
    }

    LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const INT_PTR handled = procedure_ ? procedure_(Handle(), message, wParam, lParam) : 0;
        // A dialog destroyed while its modal loop runs ends the loop.
        if (message == WM_DESTROY && loop)
            loop->quit();
        if (!Alive())
            return handled;
        if (handled) {
            // The result of a handled notification or command is DWL_MSGRESULT, 0 unless the
            // procedure set it: a TRUE from the procedure only says it took the message.
            if (message == WM_NOTIFY || message == WM_COMMAND)
                return longs.count(DWL_MSGRESULT) ? longs[DWL_MSGRESULT] : 0;
            return handled;
        }
        switch (message) {
        case WM_CLOSE:
            // The dialog manager turns a close request into the cancel command.
            return SendMessageW(Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        default:
            return DefaultProc(message, wParam, lParam);
        }
    }

    void TextChanged() override
    {
        if (frame_)
            frame_->update();
        Screen::Get().ShellChanged();
    }

    // Client geometry inside the frame.
    void LayOut()
    {
        if (!frame_ || !Client())
            return;
        const int b = frame_->Border();
        const int c = frame_->CaptionHeight();
        Client()->setGeometry(b, b + c, std::max(0, frame_->width() - 2 * b),
                              std::max(0, frame_->height() - 2 * b - c));
    }
    QSize FrameSizeFor(int clientWidth, int clientHeight) const
    {
        const int b = frame_ ? frame_->Border() : 0;
        const int c = frame_ ? frame_->CaptionHeight() : 0;
        return QSize(clientWidth + 2 * b, clientHeight + 2 * b + c);
    }

    DialogFrame* frame_ = nullptr;
    DLGPROC procedure_;
    QEventLoop* loop = nullptr;
    bool ended = false;
    // Where EndDialog's result goes: the modal loop's own, which outlives the dialog.
    INT_PTR* result = nullptr;
    bool fullScreen = false;
    bool dialogKeys = false;
};

void DialogFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 255));
    if (caption_) {
        const int c = CaptionHeight();
        p.fillRect(QRect(0, 0, width(), c + Border()), QColor(0, 48, 140));
        p.setPen(Qt::white);
        p.setFont(DeviceFontPoints(9, true));
        const int s = gdi::ScreenScale();
        p.drawText(QRect(4 * s, 0, width() - 8 * s, c), Qt::AlignVCenter | Qt::AlignLeft, ToQString(dialog_->Text()));
    }
    if (border_) {
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void DialogFrame::resizeEvent(QResizeEvent*) { dialog_->LayOut(); }

void DialogFrame::keyPressEvent(QKeyEvent* event)
{
    // A dialog run over another one takes Enter as OK and Escape as cancel. The main window,
    // whose cancel ends the editor, takes neither.
    const bool enterOrEscape =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape;
    // Other keys reach the dialog's procedure when the dialog itself has the focus (none of its
    // controls), as on a desktop keyboard; a key a control left over is not the dialog's.
    if (!enterOrEscape && ReceivesOwnKey(this) && SendKeyDown(dialog_, event)) {
        event->accept();
        return;
    }
    if (!(dialog_->owner || dialog_->dialogKeys) || !dialog_->enabled) {
        event->ignore();
        return;
    }
    int command = 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        command = IDOK;
    else if (event->key() == Qt::Key_Escape)
        command = IDCANCEL;
    if (!command) {
        event->ignore();
        return;
    }
    event->accept();
    const HWND handle = dialog_->Handle();
    Guarded("a dialog key",
            [&] { return SendMessageW(handle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0); });
}

DialogWindow* DialogOf(HWND handle)
{
    Window* window = WindowOf(handle);
    return window && window->className == u"Dialog" ? static_cast<DialogWindow*>(window) : nullptr;
}

// The first control that takes the focus with Tab.
Window* FirstTabStop(Window* dialog)
{
    for (Window* child : dialog->children) {
        if ((child->style & WS_TABSTOP) && child->enabled)
            return child;
    }
    return nullptr;
}

void CenterOnScreen(DialogWindow* dialog, QSize size)
{
    Screen& screen = Screen::Get();
    const int x = (screen.Width() - size.width()) / 2;
    const int y = std::max(screen.CaptionHeight(), (screen.Height() - size.height()) / 2);
    screen.Place(dialog, x, y, size.width(), size.height());
}

} // namespace

void RegisterResources(HINSTANCE instance, const ResourceEntry* entries, std::size_t count)
{
    auto& table = Resources()[instance];
    if (entries)
        table.insert(table.end(), entries, entries + count);
}

bool MakeFullScreen(Window* window, bool withMenuBar)
{
    auto* dialog = DialogOf(window ? window->Handle() : nullptr);
    if (!dialog)
        return false;
    Screen& screen = Screen::Get();
    dialog->fullScreen = true;
    dialog->frame_->SetChrome(false, false);
    const int top = screen.CaptionHeight();
    const int bottom = screen.Height() - (withMenuBar ? screen.MenuBarHeight() : 0);
    screen.Place(dialog, 0, top, screen.Width(), bottom - top);
    dialog->LayOut();
    return true;
}

void SetDialogKeys(Window* window, bool take)
{
    if (auto* dialog = DialogOf(window ? window->Handle() : nullptr))
        dialog->dialogKeys = take;
}

bool IsFullScreen(Window* window)
{
    auto* dialog = DialogOf(window ? window->Handle() : nullptr);
    return dialog && dialog->fullScreen;
}

// Builds a dialog and its controls from a template, before it is shown.
Window* MakeDialog(const DialogTemplate& t, Window* owner, DLGPROC procedure)
{
    CreateParams params;
    params.className = u"Dialog";
    params.text = t.caption ? std::u16string(t.caption) : std::u16string();
    params.style = t.style;
    auto* made = CreateWindowObject(std::make_unique<DialogWindow>(params, procedure));
    auto* dialog = static_cast<DialogWindow*>(made);
    if (!dialog)
        return nullptr;
    dialog->owner = owner;
    dialog->Widget()->setFont(DeviceFontPoints(t.fontPoints > 0 ? t.fontPoints : 8));
    const QSize size = dialog->FrameSizeFor(DialogUnitsToPixelsX(t.cx), DialogUnitsToPixelsY(t.cy));
    dialog->Widget()->resize(size);
    CenterOnScreen(dialog, size);
    dialog->LayOut();
    for (std::size_t i = 0; i < t.controlCount; ++i) {
        const ControlTemplate& c = t.controls[i];
        ControlFactory factory = FindControlClass(c.className ? c.className : u"");
        CreateParams child;
        child.className = c.className ? c.className : u"";
        child.text = c.text ? std::u16string(c.text) : std::u16string();
        child.id = c.id;
        child.style = c.style | WS_CHILD | WS_VISIBLE;
        child.exStyle = c.exStyle;
        child.x = DialogUnitsToPixelsX(c.x);
        child.y = DialogUnitsToPixelsY(c.y);
        child.width = DialogUnitsToPixelsX(c.cx);
        child.height = DialogUnitsToPixelsY(c.cy);
        child.parent = dialog;
        if (!factory || !CreateWindowObject(factory(child))) {
            DestroyWindowObject(dialog);
            return nullptr;
        }
    }
    return dialog;
}

// Runs a dialog that has been made: WM_INITDIALOG, the screen, the loop until EndDialog.
INT_PTR RunModal(Window* made, LPARAM param)
{
    auto* dialog = static_cast<DialogWindow*>(made);
    const HWND handle = dialog->Handle();
    // The owner is held by its handle: it may be destroyed while the dialog runs.
    const HWND owner = dialog->owner ? dialog->owner->Handle() : nullptr;
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner)
        EnableWindow(owner, FALSE);

    // A dialog destroyed without EndDialog answers 0.
    INT_PTR result = 0;
    dialog->result = &result;
    Window* first = FirstTabStop(dialog);
    const LRESULT focusDefault =
        SendMessageW(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(first ? first->Handle() : nullptr), param);
    if (!DialogOf(handle) && result == 0)
        result = -1;
    // A control that WM_INITDIALOG focused before the dialog was shown: Qt keeps it as the
    // dialog's focus child until the dialog can take the focus.
    const QPointer<QWidget> chosen = DialogOf(handle) ? dialog->Widget()->focusWidget() : nullptr;
    if (DialogOf(handle)) {
        if (!dialog->ended) {
            Screen::Get().Add(dialog);
            dialog->Invalidate(true);
            // WM_INITDIALOG answering FALSE keeps the focus where its handler put it.
            QWidget* focused = QApplication::focusWidget();
            const bool focusInside = focused && dialog->Widget()->isAncestorOf(focused);
            if (focusDefault && (first = FirstTabStop(dialog)))
                SetFocus(first->Handle());
            else if (!focusInside && chosen && dialog->Widget()->isAncestorOf(chosen))
                chosen->setFocus(Qt::OtherFocusReason);
            else if (!focusInside)
                dialog->Widget()->setFocus();
            QEventLoop loop;
            dialog->loop = &loop;
            // The dialog may be destroyed by any event of the loop and freed right after it:
            // each pass looks it up again by its handle.
            while (DialogOf(handle) && !DialogOf(handle)->ended)
                loop.exec();
            if (auto* still = DialogOf(handle))
                still->loop = nullptr;
        }
        if (auto* still = DialogOf(handle)) {
            still->result = nullptr;
            DestroyWindowObject(still);
        }
    }
    if (disableOwner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    // The style's cached pictures are keyed by each widget's palette, which an embedded dialog
    // has afresh: those of a closed dialog are never drawn again.
    QPixmapCache::clear();
    return result;
}

} // namespace user

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    auto& all = user::Resources();
    auto it = all.find(module);
    if (it == all.end())
        return nullptr;
    for (const ResourceEntry& entry : it->second) {
        if (user::SameResourceName(entry.type, type) && user::SameResourceName(entry.name, name))
            return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(&entry));
    }
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    return resource ? const_cast<void*>(reinterpret_cast<const ResourceEntry*>(resource)->data) : nullptr;
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource ? reinterpret_cast<const ResourceEntry*>(resource)->size : 0;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param)
{
    if (!dialogTemplate || !user::EnsureApplication())
        return -1;
    user::Window* dialog = user::MakeDialog(*dialogTemplate, user::WindowOf(owner), procedure);
    if (!dialog)
        return -1;
    return user::RunModal(dialog, param);
}

BOOL EndDialog(HWND handle, INT_PTR result)
{
    auto* dialog = user::DialogOf(handle);
    if (!dialog)
        return FALSE;
    dialog->ended = true;
    if (dialog->result)
        *dialog->result = result;
    if (dialog->loop)
        dialog->loop->quit();
    return TRUE;
}
