#include "app/winmain.h"

#include "app/module_folder.h"
#include "app/res_factory.h"
#include "app/startup.h"

int WinMain(HINSTANCE instance, HINSTANCE /*previousInstance*/, LPWSTR /*commandLine*/, int /*showCommand*/)
{
    CResFactory* factory = nullptr;
    // The one thrown value is the INI reader's message; here it means the language file is
    // missing, and the editor does not start.
    try {
        factory = CResFactory::GetInstance();
        factory->hInstance = instance;
        SetModuleFolder(instance);
        factory->LoadStrings(u"english.lang.txt", 31, true);
        if (HWND running = FindRunningEditor())
            BringEditorToFront(running);
        else
            RunEditor(factory);
    } catch (const WCHAR* message) {
        ShowStartupError(message);
    }
    // Destroyed on both roads, which also clears the singleton reference.
    delete factory;
    return 0;
}
