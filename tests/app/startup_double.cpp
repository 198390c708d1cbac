#include "app/startup_double.h"

#include "app/res_factory.h"
#include "app/startup.h"
#include "platform/crt/wide.h"

namespace startup_double {

Record& Last()
{
    static Record record;
    return record;
}

void Reset() { Last() = Record{}; }

} // namespace startup_double

HWND FindRunningEditor() { return startup_double::Last().running; }

void BringEditorToFront(HWND window) { startup_double::Last().broughtToFront = window; }

bool RunEditor(CResFactory* factory)
{
    auto& record = startup_double::Last();
    ++record.editorRuns;
    record.tableSizeSeen = factory && factory->GetString(31) ? 32 : 0;
    return true;
}

bool EditorWindowFailed() { return false; }

void ShowStartupError(const WCHAR* message)
{
    startup_double::Last().shown.push_back(wide::ToUtf8(message ? message : u""));
}
