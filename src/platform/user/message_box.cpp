// Message boxes: a dialog made in code, centred over the screen, with the text wrapped to the
// box and a row of buttons; Enter chooses the default button (the first unless MB_DEFBUTTONn says
// otherwise).
#include "platform/user/message_box.h"

#include <QFontMetrics>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/window_impl.h"

namespace {

struct BoxButton {
    int id;
    const char16_t* text;
};

std::vector<BoxButton> ButtonsOf(UINT type)
{
    switch (type & 0x0F) {
    case MB_YESNO:
        return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    case MB_YESNOCANCEL:
        return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
    case MB_OKCANCEL:
        return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    default:
        return {{IDOK, u"OK"}};
    }
}

// The button that Enter takes: the first, or the one MB_DEFBUTTONn names when the box has it.
int DefaultButtonOf(UINT type)
{
    const std::vector<BoxButton> buttons = ButtonsOf(type);
    const size_t index = std::min<size_t>((type >> 8) & 0x0F, buttons.size() - 1);
    return buttons[index].id;
}

INT_PTR BoxProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongW(dialog, DWL_USER, static_cast<LONG>(lParam));
        // The default button starts with the focus, as Enter would take it.
        if (HWND button = GetDlgItem(dialog, DefaultButtonOf(static_cast<UINT>(lParam)))) {
            SetFocus(button);
            return FALSE;
        }
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    const UINT type = static_cast<UINT>(GetWindowLongW(dialog, DWL_USER));
    const UINT buttons = type & 0x0F;
    int id = LOWORD(wParam);
    // Enter and Escape arrive as OK and cancel: Enter takes the default button, Escape the
    // cancelling one where the box has one (a Yes/No box has none, so Escape does nothing).
    if (id == IDOK) {
        id = DefaultButtonOf(type);
    } else if (id == IDCANCEL) {
        if (buttons == MB_YESNO)
            return TRUE;
        if (buttons == MB_OK)
            id = IDOK;
    }
    if (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO)
        EndDialog(dialog, id);
    return TRUE;
}

std::function<void()> boxListener;

} // namespace

void user::SetMessageBoxListener(std::function<void()> listener) { boxListener = std::move(listener); }

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    if (!user::EnsureApplication())
        return 0;
    const int s = gdi::ScreenScale();
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int margin = 6 * s;
    const int clientWidth = screenWidth - 16 * s - 2;
    const QFont font = user::DeviceFontPoints(8);
    const QFontMetrics metrics(font);
    const QString shown =
        user::BreakablePaths(user::ToQString(text ? std::u16string_view(text) : std::u16string_view()));
    const QRect textRect = metrics.boundingRect(QRect(0, 0, clientWidth - 2 * margin, 10000),
                                                Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shown);
    const int buttonWidth = 48 * s;
    const int buttonHeight = 21 * s;
    const int textHeight = std::max(textRect.height(), metrics.height());
    const int clientHeight = margin + textHeight + margin + buttonHeight + margin;

    DialogTemplate box{};
    box.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    box.caption = caption ? caption : u"";
    box.fontFace = u"Tahoma";
    box.fontPoints = 8;
    user::Window* dialog = user::MakeDialog(box, user::WindowOf(owner), BoxProcedure);
    if (!dialog)
        return 0;
    user::SetDialogKeys(dialog, true);
    // The box's size follows its text, in pixels rather than dialog units.
    const RECT frame{0, 0, clientWidth + 2, clientHeight + 2 + GetSystemMetrics(SM_CYCAPTION)};
    const int x = (screenWidth - frame.right) / 2;
    const int y = std::max(GetSystemMetrics(SM_CYCAPTION), (GetSystemMetrics(SM_CYSCREEN) - frame.bottom) / 2);
    MoveWindow(dialog->Handle(), x, y, frame.right, frame.bottom, FALSE);

    HWND dialogHandle = dialog->Handle();
    CreateWindowExW(0, WC_STATICW, text ? text : u"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, margin, margin,
                    clientWidth - 2 * margin, textHeight, dialogHandle, nullptr, nullptr, nullptr);
    const std::vector<BoxButton> buttons = ButtonsOf(type);
    const int count = static_cast<int>(buttons.size());
    const int rowWidth = count * buttonWidth + (count - 1) * margin;
    int bx = (clientWidth - rowWidth) / 2;
    const int by = clientHeight - margin - buttonHeight;
    for (const BoxButton& b : buttons) {
        CreateWindowExW(0, WC_BUTTONW, b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, bx, by, buttonWidth,
                        buttonHeight, dialogHandle, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(b.id)), nullptr,
                        nullptr);
        bx += buttonWidth + margin;
    }
    if (boxListener)
        boxListener();
    return static_cast<int>(user::RunModal(dialog, static_cast<LPARAM>(type)));
}
