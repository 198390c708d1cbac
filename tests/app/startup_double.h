// Stands in for the window layer's steps of the start-up, so WinMain's own order is tested:
// what it asked for, and with what.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

class CResFactory;

namespace startup_double {

struct Record {
    HWND running = nullptr;         // what FindRunningEditor answers
    HWND broughtToFront = nullptr;  // what BringEditorToFront was given
    int editorRuns = 0;             // RunEditor calls
    int tableSizeSeen = -1;         // GetString(31) != null when RunEditor ran
    std::vector<std::string> shown; // ShowStartupError messages
};

Record& Last();
void Reset();

} // namespace startup_double
