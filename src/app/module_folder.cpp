#include "app/module_folder.h"

#include "platform/crt/wide.h"
#include "platform/kernel/files.h"

namespace {

// Set once at start; ends with a backslash, or is empty when the folder is unknown.
WCHAR moduleFolder[MAX_PATH] = {0};

// Cuts text after its last backslash; text without one becomes empty.
void CutAfterLastBackslash(WCHAR* text)
{
    WCHAR* last = wcsrchr(text, u'\\');
    if (last)
        last[1] = 0;
    else
        text[0] = 0;
}

} // namespace

void SetModuleFolder(HINSTANCE instance)
{
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    // A cut path would name some other folder: keep none instead.
    if (length == 0 || length >= MAX_PATH) {
        moduleFolder[0] = 0;
        return;
    }
    CutAfterLastBackslash(path);
    StringCchCopyW(moduleFolder, MAX_PATH, path);
}

const WCHAR* GetModuleFolder() { return moduleFolder; }

bool MakeModulePath(WCHAR* buffer, const WCHAR* name)
{
    if (!buffer)
        return false;
    if (!moduleFolder[0] || !name || swprintf(buffer, MAX_PATH, u"%s%s", moduleFolder, name) < 0) {
        buffer[0] = 0;
        return false;
    }
    return true;
}

void GetPathFolder(WCHAR* buffer, const WCHAR* path)
{
    if (!buffer)
        return;
    if (!path || StringCchCopyW(buffer, MAX_PATH, path) != S_OK) {
        buffer[0] = 0;
        return;
    }
    CutAfterLastBackslash(buffer);
}
