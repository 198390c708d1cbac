// The main window: its set-up, opening a skin, switching items and keeping the part list's
// checkboxes and the item's style in step.
#include "ui/garbwise_dialog.h"

#include <string>

#include "app/res_factory.h"
#include "app/skins_folder.h"
#include "backlight/brightness.h"
#include "core/ptr_array.h"
#include "core/text.h"
#include "items/vantel_item.h"
#include "platform/crt/wide.h"
#include "platform/device/desktop.h"
#include "platform/gdi/gdi.h"
#include "platform/user/common_controls.h"
#include "platform/user/message_box.h"
#include "skin/catalogue.h"
#include "skin/item_style.h"
#include "skin/skin_file.h"
#include "skin/vantel_skin.h"

namespace {

constexpr int kItemList = 1003;
constexpr int kPartList = 1006;
constexpr int kSkinLabel = 1007;

// The item list's texts, in item order: battery, program memory, store memory, brightness,
// storage card, storage.
constexpr int kItemTexts[] = {22, 23, 24, 7, 27, 26};
const WCHAR* const kPartNames[] = {u"Icon", u"Indicator", u"Text indicator", u"Text label"};

constexpr UINT kStateImageChecked = 2;
constexpr UINT kStateImageUnchecked = 1;

const WCHAR* startPath = nullptr;

} // namespace

CGarbwiseDialog::CGarbwiseDialog(CResFactory* f, UINT dialogId, UINT menuBarId) : CModalDialog(f, dialogId, menuBarId)
{
    catalogue = NewPtrArray(10);
    backlight = CreateBacklightController();
    dashedPen = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
}

CGarbwiseDialog::~CGarbwiseDialog()
{
    ClearDesktopHooks();
    DestroyEntryArray(catalogue);
    delete catalogue;
    DeleteObject(dashedPen);
    delete skin;
    FreeText(skinPath);
    DestroyObjectArray<CVantelItem>(items);
    delete items;
    delete backlight;
}

void CGarbwiseDialog::SetStartPath(const WCHAR* path) { startPath = path; }

void CGarbwiseDialog::OnInitDialog(HWND window)
{
    CDialog::OnInitDialog(window);

    itemList = GetDlgItem(window, kItemList);
    for (int text : kItemTexts) {
        const WCHAR* shown = factory ? factory->GetString(text) : nullptr;
        SendMessageW(itemList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown ? shown : u""));
    }

    partList = GetDlgItem(window, kPartList);
    const DWORD extended = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE;
    SendMessageW(partList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(extended));
    RECT listClient{};
    GetClientRect(partList, &listClient);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH;
    column.fmt = LVCFMT_LEFT;
    column.cx = listClient.right - listClient.left - GetSystemMetrics(SM_CXHSCROLL);
    SendMessageW(partList, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    for (int row = 0; row < 4; ++row) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<LPWSTR>(kPartNames[row]);
        SendMessageW(partList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }

    // The preview lies under the part list, to the bottom of the window. The list's screen
    // rectangle turns into client coordinates by the title bar's height, since the dialog
    // fills the screen below it.
    RECT list{};
    GetWindowRect(partList, &list);
    RECT client{};
    GetClientRect(window, &client);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    previewArea = RECT{list.left - 1, list.bottom - caption, list.right - 1, client.bottom - 2};

    RegisterDesktopHooks();
    FindDrafts();
    // An installed editor makes the user's skins folder and seeds it now, at the start: the
    // user finds their own copies (in a file manager too) before ever opening the catalogue.
    WCHAR skinsFolder[MAX_PATH];
    GetSkinsFolder(skinsFolder);
}

void CGarbwiseDialog::OpenSkin(int index)
{
    if (!catalogue || index < 0 || index >= catalogue->count)
        return;
    const auto* entry = static_cast<const SkinEntry*>(catalogue->items[index]);
    if (entry && entry->path)
        OpenSkinFile(entry->path);
}

bool CGarbwiseDialog::OpenSkinFile(const WCHAR* path, bool fromDesktop, std::u16string* reason)
{
    SkinFile read = ReadSkinFile(path);
    if (read.failure != SkinFile::Failure::None) {
        // The previous skin, its items and the current item stay as they were.
        MessageBoxW(hwnd, read.message.c_str(), u"", MB_OK);
        if (reason)
            *reason = read.message;
        return false;
    }
    CVantelSkin* opened = read.skin;
    if (!opened)
        return false;
    if (!read.holdsSections) {
        // The device opens any file as a skin, as a skin of defaults. A file handed over from
        // the desktop is more often a slip (a text file, a picture), and a save would write
        // over it: it is refused.
        if (fromDesktop) {
            delete opened;
            const std::u16string message = NotASkinMessage(path);
            MessageBoxW(hwnd, message.c_str(), u"", MB_OK | MB_ICONWARNING);
            if (reason)
                *reason = message;
            return false;
        }
        const std::u16string message = std::u16string(path) +
                                       u" holds no section of a skin: it opens with the editor's defaults, and a "
                                       u"save writes those.";
        MessageBoxW(hwnd, message.c_str(), u"", MB_OK | MB_ICONWARNING);
    }
    FreeText(skinPath);
    skinPath = DupText(path);

    // The label shows the path from the skins folder on; a skin kept elsewhere shows its path.
    const WCHAR* shown = skinPath ? wcsstr(skinPath, u"skins\\") : nullptr;
    SetDlgItemTextW(hwnd, kSkinLabel, shown ? shown : (skinPath ? skinPath : u""));
    ShowSkin(opened);
    StartHistory();
    return true;
}

