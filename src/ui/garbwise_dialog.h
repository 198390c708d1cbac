// The editor's main window: the open skin document and its six live preview items, the item
// list, the part list with its "shown" checkboxes and the "Menu" button above the preview
// canvas. Split by concern: the window (garbwise_dialog.cpp), the canvas
// (garbwise_dialog_canvas.cpp) and the commands (garbwise_dialog_commands.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/drafts.h"
#include "ui/snapshot_history.h"

struct PtrArray;
class CVantelSkin;
class CVantelItem;
class IBrightness;
namespace kernel {
struct FileContent;
}

class CGarbwiseDialog : public CModalDialog<CGarbwiseDialog> {
public:
    CGarbwiseDialog(CResFactory* factory, UINT dialogResourceId, UINT menuBarResourceId);
    ~CGarbwiseDialog() override;

    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    bool OnNotify(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    bool OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    bool OnOK(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
    void OnInitDialog(HWND hwnd) override;

    // The window.
    void OpenSkin(int catalogueIndex);
    void SelectItem(int index);
    void StorePartChecks();
    bool IsPartChecked(int row);
    void SelectPart(int row);

    // The canvas.
    int HitTestPart(int x, int y);
    bool HitTestSizeHandle(int x, int y);
    void OnStylusDown(HWND hwnd, int x, int y);
    void OnStylusMove(HWND hwnd, int x, int y);
    void OnStylusUp(HWND hwnd, int x, int y);

    // The commands.
    HMENU BuildMainMenu();
    void ShowMainMenu();
    HMENU BuildPartMenu(int part);
    void ShowPartMenu();
    void SaveAs();
    void ChangeIcon();
    void TuneZones();
    void CustomizeColor();
    void ToggleBold();
    void CopyGeometry(bool toBrightness);
    void EditGeometry();
    void EditLabel();
    void EditColors();

    // A skin to open when the window starts (a path named on the command line); the text must
    // live until then.
    static void SetStartPath(const WCHAR* path);
    // What a restart in the other screen profile carried over (a host path), taken up when the
    // window starts.
    static void SetCarryOverFile(const std::string& hostPath);

    // For tests and the desktop frame: what the window holds.
    CVantelSkin* GetSkin() const { return skin; }
    const WCHAR* GetSkinPath() const { return skinPath; }
    CVantelItem* GetCurrentItem() const { return currentItem; }
    int GetCurrentIndex() const { return currentIndex; }
    PtrArray* GetCatalogue() const { return catalogue; }
    RECT GetPreviewArea() const { return previewArea; }
    // The part list's selection mark: the current part, or -1.
    int CurrentPart();

private:
    // Opens the skin file at path; false (with the message box shown, and its text in reason)
    // when it cannot be read, or, opened from the desktop, when it holds no section of a skin.
    bool OpenSkinFile(const WCHAR* path, bool fromDesktop = false, std::u16string* reason = nullptr);
    RECT PartRect(int part) const;
    bool PartShown(int part) const;
    // "Save skin?": false only when the user asked for the save and it failed.
    bool SavePrompt();
    // Writes the document to path; a failure is reported and the document stays open. A file
    // there that holds no skin is replaced only after the user agrees, unless agreed already.
    bool WriteSkin(const WCHAR* path, bool replaceAgreed = false);
    // Selects the item of a kind and one of its parts (-1: the item alone), for the Problems list.
    void SelectKindAndPart(int kind, int part);
    // True when the skin may be written: garbwise-render draws it, or the user said so.
    bool ConfirmDrawable(const WCHAR* path);
    std::u16string drawableAskedText; // the saved text of the document state last asked about
    void ReapplyCurrentStyle();
    // Copies a picture chosen in another folder into the skin's folder, asking first, and before
    // replacing a different file of that name; false when it was not copied.
    bool CopyIconIntoSkinFolder(const std::u16string& from, const std::u16string& to);

    HWND itemList = nullptr;
    HWND partList = nullptr;
    PtrArray* catalogue = nullptr;
    CVantelSkin* skin = nullptr;
    WCHAR* skinPath = nullptr;
    RECT previewArea{0, 0, 0, 0};
    int currentIndex = -1;
    PtrArray* items = nullptr;
    IBrightness* backlight = nullptr;
    CVantelItem* currentItem = nullptr;
    bool partChecksChanged = false;
    HPEN dashedPen = nullptr;
    int dragOffsetX = 0;
    int dragOffsetY = 0;
    int dragPart = -1;
    RECT dragRect{0, 0, 0, 0};
    bool resizing = false;

    // The desktop around the device (garbwise_dialog_desktop.cpp): the hooks the frame calls,
    // the undo history of whole-document snapshots, keyboard editing on the canvas and
    // following the open file on disk. None of it changes what the device's editor shows or
    // writes.
public:
    // Undo and redo of the open skin's history; refused (false) while a dialog runs over the
    // window or a drag is under way, and at either end of the history.
    bool Undo();
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // The open skin differs from the file as last read or saved.
    bool IsModified() const;
    // Reads the open skin's file again, keeping the current item and part; with unsaved
    // changes, asks first when ask is set. False when nothing was reloaded.
    bool ReloadSkin(bool ask);
    // Opens a skin file by its device path from the desktop (File > Open..., a drop, a second
    // start): as a catalogue entry opens, except that a file holding no skin is refused. False
    // with the reason the user was shown.
    bool OpenSkinPath(const WCHAR* path, std::u16string* reason = nullptr);
    // For tests: the snapshots held and the step shown.
    int HistorySize() const { return static_cast<int>(history.Size()); }
    int HistoryIndex() const { return historyIndex; }
    // The message the watch of the open file posts.
    static constexpr UINT kFileChangedMessage = WM_APP + 14;
    // Posted once the window starts: the desktop frame shows up only after the window's
    // set-up, and then learns the title of a skin opened at start.
    static constexpr UINT kDesktopStartedMessage = WM_APP + 15;
    // Posted when the simulated device changed: its backlight key may have another shape.
    static constexpr UINT kDeviceChangedMessage = WM_APP + 16;
    // The main menu's "Save" and "Save as..." commands, which the desktop's File menu runs too.
    static constexpr WORD kSaveCommand = 100;
    static constexpr WORD kSaveAsCommand = 101;

private:
    void RegisterDesktopHooks();
    void ClearDesktopHooks();
    // Replaces the document and the items with opened (owned from now on) and selects item 0.
    void ShowSkin(CVantelSkin* opened);
    // The six items made afresh from the skin and the backlight controller; none is selected.
    void RemakeItems();
    // A new history whose only step is the document just opened from its file.
    void StartHistory();
    // Records the document as a new step when it differs from the step shown. Steps with the
    // same non-zero run (key presses on one part) merge into one.
    void CommitStep(int run = 0);
    // Forgets the oldest steps beyond the history's count and byte budget.
    void DropOldSteps();
    // Shows the document of a snapshot, keeping the current item and part.
    bool ShowSnapshot(const std::u16string& text);
    void ShowSkinInPlace(CVantelSkin* made);
    // A save of the document to path succeeded: the step shown is what the open file holds.
    void OnSaved(const WCHAR* path);
    // Takes the file's content read from disk (watched: after a change outside the editor,
    // whose problems are reported once), asking before unsaved changes are lost.
    bool ReadFromDisk(bool watched, const kernel::FileContent& disk, bool ask = false);
    // What the open skin's file holds beside the document: gone, no skin, the step shown, or
    // another document (then loaded, with its text).
    enum class DiskState { Gone, NotASkin, Same, Changed };
    struct DiskReading {
        DiskState state = DiskState::Gone;
        std::unique_ptr<CVantelSkin> skin;
        std::u16string text;
    };
    DiskReading ClassifyDisk(const kernel::FileContent& disk);
    // Says once that the file is gone or no skin; the document stays, unsaved. Answers false.
    bool ReportFileProblem(bool watched, const kernel::FileContent& disk, const std::u16string& why);
    // "Reload skin?" over unsaved changes: true to reload.
    bool AskToReload(bool watched);
    // Shows the file's document as a new step of the history, the one the file holds.
    void TakeFromDisk(std::unique_ptr<CVantelSkin> loaded, const std::u16string& text, const kernel::FileContent& disk);

    // Before the document is replaced or the editor ends on the desktop: "Save changes to
    // <name>?" with unsaved changes. "" to go on, else why not.
    std::u16string SettleChanges();
    // The document changed (or was saved): the title follows, and the draft within a second.
    void DocumentChanged();
    // Drafts of unsaved changes (garbwise_dialog_drafts.cpp): written at most once a second
    // while the document differs from its file, removed once it no longer does.
    void WriteDraftNow();
    void DiscardDraft();
    // At start: finds the drafts newer than their skins, and offers them once the window shows
    // ("Recover unsaved changes to <name>?"); only the open skin's when one was named on the
    // command line.
    void FindDrafts();
    void OfferDrafts();
    bool RecoverDraft(const std::u16string& path, const std::u16string& text, bool skinGone);
    // The restart in the other screen profile: what it carries over, and taking it up.
    std::string WriteCarryOver();
    void TakeUpCarryOver();
    // A dialog runs over the window, a drag is under way, or the editor is asking already.
    bool Busy() const;
    bool OnKeyDown(WPARAM key);
    void NudgePart(int dx, int dy, bool resize);
    void WatchOpenFile();
    void OnFileChanged();
    // Checks a change that arrived while the window was busy.
    void CheckPendingFileChange();
    // The simulated backlight key got other value names or another maximum: the controller
    // probes again, as an editor started on that device would, and the items take it.
    void OnDeviceChanged();

    SnapshotHistory history; // SkinText of each step, oldest first
    int historyIndex = -1;   // the step shown; -1 without a skin
    int savedIndex = -1;     // the step the file on disk holds; -1 when none does
    int lastRun = 0;         // run of the newest step, 0 when it may not merge
    std::string diskBytes;   // the file as last read or written by the editor
    int fileWatch = 0;
    int deviceWatch = 0;           // the simulated device's listener, 0 without one
    std::u16string backlightShape; // the simulated key's names and maximum the controller probed
    bool fileChangePending = false;
    bool askingAboutFile = false;
    bool fileProblemReported = false;       // the file is gone or unreadable and was reported
    bool draftDue = false;                  // the draft timer runs; the draft is written when it fires
    bool startedWithPath = false;           // a skin was named on the command line
    bool carriedOver = false;               // started by a profile switch, with what it carried
    std::vector<drafts::Draft> draftsFound; // at the start, until offered

public:
    static constexpr UINT_PTR kDraftTimer = 0x6472; // fires a second after a change
};
