// The program: the platform's start-up code hands the instance handle to WinMain.
#include "app/winmain.h"
#include "platform/kernel/files.h"

int main()
{
    constexpr int kShowNormal = 1; // SW_SHOWNORMAL
    WCHAR commandLine[] = u"";
    return WinMain(kernel::ProgramInstance(), nullptr, commandLine, kShowNormal);
}
