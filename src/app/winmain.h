// The entry routine of the editor.
#pragma once

#include "platform/wintypes.h"

// Starts and stops the editor: the factory, the module folder, the language file, the
// single-instance rule and the main window. The command line is not used. Answers the exit
// code, always 0.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);
