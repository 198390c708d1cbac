// What the desktop around the device screen asks of the editor, and what the editor tells it.
// The desktop frame (its own menu bar, the emulator panel, the status line, keys the device
// does not have) lives in the platform layer; the editor registers these hooks when its main
// window starts, so the frame never needs the editor's types. No Qt in here.
#pragma once

#include <functional>
#include <string>

#include "platform/wintypes.h"

namespace device {

struct EditorHooks {
    // Opens a skin file by its device path (backslashes), as if chosen from the catalogue:
    // from File > Open..., Open Recent, a dropped file or a second start. False when it could
    // not be opened (the editor has shown why).
    std::function<bool(const std::u16string& devicePath)> open;
    // Reads the open skin's file again (File > Reload).
    std::function<void()> reload;
    // Undo and redo of the open skin's history, and whether there is a step to take.
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<bool()> canUndo;
    std::function<bool()> canRedo;
    // The open skin's device path, empty without one, and whether it has unsaved changes.
    std::function<std::u16string()> skinPath;
    std::function<bool()> modified;
    // Draws the current item, as the canvas draws it but without the frame, into a memory DC
    // whose origin is the item's origin: for the states strip and the exported sheet. False
    // without a current item.
    std::function<bool(HDC dc)> drawCurrentItem;
    // The current item's bounds relative to its origin (empty without one).
    std::function<RECT()> currentItemBounds;
};

void SetEditorHooks(EditorHooks hooks);
const EditorHooks& CurrentEditorHooks();

// The editor tells the desktop that what it shows around the screen may have changed: the
// title (file name, unsaved mark), the undo state, the current item of the states strip.
void EditorChanged();

} // namespace device
