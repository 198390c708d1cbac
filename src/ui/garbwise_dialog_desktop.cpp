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
#include <memory>
#include <string>

#include "app/module_folder.h"
#include "backlight/brightness.h"
#include "core/ini.h"
#include "core/ptr_array.h"
#include "items/vantel_item.h"
#include "platform/crt/wide.h"
#include "platform/device/desktop.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/user/file_watch.h"
#include "platform/user/message_box.h"
#include "skin/item_style.h"
#include "skin/skin_file.h"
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

// The open file as it lies on disk, when a save will write it in another form.
std::u16string EncodingNote(const std::string& bytes)
{
    switch (SkinEncodingOf(bytes)) {
    case SkinEncoding::Utf8:
    case SkinEncoding::Utf8Marked:
        return u"UTF-8 file: will be saved as UTF-16";
    case SkinEncoding::Utf16Unmarked:
        return u"UTF-16 file without its mark: will be saved with it";
    case SkinEncoding::Utf16:
        break;
    }
    return std::u16string();
}

// What the backlight controller probes of the simulated key: where it is, its value names
// and its maximum. The levels themselves are read at every paint.
std::u16string BacklightShape()
{
    const kernel::SimulatedDevice& device = kernel::Device();
    std::u16string shape(1, static_cast<char16_t>(u'0' + static_cast<int>(device.Backlight())));
    for (const auto& [name, value] : device.BacklightValues()) {
        shape += u'|';
        shape += name;
        if (wide::EqualNoCase(name, u"MAXBrightness") || wide::EqualNoCase(name, u"MAXBrightnessScale"))
            shape += u'=' + wide::FromUtf8(std::to_string(value));
    }
    return shape;
}

kernel::FileContent ReadDisk(const WCHAR* path)
{
    return kernel::ReadRegularFile(kernel::HostPath(path), kIniFileLimit);
}

// Sets a flag for as long as it lives, so every road out of a question clears it.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

void CGarbwiseDialog::RegisterDesktopHooks()
{
    device::EditorHooks hooks;
    hooks.open = [this](const std::u16string& path) {
        device::OpenResult result;
        result.opened = OpenSkinPath(path.c_str(), &result.reason);
        if (!result.opened && result.reason.empty())
            result.reason = path + u": the skin could not be opened";
        // A second start prints the reason in a terminal: there the path is the host's.
        const std::size_t at = result.reason.find(path);
        if (at != std::u16string::npos)
            result.reason.replace(at, path.size(), wide::FromUtf8(kernel::HostPath(path.c_str())));
        return result;
    };
    hooks.fileNote = [this] { return skin ? EncodingNote(diskBytes) : std::u16string(); };
    hooks.reload = [this] { ReloadSkin(false); };
    hooks.settleChanges = [this] { return SettleChanges(); };
    hooks.writeCarryOver = [this] { return WriteCarryOver(); };
    // Posted, as the menu's choice is: the command runs from the window's own message loop,
    // after the desktop's menu has closed, and is one step of the history like any command.
    hooks.save = [this] { PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kSaveCommand, 0), 0); };
    hooks.saveAs = [this] { PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kSaveAsCommand, 0), 0); };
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
    hooks.currentItemPaintBounds = [this] {
        if (!currentItem)
            return RECT{0, 0, 0, 0};
        RECT bounds = currentItem->GetPaintBounds();
        const POINT origin = currentItem->GetOrigin();
        OffsetRect(&bounds, -origin.x, -origin.y);
        return bounds;
    };
    hooks.drawFreshItem = [this](HDC dc, POINT origin, const std::u16string& cardPath) {
        if (!currentItem || !skin || !dc || cardPath.size() >= MAX_PATH)
            return false;
        ItemDescriptor descriptor;
        descriptor.kind = currentItem->GetKind();
        StringCchCopyW(descriptor.cardPath, MAX_PATH, cardPath.c_str());
        // A controller of its own, probing the key as it is now, as the renderer's sheet does.
        CStandartBrightness controller;
        CVantelItem* item = CreateItem(skin, descriptor, &controller);
        if (!item)
            return false;
        item->SetOrigin(origin.x, origin.y);
        item->Draw(dc);
        delete item;
        return true;
    };
    hooks.currentItemKind = [this] { return currentItem ? currentItem->GetKind() : -1; };
    hooks.document = [this] { return skin; };
    hooks.selectPart = [this](int kind, int part) { SelectKindAndPart(kind, part); };
    device::SetEditorHooks(std::move(hooks));
    backlightShape = BacklightShape();
    if (!deviceWatch) {
        HWND window = hwnd;
        deviceWatch = kernel::Device().Subscribe([window] { PostMessageW(window, kDeviceChangedMessage, 0, 0); });
    }
    PostMessageW(hwnd, kDesktopStartedMessage, 0, 0);
}

void CGarbwiseDialog::OnDeviceChanged()
{
    const std::u16string shape = BacklightShape();
    if (shape == backlightShape)
        return;
    backlightShape = shape;
    IBrightness* old = backlight;
    backlight = CreateBacklightController();
    if (skin && items) {
        const int shown = currentIndex;
        const int part = CurrentPart();
        if (partChecksChanged)
            StorePartChecks();
        RemakeItems();
        SelectItem(shown >= 0 ? shown : 0);
        if (part > 0 && part <= 3)
            SelectPart(part);
    }
    delete old;
}

