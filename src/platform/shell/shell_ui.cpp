// Full-screen dialogs, soft-key menu bars and the input panel on the emulated screen.
#include "platform/shell/shell_ui.h"

#include "platform/user/dialog.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"

namespace {

// The soft-key bar's window: it holds no widget (the screen draws the bar) and takes the
// button messages of the menu bar.
user::CreateParams MenuBarParams()
{
    user::CreateParams params;
    params.className = u"menu_worker";
    return params;
}

class MenuBarWindow : public user::Window {
public:
    MenuBarWindow(user::Window* dialog) : Window(MenuBarParams()), dialog_(dialog->Handle()) {}

    LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != TB_SETBUTTONINFOW && message != TB_GETBUTTONINFOW)
            return DefaultProc(message, wParam, lParam);
        user::Window* dialog = user::WindowOf(dialog_);
        auto* info = reinterpret_cast<TBBUTTONINFOW*>(lParam);
        if (!dialog || !info)
            return message == TB_SETBUTTONINFOW ? FALSE : -1;
        auto& keys = user::Screen::Get().StateOf(dialog).softKeys;
        int index = -1;
        if (info->dwMask & TBIF_BYINDEX) {
            index = static_cast<int>(wParam) < static_cast<int>(keys.size()) ? static_cast<int>(wParam) : -1;
        } else {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i].command == static_cast<int>(wParam))
                    index = static_cast<int>(i);
            }
        }
        if (index < 0)
            return message == TB_SETBUTTONINFOW ? FALSE : -1;
        user::SoftKey& key = keys[static_cast<std::size_t>(index)];
        if (message == TB_GETBUTTONINFOW) {
            if (info->dwMask & TBIF_COMMAND)
                info->idCommand = key.command;
            if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
                const std::size_t n =
                    std::min<std::size_t>(key.text.size(), static_cast<std::size_t>(info->cchText - 1));
                std::copy_n(key.text.data(), n, info->pszText);
                info->pszText[n] = 0;
            }
            return index;
        }
        if (info->dwMask & TBIF_TEXT)
            key.text = info->pszText ? std::u16string(info->pszText) : std::u16string();
        if (info->dwMask & TBIF_COMMAND)
            key.command = info->idCommand;
        user::Screen::Get().ShellChanged();
        return TRUE;
    }

private:
    HWND dialog_;
};

} // namespace

BOOL SHInitDialog(SHINITDLGINFO* info)
{
    if (!info)
        return FALSE;
    user::Window* dialog = user::WindowOf(info->hDlg);
    if (!dialog || !dialog->IsTopLevel())
        return FALSE;
    if (!(info->dwMask & SHIDIM_FLAGS))
        return TRUE;
    user::ShellState& state = user::Screen::Get().StateOf(dialog);
    if (info->dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
        if (!user::MakeFullScreen(dialog, state.hasMenuBar))
            return FALSE;
        state.fullScreen = true;
    }
    state.doneButton = (info->dwFlags & SHIDIF_DONEBUTTON) != 0;
    user::Screen::Get().ShellChanged();
    return TRUE;
}

BOOL SHCreateMenuBar(SHMENUBARINFO* info)
{
    if (!info)
        return FALSE;
    info->hwndMB = nullptr;
    user::Window* dialog = user::WindowOf(info->hwndParent);
    if (!dialog || !dialog->IsTopLevel())
        return FALSE;
    user::ShellState& state = user::Screen::Get().StateOf(dialog);
    state.softKeys.clear();
    if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
        HRSRC found = FindResourceW(info->hInstRes, MAKEINTRESOURCEW(info->nToolBarId), RT_MENU);
        const auto* bar = static_cast<const MenuBarTemplate*>(LockResource(LoadResource(info->hInstRes, found)));
        if (!bar)
            return FALSE;
        for (std::size_t i = 0; i < bar->buttonCount; ++i)
            state.softKeys.push_back({bar->buttons[i].command, bar->buttons[i].text ? bar->buttons[i].text : u""});
    }
    auto* window = user::CreateWindowObject(std::make_unique<MenuBarWindow>(dialog));
    if (!window)
        return FALSE;
    window->owner = dialog;
    state.hasMenuBar = !(info->dwFlags & SHCMBF_HIDDEN);
    // The dialog gives up the bottom of the screen to the bar.
    if (user::IsFullScreen(dialog))
        user::MakeFullScreen(dialog, state.hasMenuBar);
    user::Screen::Get().ShellChanged();
    info->hwndMB = window->Handle();
    return TRUE;
}

BOOL SHSipPreference(HWND window, SIPSTATE) { return user::WindowOf(window) ? TRUE : FALSE; }
