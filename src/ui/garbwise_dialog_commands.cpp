// The main window's commands: the "Menu" button's popup with the catalogue, the part menu,
// the save prompt, "Save as...", bold, copying geometry, and the commands that run the
// secondary dialogs.
#include <string>

#include "app/module_folder.h"
#include "app/res_factory.h"
#include "app/skins_folder.h"
#include "core/ptr_array.h"
#include "items/vantel_item.h"
#include "platform/crt/wide.h"
#include "platform/kernel/files.h"
#include "platform/user/common_controls.h"
#include "platform/user/menu.h"
#include "platform/user/message_box.h"
#include "resources/resources.h"
#include "skin/catalogue.h"
#include "skin/item_style.h"
#include "skin/skin_file.h"
#include "skin/vantel_skin.h"
#include "items/brightness_today.h"
#include "ui/color_dialog_ex.h"
#include "ui/color_selector.h"
#include "ui/device_explorer.h"
#include "ui/edit_dialog.h"
#include "ui/geometry_dialog.h"
#include "ui/sample_painter.h"
#include "ui/tune_zones_dialog.h"
#include "ui/garbwise_dialog.h"

namespace {

enum Command : WORD {
    kSave = CGarbwiseDialog::kSaveCommand,
    kSaveAs = CGarbwiseDialog::kSaveAsCommand,
    kChangeIcon = 102,
    kTuneZones = 103,
    kCustomizeColor = 106,
    kBold = 107,
    kApplyToIndicators = 108,
    kApplyToBrightness = 109,
    kGeometry = 110,
    kEditLabel = 111,
    kEditColors = 112,
    kMenuButton = 1001,
    kItemList = 1003,
    kFirstSkin = 2000,
};

constexpr int kEditControl = 1002;
// Pictures beyond this are compared by the copy itself (the icon loader refuses them anyway).
constexpr std::size_t kIconCopyLimit = std::size_t{64} << 20;

// Characters a file name on the device cannot hold.
bool RefusedInName(WCHAR c)
{
    return c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
           c == u'>' || c == u'|';
}

std::u16string Quoted(WCHAR c)
{
    if (c < 0x20)
        return u"a control character";
    return std::u16string(u"\"") + c + u"\"";
}

// Characters the skin file cannot hold in a value: it would read back as another key or section.
bool RefusedInValue(WCHAR c) { return c == u'[' || c == u'='; }

// The first character of text that refused answers true for, or null.
const WCHAR* FirstRefused(const WCHAR* text, bool (*refused)(WCHAR))
{
    for (; *text; ++text) {
        if (refused(*text))
            return text;
    }
    return nullptr;
}

// A file at path that a save would write over although it holds no skin: another kind of
// file, one of bad bytes, or one that cannot be read. A missing file or a folder is not (the
// save itself refuses a folder, with its reason).
bool HoldsOtherThanSkin(const WCHAR* path)
{
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    return !ReadSkinFile(path, false).holdsSections;
}

std::u16string NotASkinQuestion(const WCHAR* path)
{
    return std::u16string(path) + u" is not a skin. Replace it with this skin?";
}

} // namespace

bool CGarbwiseDialog::OnCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    const WORD id = LOWORD(wParam);
    if (id == kMenuButton) {
        ShowMainMenu();
        return true;
    }
    if (id == kItemList) {
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            SelectItem(static_cast<int>(SendMessageW(itemList, CB_GETCURSEL, 0, 0)));
            InvalidateRect(window, &previewArea, TRUE);
            CommitStep();
            return true;
        }
    } else if (id >= kSave && id <= kEditColors) {
        switch (id) {
        case kSave:
            if (skin)
                SavePrompt();
            break;
        case kSaveAs:
            SaveAs();
            break;
        case kChangeIcon:
            ChangeIcon();
            break;
        case kTuneZones:
            TuneZones();
            break;
        case kCustomizeColor:
            CustomizeColor();
            break;
        case kBold:
            ToggleBold();
            break;
        case kApplyToIndicators:
            CopyGeometry(false);
            break;
        case kApplyToBrightness:
            CopyGeometry(true);
            break;
        case kGeometry:
            EditGeometry();
            break;
        case kEditLabel:
            EditLabel();
            break;
        case kEditColors:
            EditColors();
            break;
        default:
            break;
        }
        // Each command, with the dialog it ran, is one step of the history.
        CommitStep();
        CheckPendingFileChange();
    } else if (id >= kFirstSkin) {
        OpenSkin(id - kFirstSkin);
        return true;
    }
    return CDialog::OnCommand(window, wParam, lParam);
}

