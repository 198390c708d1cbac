// The main window's desktop concerns, which the device's editor does not have: the hooks the
// desktop frame calls (open a path, reload, undo, redo, the title's state, the current item's
// drawing), the undo history, keyboard editing on the canvas, and following the open skin's
// file when something outside the editor changes it.
//
// The history holds whole-document snapshots: the text SaveSkin would write, a few kilobytes
// for a skin, stored as their differences. A step is recorded when the document differs from the step shown, so every
// change, whichever code made it, becomes one step at the next commit point (the end of a
// command, of a drag, of a key press, of a checkbox change).
#include <algorithm>
#include <climits>
#include <string>

#include "app/module_folder.h"
#include "core/ini.h"
#include "core/ptr_array.h"
#include "items/vantel_item.h"
#include "platform/crt/wide.h"
#include "platform/device/desktop.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/files.h"
#include "platform/user/file_watch.h"
#include "platform/user/message_box.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "ui/garbwise_dialog.h"

namespace {

// The smallest part the stylus may make, which keys keep too.
constexpr long long kMinimumWidth = 10;
constexpr long long kMinimumHeight = 3;
// Older steps are dropped beyond this many, or once the history's texts take more than this
// many bytes (a few steps of the largest skin the reader takes, some thousand steps of a usual
// one).
constexpr std::size_t kHistoryLimit = 1000;
constexpr std::size_t kHistoryBytes = std::size_t{32} << 20;

LONG Clamp32(long long value) { return static_cast<LONG>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// A new size along one axis: growing always works, shrinking stops at the minimum (and does
// nothing to a part already below it, as read from a file).
long long Resized(long long size, long long delta, long long minimum)
{
    if (delta >= 0)
        return size + delta;
    return std::max(size + delta, std::min(size, minimum));
}

kernel::FileContent ReadDisk(const WCHAR* path)
{
    return kernel::ReadRegularFile(kernel::HostPath(path), kIniFileLimit);
}

} // namespace

void CGarbwiseDialog::RegisterDesktopHooks()
{
    device::EditorHooks hooks;
    hooks.open = [this](const std::u16string& path) {
        device::OpenResult result;
        result.opened = OpenSkinPath(path.c_str());
        if (!result.opened)
            result.reason = u"the skin could not be opened";
        return result;
    };
    hooks.reload = [this] { ReloadSkin(true); };
    hooks.undo = [this] { Undo(); };
    hooks.redo = [this] { Redo(); };
    hooks.canUndo = [this] { return CanUndo(); };
    hooks.canRedo = [this] { return CanRedo(); };
    hooks.skinPath = [this] { return std::u16string(skin && skinPath ? skinPath : u""); };
    hooks.modified = [this] { return IsModified(); };
    hooks.drawCurrentItem = [this](HDC dc) {
        if (!currentItem || !dc)
            return false;
        // The item draws at its origin: at the DC's origin for the frame, then back in place.
        const POINT origin = currentItem->GetOrigin();
        currentItem->SetOrigin(0, 0);
        currentItem->Draw(dc);
        currentItem->SetOrigin(origin.x, origin.y);
        return true;
    };
    hooks.currentItemBounds = [this] {
        if (!currentItem)
            return RECT{0, 0, 0, 0};
        RECT bounds = currentItem->GetBounds();
        const POINT origin = currentItem->GetOrigin();
        OffsetRect(&bounds, -origin.x, -origin.y);
        return bounds;
    };
    hooks.selectedPart = [this](RECT* part) {
        const int p = currentItem && partList ? CurrentPart() : -1;
        if (p < 0 || p > 3 || !part)
            return false;
        *part = PartRect(p);
        const POINT origin = currentItem->GetOrigin();
        OffsetRect(part, -origin.x, -origin.y);
        return true;
    };
    hooks.currentItemKind = [this] { return currentItem ? currentItem->GetKind() : -1; };
    hooks.document = [this] { return skin; };
    device::SetEditorHooks(std::move(hooks));
    PostMessageW(hwnd, kDesktopStartedMessage, 0, 0);
}

void CGarbwiseDialog::ClearDesktopHooks()
{
    user::StopWatchingFile(fileWatch);
    fileWatch = 0;
    device::SetEditorHooks(device::EditorHooks{});
    device::EditorChanged();
}

bool CGarbwiseDialog::Busy() const
{
    // A dialog over the window runs on the document (its styles, its palettes): replacing the
    // document under it would leave it writing into freed styles.
    return !hwnd || !IsWindow(hwnd) || !IsWindowEnabled(hwnd) || dragPart != -1 || askingAboutFile;
}

void CGarbwiseDialog::StartHistory()
{
    history.Reset(SkinText(skin));
    historyIndex = 0;
    savedIndex = 0;
    lastRun = 0;
    const kernel::FileContent disk = ReadDisk(skinPath);
    diskBytes = disk.error == ERROR_SUCCESS ? disk.bytes : std::string();
    fileProblemReported = false;
    WatchOpenFile();
    device::EditorChanged();
}

void CGarbwiseDialog::CommitStep(int run)
{
    if (!skin || historyIndex < 0 || historyIndex >= static_cast<int>(history.Size()))
        return;
    // A drag or a dialog over the window is one step when it ends, not a step per repaint.
    if (dragPart != -1 || (hwnd && !IsWindowEnabled(hwnd)))
        return;
    std::u16string text = SkinText(skin);
    if (history.Holds(static_cast<std::size_t>(historyIndex), text))
        return;
    const bool newest = historyIndex == static_cast<int>(history.Size()) - 1;
    if (run != 0 && run == lastRun && newest && historyIndex != savedIndex && historyIndex > 0) {
        history.ReplaceNewest(text);
        DropOldSteps();
        device::EditorChanged();
        return;
    }
    // A change after an undo drops the steps that could have been redone.
    history.Truncate(static_cast<std::size_t>(historyIndex) + 1);
    if (savedIndex > historyIndex)
        savedIndex = -1;
    history.Push(text);
    ++historyIndex;
    lastRun = run;
    DropOldSteps();
    device::EditorChanged();
}

void CGarbwiseDialog::DropOldSteps()
{
    const int dropped = static_cast<int>(history.DropOldestBeyond(kHistoryLimit, kHistoryBytes));
    historyIndex = std::max(0, historyIndex - dropped);
    savedIndex = savedIndex >= dropped ? savedIndex - dropped : -1;
}

bool CGarbwiseDialog::ShowSnapshot(const std::u16string& text)
{
    WCHAR folder[MAX_PATH] = {0};
    GetPathFolder(folder, skinPath ? skinPath : u"");
    CVantelSkin* made = SkinFromText(text, folder);
    if (!made)
        return false;
    ShowSkinInPlace(made);
    return true;
}

void CGarbwiseDialog::ShowSkinInPlace(CVantelSkin* made)
{
    const int item = currentIndex;
    const int part = CurrentPart();
    ShowSkin(made);
    if (items && item > 0 && item < items->count)
        SelectItem(item);
    if (part > 0 && part <= 3)
        SelectPart(part);
    InvalidateRect(hwnd, nullptr, TRUE);
}

bool CGarbwiseDialog::CanUndo() const { return skin && historyIndex > 0 && !Busy(); }

bool CGarbwiseDialog::CanRedo() const
{
    return skin && historyIndex >= 0 && historyIndex + 1 < static_cast<int>(history.Size()) && !Busy();
}

bool CGarbwiseDialog::Undo()
{
    if (!skin || Busy())
        return false;
    // A checkbox change the painter has not stored yet is a step of its own, undone first.
    if (partChecksChanged) {
        StorePartChecks();
        partChecksChanged = false;
        ReapplyCurrentStyle();
    }
    CommitStep();
    if (historyIndex <= 0)
        return false;
    --historyIndex;
    lastRun = 0;
    ShowSnapshot(history.At(static_cast<std::size_t>(historyIndex)));
    device::EditorChanged();
    return true;
}

bool CGarbwiseDialog::Redo()
{
    if (!CanRedo())
        return false;
    ++historyIndex;
    lastRun = 0;
    ShowSnapshot(history.At(static_cast<std::size_t>(historyIndex)));
    device::EditorChanged();
    return true;
}

bool CGarbwiseDialog::IsModified() const { return skin && historyIndex != savedIndex; }

void CGarbwiseDialog::OnSaved(const WCHAR* path)
{
    if (!skin || !path || !skinPath || wcscmp(path, skinPath) != 0)
        return;
    CommitStep();
    savedIndex = historyIndex;
    lastRun = 0;
    const kernel::FileContent disk = ReadDisk(skinPath);
    diskBytes = disk.error == ERROR_SUCCESS ? disk.bytes : std::string();
    fileProblemReported = false;
    device::EditorChanged();
}

bool CGarbwiseDialog::OnKeyDown(WPARAM key)
{
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (control && (key == 'Z' || key == 'Y')) {
        if (key == 'Y' || shift)
            Redo();
        else
            Undo();
        return true;
    }
    if (!skin || !currentItem || !items || dragPart != -1)
        return false;
    const int step = shift ? 10 : 1;
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
        const int next = currentIndex + (key == VK_PRIOR ? -1 : 1);
        if (next >= 0 && next < items->count) {
            SelectItem(next);
            InvalidateRect(hwnd, &previewArea, TRUE);
            CommitStep();
        }
        return true;
    }
    case VK_LEFT:
        NudgePart(-step, 0, control);
        return true;
    case VK_RIGHT:
        NudgePart(step, 0, control);
        return true;
    case VK_UP:
        NudgePart(0, -step, control);
        return true;
    case VK_DOWN:
        NudgePart(0, step, control);
        return true;
    default:
        return false;
    }
}

