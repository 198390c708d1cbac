// The steps of the start-up that belong to the window layer, kept apart so that it can fill them
// in without touching WinMain.
#pragma once

#include "platform/wintypes.h"

class CResFactory;

// The single-instance rule: the top-level window of class "Dialog" titled "Vantel Garbwise" of a
// running editor (FindWindowW), or null when there is none.
HWND FindRunningEditor();
// Raises the running editor's window (SetForegroundWindow).
void BringEditorToFront(HWND window);
// COM start-up, the main window (CGarbwiseDialog with dialog 158 and menu bar 101) run modally
// with no owner and destroyed, COM shut down. Answers false when no main window could be made.
bool RunEditor(CResFactory* factory);
// True when RunEditor found no display to open the editor's window on.
bool EditorWindowFailed();
// Shows a thrown message: a message box owned by the foreground window, with an empty caption
// and one OK button.
void ShowStartupError(const WCHAR* message);