HMENU CGarbwiseDialog::BuildMainMenu()
{
    DestroyEntryArray(catalogue);
    HMENU menu = CreatePopupMenu();
    HMENU open = CreatePopupMenu();
    WCHAR folder[MAX_PATH] = {0};
    if (!GetSkinsFolder(folder))
        MakeModulePath(folder, u"skins");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(open), u"Open");
    if (skin) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, kSave, u"Save");
        AppendMenuW(menu, MF_STRING, kSaveAs, u"Save as...");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, kEditColors, u"Edit colors");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, kApplyToIndicators, u"Apply to indicators");
        AppendMenuW(menu, MF_STRING, kApplyToBrightness, u"Apply to brightness");
    }
    BuildSkinMenu(open, folder, catalogue);
    return menu;
}

void CGarbwiseDialog::ShowMainMenu()
{
    HMENU menu = BuildMainMenu();
    RECT button{};
    GetClientRect(GetDlgItem(hwnd, kMenuButton), &button);
    POINT at{0, button.bottom + 2};
    ClientToScreen(hwnd, &at);
    TrackPopupMenuEx(menu, TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, hwnd, nullptr);
    DestroyMenu(menu);
}

HMENU CGarbwiseDialog::BuildPartMenu(int part)
{
    HMENU menu = CreatePopupMenu();
    const ItemStyle* style = currentItem ? currentItem->GetStyle() : nullptr;
    if (!style || part < 0 || part > 3)
        return menu;
    switch (part) {
    case 0:
        AppendMenuW(menu, MF_STRING, kChangeIcon, u"Change icon");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, kGeometry, u"Geometry");
        break;
    case 1:
        AppendMenuW(menu, MF_STRING, kTuneZones, u"Tune zones");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, kGeometry, u"Geometry");
        break;
    default: {
        const bool bold = part == 2 ? style->textBold : style->labelBold;
        AppendMenuW(menu, MF_STRING | (bold ? MF_CHECKED : MF_UNCHECKED), kBold, u"Bold");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, kGeometry, u"Geometry");
        AppendMenuW(menu, MF_STRING, kCustomizeColor, u"Customize color");
        if (part == 3)
            AppendMenuW(menu, MF_STRING, kEditLabel, u"Edit label");
        break;
    }
    }
    return menu;
}

void CGarbwiseDialog::ShowPartMenu()
{
    const int part = CurrentPart();
    if (part == -1)
        return;
    RECT row{};
    row.top = 0;
    row.left = LVIR_BOUNDS;
    if (!SendMessageW(partList, LVM_GETSUBITEMRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&row)))
        return;
    HMENU menu = BuildPartMenu(part);
    POINT at{row.left, row.bottom + 2};
    ClientToScreen(partList, &at);
    TrackPopupMenuEx(menu, TPM_NONOTIFY, at.x, at.y, hwnd, nullptr);
    DestroyMenu(menu);
}

bool CGarbwiseDialog::WriteSkin(const WCHAR* path, bool replaceAgreed)
{
    if (!path)
        return false;
    if (!replaceAgreed && HoldsOtherThanSkin(path) &&
        MessageBoxW(hwnd, NotASkinQuestion(path).c_str(), u"Save skin", MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) !=
            IDYES)
        return false;
    if (!ConfirmDrawable(path))
        return false;
    if (SaveSkin(path, skin)) {
        OnSaved(path);
        return true;
    }
    // The device's editor said nothing; here the failure is reported with its reason and
    // nothing is lost: the document stays open with its changes, and the old file as it was.
    const std::string reason = kernel::DescribeError(GetLastError());
    const std::u16string message = u"Could not save skin: " + std::u16string(path) + u": " + wide::FromUtf8(reason);
    MessageBoxW(hwnd, message.c_str(), u"", MB_OK | MB_ICONERROR);
    return false;
}

