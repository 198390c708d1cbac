// Following a file on the host for the desktop editor: a change made outside the program (a
// text editor, version control) arrives as a message to a window. The device has no such
// service; the editor's desktop half asks for it.
#pragma once

#include "platform/wintypes.h"

namespace user {

// Watches the file at a device path (backslashes). When it is written, replaced (a rename over
// it, as careful editors and our own saves do), removed or created again, message is posted to
// window with wParam = the watch's id; a burst of changes is coalesced into one message about
// kFileWatchSettleMs after the last. Answers the watch's id, 0 when nothing can be watched
// (the file's folder does not exist).
int WatchFile(HWND window, LPCWSTR devicePath, UINT message);
// Ends a watch; no message of it arrives afterwards. An unknown id or 0 is ignored.
void StopWatchingFile(int id);

inline constexpr int kFileWatchSettleMs = 100;

} // namespace user
