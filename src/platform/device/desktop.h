// What the desktop around the device screen asks of the editor, and what the editor tells it.
// The desktop frame (its own menu bar, the emulator panel, the status line, keys the device
// does not have) lives in the platform layer; the editor registers these hooks when its main
// window starts, so the frame never needs the editor's types. No Qt in here.
#pragma once

#include <functional>
#include <string>
#include <vector>
#include <vector>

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
    // The device's own "Save" and "Save as..." of the main menu, with their prompts and
    // refusals, run as if chosen there (File > Save, File > Save As...).
    std::function<void()> save;
    std::function<void()> saveAs;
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
    // What a fresh item of the current item's kind paints, relative to its origin: its bounds
    // and the slider's knob beyond them (empty without a current item).
    std::function<RECT()> currentItemPaintBounds;
    // Draws a fresh item of the current item's kind and style with its origin at the DC's
    // point origin, measuring the card at cardPath, as the renderer's state sheet draws it: the
    // figures read now, a charging battery at its first step. False without a current item.
    std::function<bool(HDC dc, POINT origin, const std::u16string& cardPath)> drawFreshItem;
    // The selected part's rectangle in item coordinates, for the status line; false without
    // a selected part.
    std::function<bool(RECT* part)> selectedPart;
    // The current item's kind (the item list's order: battery 0 ... storage 5), -1 without one:
    // the states strip shows the states that change that item.
    std::function<int()> currentItemKind;
    // The open skin document, borrowed (null without one): for the exported state sheet.
    std::function<CVantelSkin*()> document;
    // Selects an item by its kind and, unless part is -1, one of its parts (icon 0 ... label 3),
    // as the item list and the part list would: a click on a problem shows what it names.
    std::function<void(int kind, int part)> selectPart;
    // A note for the status line about the open file ("UTF-8 file: will be saved as UTF-16"),
    // empty without one.
    std::function<std::u16string()> fileNote;
};

// One problem of the open skin, as the skin checker words it.
struct Problem {
    int kind = -1; // the item it concerns (the item list's order), -1 for the skin as a whole
    int part = -1; // icon 0, bar 1, value text 2, label 3; -1 for the whole item
    std::string text;
};
// The checker's findings for the open document, from the document in memory. The program
// registers it (the rules are the checker's); the frame lists them after every change.
void SetProblemFinder(std::function<std::vector<Problem>()> finder);
const std::function<std::vector<Problem>()>& ProblemFinder();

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

// Skin packs (.zip: skins with their pictures). The program registers both, since packs are the
// tools' code; the frame calls them from File > Export pack... and when a .zip is opened (File >
// Open..., Open Recent, a drop, the command line, a second start).
// Writes the open skin, as it is in the editor, with the pictures it names, to a host path:
// "" or an error message for the user.
void SetPackWriter(std::function<std::string(const std::string& hostPath)> writer);
const std::function<std::string(const std::string& hostPath)>& PackWriter();
// Unpacks a pack into the user's skins folder, asking before replacing a file, and answers the
// host paths of its skins in the pack's order; a refused pack answers the reason (shown already).
struct UnpackedPack {
    std::vector<std::string> skins;
    std::string error;
};
void SetPackOpener(std::function<UnpackedPack(const std::string& zipHostPath)> opener);
const std::function<UnpackedPack(const std::string& zipHostPath)>& PackOpener();
bool IsPackName(const std::string& path);

// A path to open as soon as the editor's main window has started, through the desktop's own
// open: for a pack named on the command line, which asks its questions in the window.
void OpenAfterStart(const std::string& hostPath);

} // namespace device