bool CGarbwiseDialog::SavePrompt()
{
    if (MessageBoxW(hwnd, skinPath ? skinPath : u"", u"Save skin?", MB_YESNO) != IDYES)
        return true;
    return WriteSkin(skinPath);
}

bool CGarbwiseDialog::OnOK(HWND, WPARAM, LPARAM)
{
    // A save that failed keeps the window open, so the changes are not thrown away. Changes
    // the user let go ("No") leave no draft behind.
    if (!skin)
        return true;
    if (!SavePrompt())
        return false;
    DiscardDraft();
    return true;
}

void CGarbwiseDialog::SaveAs()
{
    if (!skin)
        return;
    CEditDialog dialog(factory, resources::kEditDialog, resources::kOkCancelBar, kEditControl);
    dialog.SetText(u"newskin");
    // The name is asked again until it makes a path the device can write, or the user cancels.
    while (dialog.DoModal(hwnd)) {
        const WCHAR* name = dialog.GetText();
        if (const WCHAR* refused = FirstRefused(name, RefusedInName)) {
            const std::u16string message = u"A skin name cannot hold " + Quoted(*refused) + u".";
            MessageBoxW(hwnd, message.c_str(), u"Save skin", MB_OK | MB_ICONWARNING);
            continue;
        }
        WCHAR folder[MAX_PATH];
        GetPathFolder(folder, skinPath ? skinPath : u"");
        WCHAR path[MAX_PATH];
        const int written = swprintf(path, MAX_PATH, u"%s%s.skin.ini", folder, name);
        if (written < 0 || written >= MAX_PATH) {
            const std::u16string message =
                u"The name makes the path longer than 259 characters: " + std::u16string(folder) + name + u".skin.ini";
            MessageBoxW(hwnd, message.c_str(), u"Save skin", MB_OK | MB_ICONWARNING);
            continue;
        }
        // An existing file is replaced only on an explicit Yes (Enter answers No); No returns to
        // the name with the typed text. A new name keeps the device's box.
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
            const std::u16string question =
                HoldsOtherThanSkin(path) ? NotASkinQuestion(path) : std::u16string(path) + u" exists. Replace it?";
            if (MessageBoxW(hwnd, question.c_str(), u"Save skin", MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) != IDYES)
                continue;
            WriteSkin(path, true);
            break;
        }
        MessageBoxW(hwnd, path, u"Save skin", MB_OK);
        WriteSkin(path);
        break;
    }
}

void CGarbwiseDialog::ToggleBold()
{
    ItemStyle* style = currentItem ? currentItem->GetStyle() : nullptr;
    if (!style)
        return;
    const int part = CurrentPart();
    if (part == 2)
        style->textBold = !style->textBold;
    else if (part == 3)
        style->labelBold = !style->labelBold;
    ReapplyCurrentStyle();
    InvalidateRect(hwnd, &previewArea, FALSE);
}

void CGarbwiseDialog::CopyGeometry(bool toBrightness)
{
    const ItemStyle* source = currentItem ? currentItem->GetStyle() : nullptr;
    if (!source || !items)
        return;
    int iconX = 0;
    int iconY = 0;
    source->GetIconPos(&iconX, &iconY);
    for (int i = 0; i < items->count; ++i) {
        auto* item = static_cast<CVantelItem*>(items->items[i]);
        if (!item || item == currentItem || (item->GetKind() == ITEM_BRIGHTNESS) != toBrightness)
            continue;
        ItemStyle* target = item->GetStyle();
        if (!target)
            continue;
        target->SetIconPos(iconX, iconY);
        target->indicatorRect = source->indicatorRect;
        target->textRect = source->textRect;
        target->labelRect = source->labelRect;
        item->SetStyle(target);
    }
}

