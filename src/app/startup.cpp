// Until the window layer exists there is no window to find, show or raise: the editor stops
// after loading its texts, and a thrown message goes to standard error.
#include "app/startup.h"

#include <cstdio>

#include "platform/crt/wide.h"

HWND FindRunningEditor() { return nullptr; }

void BringEditorToFront(HWND /*window*/) {}

bool RunEditor(CResFactory* /*factory*/) { return false; }

void ShowStartupError(const WCHAR* message)
{
    std::fprintf(stderr, "%s\n", wide::ToUtf8(message ? message : u"").c_str());
}
