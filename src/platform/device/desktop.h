// What the desktop around the device screen asks of the editor, and what the editor tells it.
// The desktop frame (its own menu bar, the emulator panel, the status line, keys the device
// does not have) lives in the platform layer; the editor registers these hooks when its main
// window starts, so the frame never needs the editor's types. No Qt in here.
#pragma once

#include <functional>
#include <string>

#include "platform/wintypes.h"

class CVantelSkin;

namespace device {

// What became of a request to open a skin: opened, or not with the reason (for a second start,
// which prints it; the editor has shown it in its own window already).
struct OpenResult {
    bool opened = false;
    std::u16string reason;
};

struct EditorHooks {
    // Opens a skin file by its device path (backslashes), as if chosen from the catalogue:
    // from File > Open..., Open Recent, a dropped file or a second start.
    std::function<OpenResult(const std::u16string& devicePath)> open;
    // Reads the open skin's file again (File > Reload), without asking: the frame asked first.
    std::function<void()> reload;
    // Before the open document is replaced (File > Open..., Open Recent, a drop, Reload, a
    // hand-over) or the desktop ends the editor: with unsaved changes, asks "Save changes to
    // <name>?" (Yes saves them, No drops them, Cancel keeps them). Answers "" to go on, else
    // why not (Cancel, a save that failed).
    std::function<std::u16string()> settleChanges;
    // Before a restart in the other screen profile: writes what the restarted editor takes up
    // (the skin, its item and part, unsaved changes) and answers the file's host path, "" with
    // no skin open.
    std::function<std::string()> writeCarryOver;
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
    // The selected part's rectangle in item coordinates, for the status line; false without
    // a selected part.
    std::function<bool(RECT* part)> selectedPart;
    // The current item's kind (the item list's order: battery 0 ... storage 5), -1 without one:
    // the states strip shows the states that change that item.
    std::function<int()> currentItemKind;
    // The open skin document, borrowed (null without one): for the exported state sheet.
    std::function<CVantelSkin*()> document;
};

void SetEditorHooks(EditorHooks hooks);
const EditorHooks& CurrentEditorHooks();

// The editor tells the desktop that what it shows around the screen may have changed: the
// title (file name, unsaved mark), the undo state, the current item of the states strip.
void EditorChanged();

// A note for the user in the status line for a while ("the undo history starts afresh").
void ShowStatusNote(const std::u16string& note);

// Writes the open skin's state sheet as PNG to a host path, answering "" or an error message
// for the user. The program registers it (the sheet is the renderer's), File > Export sheet...
// calls it.
void SetSheetWriter(std::function<std::string(const std::string& hostPath)> writer);
const std::function<std::string(const std::string& hostPath)>& SheetWriter();

} // namespace device
