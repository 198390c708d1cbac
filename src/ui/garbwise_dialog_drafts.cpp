// The main window's drafts and its questions before unsaved changes go: the draft of the open
// document is written a second after a change (so a crash, a kill or a power cut loses at most
// that second), removed once the document matches its file again or the user lets the changes
// go, and offered back at the next start.
#include <string>

#include "app/module_folder.h"
#include "core/ptr_array.h"
#include "core/text.h"
#include "platform/crt/wide.h"
#include "platform/device/desktop.h"
#include "platform/kernel/files.h"
#include "platform/user/message_box.h"
#include "skin/vantel_skin.h"
#include "ui/drafts.h"
#include "ui/garbwise_dialog.h"

namespace {

constexpr int kSkinLabel = 1007;

std::string carryOverFile;

std::u16string FileNameOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::u16string CGarbwiseDialog::SettleChanges()
{
    if (!skin)
        return {};
    if (Busy())
        return u"the running editor is busy; try again";
    if (partChecksChanged) {
        StorePartChecks();
        partChecksChanged = false;
        ReapplyCurrentStyle();
    }
    CommitStep();
    if (!IsModified())
        return {};
    const std::u16string question = u"Save changes to " + FileNameOf(skinPath ? skinPath : u"") + u"?";
    askingAboutFile = true;
    const int answer = MessageBoxW(hwnd, skinPath ? skinPath : u"", question.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
    askingAboutFile = false;
    if (answer == IDYES)
        return WriteSkin(skinPath) ? std::u16string() : u"the open skin's changes could not be saved";
    if (answer == IDNO) {
        DiscardDraft();
        return {};
    }
    return u"cancelled: the open skin keeps its unsaved changes";
}

void CGarbwiseDialog::DocumentChanged()
{
    device::EditorChanged();
    if (!hwnd || draftDue)
        return;
    draftDue = SetTimer(hwnd, kDraftTimer, 1000, nullptr) != 0;
}

void CGarbwiseDialog::WriteDraftNow()
{
    if (draftDue) {
        KillTimer(hwnd, kDraftTimer);
        draftDue = false;
    }
    if (!skin || !skinPath)
        return;
    if (IsModified())
        drafts::Write(skinPath, SkinText(skin));
    else
        drafts::Remove(skinPath);
}

void CGarbwiseDialog::DiscardDraft()
{
    if (skinPath)
        drafts::Remove(skinPath);
}

void CGarbwiseDialog::FindDrafts() { draftsFound = drafts::Pending(); }

void CGarbwiseDialog::OfferDrafts()
{
    // Only the drafts found at the start, left by an editor that did not end as it should; and
    // not over changes made since.
    const std::vector<drafts::Draft> found = std::move(draftsFound);
    draftsFound.clear();
    if (IsModified())
        return;
    for (const drafts::Draft& draft : found) {
        // A start with a skin named offers only that skin's draft; the others wait.
        if (startedWithPath && (!skinPath || draft.skinPath != skinPath))
            continue;
        const std::u16string question = u"Recover unsaved changes to " + FileNameOf(draft.skinPath) + u"?";
        std::u16string message = draft.skinPath;
        if (draft.skinGone)
            message += u"\nThe file no longer exists: the changes open under its old path, and \"Save as...\" gives "
                       u"them another name.";
        askingAboutFile = true;
        const int answer = MessageBoxW(hwnd, message.c_str(), question.c_str(), MB_YESNO | MB_ICONQUESTION);
        askingAboutFile = false;
        if (answer == IDYES && RecoverDraft(draft.skinPath, draft.text, draft.skinGone))
            return;
        if (answer == IDNO)
            drafts::Remove(draft.skinPath);
    }
}

bool CGarbwiseDialog::RecoverDraft(const std::u16string& path, const std::u16string& text, bool skinGone)
{
    if (!skinGone) {
        // The skin as its file holds it, then the draft as one unsaved step over it.
        if ((!skinPath || path != skinPath) && !OpenSkinFile(path.c_str()))
            return false;
        if (!ShowSnapshot(text))
            return false;
        CommitStep();
        DocumentChanged();
        return true;
    }
    WCHAR folder[MAX_PATH] = {0};
    GetPathFolder(folder, path.c_str());
    CVantelSkin* made = SkinFromText(text, folder);
    if (!made)
        return false;
    FreeText(skinPath);
    skinPath = DupText(path.c_str());
    const WCHAR* shown = skinPath ? wcsstr(skinPath, u"skins\\") : nullptr;
    SetDlgItemTextW(hwnd, kSkinLabel, shown ? shown : (skinPath ? skinPath : u""));
    ShowSkin(made);
    // No file holds this document: every step is unsaved until a save writes one.
    history.Reset(text);
    historyIndex = 0;
    savedIndex = -1;
    lastRun = 0;
    diskBytes.clear();
    fileProblemReported = true;
    WatchOpenFile();
    DocumentChanged();
    return true;
}

void CGarbwiseDialog::SetCarryOverFile(const std::string& hostPath) { carryOverFile = hostPath; }

std::string CGarbwiseDialog::WriteCarryOver()
{
    if (!skin || !skinPath)
        return {};
    if (partChecksChanged) {
        StorePartChecks();
        partChecksChanged = false;
        ReapplyCurrentStyle();
    }
    CommitStep();
    drafts::CarryOver carry;
    carry.skinPath = skinPath;
    carry.item = currentIndex;
    carry.part = CurrentPart();
    carry.modified = IsModified();
    if (carry.modified)
        carry.text = SkinText(skin);
    return drafts::WriteCarryOver(carry);
}

void CGarbwiseDialog::TakeUpCarryOver()
{
    if (carryOverFile.empty())
        return;
    const std::optional<drafts::CarryOver> carry = drafts::TakeCarryOver(carryOverFile);
    carryOverFile.clear();
    if (!carry)
        return;
    const kernel::FileContent file = kernel::ReadRegularFile(kernel::HostPath(carry->skinPath.c_str()), 1, true);
    const bool gone = file.error == ERROR_FILE_NOT_FOUND || file.error == ERROR_PATH_NOT_FOUND;
    if (carry->modified) {
        if (!RecoverDraft(carry->skinPath, carry->text, gone))
            return;
    } else if (gone || !OpenSkinFile(carry->skinPath.c_str())) {
        return;
    }
    carriedOver = true;
    if (items && carry->item >= 0 && carry->item < items->count)
        SelectItem(carry->item);
    if (carry->part >= 0 && carry->part <= 3)
        SelectPart(carry->part);
    InvalidateRect(hwnd, nullptr, TRUE);
}
