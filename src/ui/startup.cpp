// The window layer's steps of the start-up: the single-instance rule across processes, the
// main window run modally, and the message box of a thrown message.
#include "app/startup.h"

#include <cstdio>

#include "platform/com/com.h"
#include "platform/crt/wide.h"
#include "platform/user/message_box.h"
#include "resources/resources.h"
#include "ui/garbwise_dialog.h"

HWND FindRunningEditor() { return FindWindowW(u"Dialog", u"Vantel Garbwise"); }

void BringEditorToFront(HWND window) { SetForegroundWindow(window); }

namespace {
bool windowFailed = false;
}

bool EditorWindowFailed() { return windowFailed; }

bool RunEditor(CResFactory* factory)
{
    if (!user::OpenWindowing()) {
        std::fprintf(stderr, "garbwise: cannot open the editor's window: no display (start it on a desktop, or "
                             "under xvfb-run)\n");
        windowFailed = true;
        return false;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto* dialog = new CGarbwiseDialog(factory, resources::kMainDialog, resources::kOkCancelBar);
    dialog->DoModal(nullptr);
    delete dialog;
    CoUninitialize();
    return true;
}

void ShowStartupError(const WCHAR* message)
{
    // Also on standard error, so that a start without a display still says why it ended.
    std::fprintf(stderr, "%s\n", wide::ToUtf8(message ? message : u"").c_str());
    MessageBoxW(GetForegroundWindow(), message, u"", MB_OK);
}