void CGarbwiseDialog::EditLabel()
{
    ItemStyle* style = currentItem ? currentItem->GetStyle() : nullptr;
    if (!style)
        return;
    CEditDialog dialog(factory, resources::kEditDialog, resources::kOkCancelBar, kEditControl);
    dialog.SetText(currentItem->GetLabel() ? currentItem->GetLabel() : u"");
    while (dialog.DoModal(hwnd)) {
        // The skin file cannot store a label with these: it would read back as something else.
        const WCHAR* text = dialog.GetText();
        if (const WCHAR* refused = FirstRefused(text, RefusedInValue)) {
            const std::u16string message =
                u"A label cannot hold " + Quoted(*refused) + u": the skin file cannot store it.";
            MessageBoxW(hwnd, message.c_str(), u"Edit label", MB_OK | MB_ICONWARNING);
            continue;
        }
        style->SetLabel(text);
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    }
}

void CGarbwiseDialog::ChangeIcon()
{
    ItemStyle* style = currentItem ? currentItem->GetStyle() : nullptr;
    if (!style)
        return;
    WCHAR folder[MAX_PATH];
    GetPathFolder(folder, skinPath ? skinPath : u"");
    CDeviceExplorer explorer(factory, resources::kExplorerDialog, resources::kOkCancelBar);
    StringCchCopyW(explorer.currentFolder, CDeviceExplorer::kPathSize, folder);
    if (!explorer.DoModal(hwnd))
        return;
    // Nor can the file hold a name with these: the rest of its section would read back lost.
    if (const WCHAR* refused = FirstRefused(explorer.chosenFile, RefusedInValue)) {
        const std::u16string message =
            u"An icon's file name cannot hold " + Quoted(*refused) + u": the skin file cannot store it.";
        MessageBoxW(hwnd, message.c_str(), u"Change icon", MB_OK | MB_ICONWARNING);
        return;
    }
    // The skin names its icon by the bare file name and finds it beside itself: a picture from
    // another folder is copied there first, when the user agrees.
    WCHAR skinFolder[CDeviceExplorer::kPathSize];
    StringCchCopyW(skinFolder, CDeviceExplorer::kPathSize, folder);
    const std::size_t length = wcslen(skinFolder);
    if (length > 1 && skinFolder[length - 1] == u'\\')
        skinFolder[length - 1] = 0;
    // Host folder names differ by letter case; the same file reached by another name is found
    // the same below and used as it is.
    if (wcscmp(skinFolder, explorer.currentFolder) != 0 &&
        !CopyIconIntoSkinFolder(std::u16string(explorer.currentFolder) + u"\\" + explorer.chosenFile,
                                std::u16string(folder) + explorer.chosenFile))
        return;
    style->SetIconFile(explorer.chosenFile);
    style->LoadIcon(folder);
    InvalidateRect(hwnd, nullptr, FALSE);
}