void CGarbwiseDialog::ClearDesktopHooks()
{
    user::StopWatchingFile(fileWatch);
    fileWatch = 0;
    if (deviceWatch)
        kernel::Device().Unsubscribe(deviceWatch);
    deviceWatch = 0;
    device::SetEditorHooks(device::EditorHooks{});
    device::EditorChanged();
}

bool CGarbwiseDialog::OpenSkinPath(const WCHAR* path, std::u16string* reason)
{
    if (Busy()) {
        if (reason)
            *reason = u"the editor has a dialog open; close it first";
        return false;
    }
    return OpenSkinFile(path, true, reason);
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
        DocumentChanged();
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
    DocumentChanged();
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
    DocumentChanged();
    return true;
}

bool CGarbwiseDialog::Redo()
{
    if (!CanRedo())
        return false;
    ++historyIndex;
    lastRun = 0;
    ShowSnapshot(history.At(static_cast<std::size_t>(historyIndex)));
    DocumentChanged();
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
    DiscardDraft();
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

CGarbwiseDialog::DiskReading CGarbwiseDialog::ClassifyDisk(const kernel::FileContent& disk)
{
    DiskReading reading;
    if (disk.error == ERROR_FILE_NOT_FOUND || disk.error == ERROR_PATH_NOT_FOUND) {
        reading.state = DiskState::Gone;
        return reading;
    }
    if (disk.error == ERROR_SUCCESS && HoldsSkinSections(skinPath)) {
        try {
            reading.skin.reset(LoadSkin(skinPath));
        } catch (const WCHAR*) {
            reading.skin.reset();
        }
    }
    if (!reading.skin) {
        reading.state = DiskState::NotASkin;
        return reading;
    }
    reading.text = SkinText(reading.skin.get());
    // The file may hold what the editor shows (written back by hand, checked out again).
    reading.state =
        history.Holds(static_cast<std::size_t>(historyIndex), reading.text) ? DiskState::Same : DiskState::Changed;
    return reading;
}

bool CGarbwiseDialog::ReportFileProblem(bool watched, const kernel::FileContent& disk, const std::u16string& why)
{
    // Said once; the open skin stays as it is and no longer matches any file, so a later save
    // writes it again.
    savedIndex = -1;
    diskBytes = disk.error == ERROR_SUCCESS ? disk.bytes : std::string();
    device::EditorChanged();
    if (watched && fileProblemReported)
        return false;
    fileProblemReported = true;
    const std::u16string message = std::u16string(skinPath) + u"\n" + why;
    FlagScope asking(askingAboutFile);
    MessageBoxW(hwnd, message.c_str(), u"", MB_OK | MB_ICONWARNING);
    return false;
}

bool CGarbwiseDialog::AskToReload(bool watched)
{
    const std::u16string message =
        std::u16string(skinPath) + (watched ? u"\nchanged outside the editor. Reload it and lose the unsaved changes?"
                                            : u"\nReload it and lose the unsaved changes?");
    FlagScope asking(askingAboutFile);
    return MessageBoxW(hwnd, message.c_str(), u"Reload skin?", MB_YESNO | MB_ICONQUESTION) == IDYES && skin;
}

void CGarbwiseDialog::TakeFromDisk(std::unique_ptr<CVantelSkin> loaded, const std::u16string& text,
                                   const kernel::FileContent& disk)
{
    // The reload is a step of its own, so the document before it can be had back by undo.
    ShowSkinInPlace(loaded.release());
    history.Truncate(static_cast<std::size_t>(historyIndex) + 1);
    history.Push(text);
    ++historyIndex;
    savedIndex = historyIndex;
    lastRun = 0;
    diskBytes = disk.bytes;
    DocumentChanged();
}

bool CGarbwiseDialog::ReadFromDisk(bool watched, const kernel::FileContent& disk, bool ask)
{
    if (partChecksChanged) {
        StorePartChecks();
        partChecksChanged = false;
        ReapplyCurrentStyle();
    }
    CommitStep();

    DiskReading reading = ClassifyDisk(disk);
    switch (reading.state) {
    case DiskState::Gone:
        return ReportFileProblem(
            watched, disk,
            u"was removed or renamed outside the editor. The skin stays open; \"Save\" writes it again.");
    case DiskState::NotASkin:
        return ReportFileProblem(watched, disk,
                                 u"no longer reads as a skin. The skin stays open as it is; \"Save\" writes it again.");
    case DiskState::Same:
        fileProblemReported = false;
        savedIndex = historyIndex;
        diskBytes = disk.bytes;
        DocumentChanged();
        return true;
    case DiskState::Changed:
        break;
    }
    fileProblemReported = false;
    if (IsModified() && (ask || watched) && !AskToReload(watched)) {
        // The edits stay; the file no longer holds any step, so they stay unsaved.
        diskBytes = disk.bytes;
        savedIndex = -1;
        device::EditorChanged();
        return false;
    }
    TakeFromDisk(std::move(reading.skin), reading.text, disk);
    return true;
}