void CGarbwiseDialog::NudgePart(int dx, int dy, bool resize)
{
    ItemStyle* style = currentItem ? currentItem->GetStyle() : nullptr;
    const int part = CurrentPart();
    if (!style || !PartShown(part))
        return;
    if (part == 0) {
        // The icon has its image's size.
        if (resize)
            return;
        int x = 0;
        int y = 0;
        style->GetIconPos(&x, &y);
        style->SetIconPos(Clamp32(static_cast<long long>(x) + dx), Clamp32(static_cast<long long>(y) + dy));
    } else {
        RECT* r = part == 1 ? &style->indicatorRect : part == 2 ? &style->textRect : &style->labelRect;
        if (resize) {
            const long long w = Resized(static_cast<long long>(r->right) - r->left, dx, kMinimumWidth);
            const long long h = Resized(static_cast<long long>(r->bottom) - r->top, dy, kMinimumHeight);
            r->right = Clamp32(r->left + w);
            r->bottom = Clamp32(r->top + h);
        } else {
            *r = RECT{Clamp32(static_cast<long long>(r->left) + dx), Clamp32(static_cast<long long>(r->top) + dy),
                      Clamp32(static_cast<long long>(r->right) + dx), Clamp32(static_cast<long long>(r->bottom) + dy)};
        }
    }
    ReapplyCurrentStyle();
    InvalidateRect(hwnd, nullptr, TRUE);
    // Presses on one part of one item, all moves or all resizes, make one step together.
    CommitStep(1 + currentIndex * 16 + part * 2 + (resize ? 1 : 0));
}