bool CGarbwiseDialog::CopyIconIntoSkinFolder(const std::u16string& from, const std::u16string& to)
{
    const std::u16string offer =
        from + u" lies outside the skin's folder, where the skin finds its icons. Copy it to " + to + u"?";
    if (MessageBoxW(hwnd, offer.c_str(), u"Change icon", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // The same picture there already is simply used.
        const kernel::FileContent there = kernel::ReadRegularFile(kernel::HostPath(to.c_str()), kIconCopyLimit);
        const kernel::FileContent chosen = kernel::ReadRegularFile(kernel::HostPath(from.c_str()), kIconCopyLimit);
        if (there.error == ERROR_SUCCESS && chosen.error == ERROR_SUCCESS && there.bytes == chosen.bytes)
            return true;
        const std::u16string question = to + u" exists. Replace it?";
        if (MessageBoxW(hwnd, question.c_str(), u"Change icon", MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) != IDYES)
            return false;
    }
    if (CopyFileW(from.c_str(), to.c_str(), FALSE))
        return true;
    const std::u16string message =
        u"Could not copy the picture to " + to + u": " + wide::FromUtf8(kernel::DescribeError(GetLastError()));
    MessageBoxW(hwnd, message.c_str(), u"Change icon", MB_OK | MB_ICONERROR);
    return false;
}

void CGarbwiseDialog::TuneZones()
{
    if (!currentItem || !currentItem->GetIndicator() || !currentItem->GetStyle())
        return;
    auto* dialog = new CTuneZonesDialog(factory, resources::kZonesDialog, resources::kOkCancelBar);
    dialog->style = currentItem->GetStyle();
    if (dialog->DoModal(hwnd)) {
        // The bar takes the new zones now, not at some later change of the style.
        ReapplyCurrentStyle();
        InvalidateRect(hwnd, &previewArea, TRUE);
    }
    delete dialog;
}

void CGarbwiseDialog::CustomizeColor()
{
    ItemStyle* style = currentItem ? currentItem->GetStyle() : nullptr;
    if (!style)
        return;
    const bool label = CurrentPart() == 3;
    CColorSelector selector(factory, resources::kColorSelectorDialog, resources::kOkCancelBar);
    selector.colour = label ? style->labelColor : style->textColor;
    if (!selector.DoModal(hwnd))
        return;
    if (label) {
        style->labelColor = selector.colour;
        style->labelColorSet = true;
    } else {
        style->textColor = selector.colour;
        style->textColorSet = true;
    }
    InvalidateRect(hwnd, &previewArea, FALSE);
}

void CGarbwiseDialog::EditGeometry()
{
    ItemStyle* style = currentItem ? currentItem->GetStyle() : nullptr;
    const int part = CurrentPart();
    if (!style || part < 0 || part > 3)
        return;
    GeometryExchange.sizeEditable = part != 0;
    if (part == 0) {
        int x = 0;
        int y = 0;
        style->GetIconPos(&x, &y);
        const RECT icon = style->GetIconRect();
        GeometryExchange.left = x;
        GeometryExchange.top = y;
        GeometryExchange.right = icon.right;
        GeometryExchange.bottom = icon.bottom;
    } else {
        const RECT& r = part == 1 ? style->indicatorRect : part == 2 ? style->textRect : style->labelRect;
        GeometryExchange.left = r.left;
        GeometryExchange.top = r.top;
        GeometryExchange.right = r.right;
        GeometryExchange.bottom = r.bottom;
    }
    HINSTANCE instance = factory ? factory->hInstance : nullptr;
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(resources::kGeometryDialog), RT_DIALOG);
    const auto* dialogTemplate = static_cast<LPCDLGTEMPLATEW>(LoadResource(instance, found));
    if (dialogTemplate && DialogBoxIndirectParamW(instance, dialogTemplate, hwnd, GeometryDialogProc, 0) == IDOK) {
        if (part == 0) {
            style->SetIconPos(GeometryExchange.left, GeometryExchange.top);
        } else {
            RECT& r = part == 1 ? style->indicatorRect : part == 2 ? style->textRect : style->labelRect;
            r = RECT{GeometryExchange.left, GeometryExchange.top, GeometryExchange.right, GeometryExchange.bottom};
        }
    }
    ReapplyCurrentStyle();
    InvalidateRect(hwnd, &previewArea, TRUE);
}

void CGarbwiseDialog::EditColors()
{
    if (!currentItem || !items || !skin)
        return;
    auto itemAt = [this](int index) {
        return index < items->count ? static_cast<CVantelItem*>(items->items[index]) : nullptr;
    };
    CVantelItem* battery = itemAt(ITEM_BATTERY);
    CVantelItem* brightness = itemAt(ITEM_BRIGHTNESS);
    auto* sample = new CVantelSample(battery ? battery->GetIndicator() : nullptr,
                                     brightness ? dynamic_cast<CBrighnessToday*>(brightness->GetIndicator()) : nullptr);
    auto* dialog = new CColorDialogEx(factory, resources::kColorDialog, resources::kOkBar);
    dialog->skin = skin;
    dialog->SetSamplePainter(sample);
    if (dialog->DoModal(hwnd)) {
        for (ItemStyle* style : {skin->GetBatteryStyle(), skin->GetMemoryStyle(), skin->GetStoreStyle(),
                                 skin->GetStorageStyle(), skin->GetCardStyle(), skin->GetBrightnessStyle()}) {
            if (!style)
                continue;
            if (!style->labelColorSet)
                style->labelColor = skin->sharedLabelColor;
            if (!style->textColorSet)
                style->textColor = skin->sharedStatusColor;
        }
    }
    delete dialog;
    delete sample;
    // The palettes changed in the document while the dialog ran: the preview shows them now.
    InvalidateRect(hwnd, nullptr, TRUE);
}