void CGarbwiseDialog::ShowSkin(CVantelSkin* opened)
{
    delete skin;
    skin = opened;
    RemakeItems();
    SelectItem(0);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void CGarbwiseDialog::RemakeItems()
{
    currentIndex = -1;
    PtrArray* made = NewPtrArray(10);
    for (int kind = ITEM_BATTERY; made && kind <= ITEM_STORAGE; ++kind) {
        ItemDescriptor descriptor;
        descriptor.kind = kind;
        CVantelItem* item = CreateItem(skin, descriptor, backlight);
        // A position is kept even for an item that could not be made, so positions stay kinds.
        if (made->Push(item) != 0)
            delete item;
    }
    // The old items borrowed the old skin's styles and controller: they go now and are never
    // drawn again.
    currentItem = nullptr;
    DestroyObjectArray<CVantelItem>(items);
    delete items;
    items = made;
}

void CGarbwiseDialog::SelectItem(int index)
{
    if (!skin || !items)
        return;
    if (currentIndex != -1)
        StorePartChecks();
    currentIndex = index;
    SendMessageW(itemList, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (index < 0 || index >= items->count)
        return;
    currentItem = static_cast<CVantelItem*>(items->items[index]);
    if (currentItem)
        currentItem->SetOrigin(previewArea.left + 4, previewArea.top + 4);
    ItemStyle* style = currentItem ? currentItem->GetStyle() : nullptr;
    if (style) {
        const bool shown[] = {style->iconVisible, style->GetIndicatorVisible(), style->GetTextVisible(),
                              style->GetLabelVisible()};
        for (int row = 0; row < 4; ++row) {
            LVITEMW item{};
            item.stateMask = LVIS_STATEIMAGEMASK;
            item.state = INDEXTOSTATEIMAGEMASK(shown[row] ? kStateImageChecked : kStateImageUnchecked);
            SendMessageW(partList, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        }
    }
    SelectPart(0);
    InvalidateRect(hwnd, nullptr, TRUE);
    device::EditorChanged();
}

void CGarbwiseDialog::StorePartChecks()
{
    ItemStyle* style = currentItem ? currentItem->GetStyle() : nullptr;
    if (!style)
        return;
    style->iconVisible = IsPartChecked(0);
    style->SetIndicatorVisible(IsPartChecked(1));
    style->SetTextVisible(IsPartChecked(2));
    style->SetLabelVisible(IsPartChecked(3));
}

bool CGarbwiseDialog::IsPartChecked(int row)
{
    const auto state =
        static_cast<UINT>(SendMessageW(partList, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == kStateImageChecked;
}

void CGarbwiseDialog::SelectPart(int row)
{
    LVITEMW item{};
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(partList, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    SendMessageW(partList, LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(row));
}

int CGarbwiseDialog::CurrentPart() { return static_cast<int>(SendMessageW(partList, LVM_GETSELECTIONMARK, 0, 0)); }

bool CGarbwiseDialog::OnNotify(HWND window, WPARAM wParam, LPARAM)
{
    // Every change of the part list, the user's or the window's own, leads to a repaint in
    // which the painter stores the checkboxes into the style.
    if (static_cast<int>(wParam) == kPartList && currentItem) {
        partChecksChanged = true;
        InvalidateRect(window, nullptr, TRUE);
        return true;
    }
    return false;
}

INT_PTR CGarbwiseDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CONTEXTMENU:
        if (!skin)
            break;
        ShowPartMenu();
        return 1;
    case WM_MOUSEMOVE:
        OnStylusMove(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 1;
    case WM_LBUTTONDOWN:
        OnStylusDown(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 1;
    case WM_LBUTTONUP:
        OnStylusUp(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 1;
    case WM_KEYDOWN:
        if (OnKeyDown(wParam))
            return 1;
        break;
    case kFileChangedMessage:
        OnFileChanged();
        return 1;
    case kDesktopStartedMessage:
        // A skin named on the command line opens as one from the desktop, once the window shows:
        // a box that refuses it then stands over the editor rather than an empty screen.
        if (const WCHAR* path = startPath) {
            startPath = nullptr;
            startedWithPath = true;
            OpenSkinFile(path, true);
        }
        // What a switch of the screen profile carried over.
        TakeUpCarryOver();
        device::EditorChanged();
        if (carriedOver)
            device::ShowStatusNote(u"The screen profile changed: the undo history starts afresh.");
        // Drafts left by an editor that did not end as it should are offered once the window shows.
        OfferDrafts();
        return 1;
    case WM_TIMER:
        if (wParam == kDraftTimer) {
            WriteDraftNow();
            return 1;
        }
        break;
    case kDeviceChangedMessage:
        OnDeviceChanged();
        return 1;
    default:
        break;
    }
    return CDialog::DialogProc(window, message, wParam, lParam);
}

void CGarbwiseDialog::ReapplyCurrentStyle()
{
    if (currentItem)
        currentItem->SetStyle(currentItem->GetStyle());
}