void CGarbwiseDialog::WatchOpenFile()
{
    user::StopWatchingFile(fileWatch);
    fileWatch = skinPath ? user::WatchFile(hwnd, skinPath, kFileChangedMessage) : 0;
}

void CGarbwiseDialog::CheckPendingFileChange()
{
    if (fileChangePending && !Busy())
        OnFileChanged();
}

void CGarbwiseDialog::OnFileChanged()
{
    if (!skin || !skinPath)
        return;
    if (Busy()) {
        fileChangePending = true;
        return;
    }
    fileChangePending = false;
    const kernel::FileContent disk = ReadDisk(skinPath);
    // The editor's own save, or a change that left the bytes as they were.
    if (disk.error == ERROR_SUCCESS && disk.bytes == diskBytes && !fileProblemReported)
        return;
    ReadFromDisk(true, disk);
}

bool CGarbwiseDialog::ReloadSkin(bool ask)
{
    if (!skin || !skinPath || Busy())
        return false;
    return ReadFromDisk(false, ReadDisk(skinPath), ask);
}

bool CGarbwiseDialog::ReadFromDisk(bool watched, const kernel::FileContent& disk, bool ask)
{
    if (partChecksChanged) {
        StorePartChecks();
        partChecksChanged = false;
        ReapplyCurrentStyle();
    }
    CommitStep();

    // A file that is gone or no longer a skin is said once; the open skin stays as it is and
    // no longer matches any file, so a later save writes it again.
    auto problem = [&](const std::u16string& why) {
        savedIndex = -1;
        diskBytes = disk.error == ERROR_SUCCESS ? disk.bytes : std::string();
        device::EditorChanged();
        if (watched && fileProblemReported)
            return false;
        fileProblemReported = true;
        const std::u16string message = std::u16string(skinPath) + u"\n" + why;
        askingAboutFile = true;
        MessageBoxW(hwnd, message.c_str(), u"", MB_OK | MB_ICONWARNING);
        askingAboutFile = false;
        return false;
    };
    if (disk.error == ERROR_FILE_NOT_FOUND || disk.error == ERROR_PATH_NOT_FOUND)
        return problem(u"was removed or renamed outside the editor. The skin stays open; \"Save\" writes it again.");
    CVantelSkin* loaded = nullptr;
    if (disk.error == ERROR_SUCCESS && HoldsSkinSections(skinPath)) {
        try {
            loaded = LoadSkin(skinPath);
        } catch (const WCHAR*) {
            loaded = nullptr;
        }
    }
    if (!loaded)
        return problem(u"no longer reads as a skin. The skin stays open as it is; \"Save\" writes it again.");
    fileProblemReported = false;

    const std::u16string text = SkinText(loaded);
    if (history.Holds(static_cast<std::size_t>(historyIndex), text)) {
        // The file holds what the editor shows (written back by hand, checked out again).
        delete loaded;
        savedIndex = historyIndex;
        diskBytes = disk.bytes;
        device::EditorChanged();
        return true;
    }
    if (IsModified() && (ask || watched)) {
        const std::u16string message =
            std::u16string(skinPath) + (watched
                                            ? u"\nchanged outside the editor. Reload it and lose the unsaved changes?"
                                            : u"\nReload it and lose the unsaved changes?");
        askingAboutFile = true;
        const int answer = MessageBoxW(hwnd, message.c_str(), u"Reload skin?", MB_YESNO | MB_ICONQUESTION);
        askingAboutFile = false;
        if (answer != IDYES || !skin) {
            // The edits stay; the file no longer holds any step, so they stay unsaved.
            delete loaded;
            diskBytes = disk.bytes;
            savedIndex = -1;
            device::EditorChanged();
            return false;
        }
    }

    // The reload is a step of its own, so the document before it can be had back by undo.
    ShowSkinInPlace(loaded);
    history.Truncate(static_cast<std::size_t>(historyIndex) + 1);
    history.Push(text);
    ++historyIndex;
    savedIndex = historyIndex;
    lastRun = 0;
    diskBytes = disk.bytes;
    device::EditorChanged();
    return true;
}
