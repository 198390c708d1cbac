// The dialog templates and menu bars of the editor. Positions and sizes are dialog units.
#include <iterator>

#include "platform/user/controls.h"
#include "resources/resources.h"

namespace resources {
namespace {

// Styles of the common controls as the templates use them.
constexpr DWORD kDropDownList = 0x0003;    // CBS_DROPDOWNLIST
constexpr DWORD kReport = 0x0001;          // LVS_REPORT
constexpr DWORD kSingleSelection = 0x0004; // LVS_SINGLESEL
constexpr DWORD kShowSelAlways = 0x0008;   // LVS_SHOWSELALWAYS
constexpr DWORD kNoColumnHeader = 0x4000;  // LVS_NOCOLUMNHEADER
constexpr DWORD kPopup = WS_POPUP | DS_SETFONT;

// clang-format off
const ControlTemplate kEditControls[] = {
    {u"STATIC", u"Name", 1000, SS_LEFT, 0, 3, 10, 27, 8},
    {u"EDIT", u"", 1002, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 3, 20, 123, 14},
};
const DialogTemplate kEdit = {kPopup | WS_CAPTION | WS_SYSMENU, u"Edit", u"MS Shell Dlg", 8, 130, 58,
                              kEditControls, std::size(kEditControls)};

const ControlTemplate kMainControls[] = {
    {u"BUTTON", u"Menu", 1001, BS_PUSHBUTTON | WS_TABSTOP, 0, 3, 2, 32, 14},
    {u"STATIC", u"<- Open skin", 1007, SS_LEFT | SS_NOPREFIX, 0, 37, 4, 118, 8},
    {u"COMBOBOX", u"", 1003, kDropDownList | WS_VSCROLL | WS_TABSTOP, 0, 2, 17, 155, 81},
    {u"SysListView32", u"", 1006, kReport | kSingleSelection | kShowSelAlways | kNoColumnHeader | WS_BORDER | WS_TABSTOP, 0, 2, 31, 155, 46},
};
// The main window carries the title "Vantel Garbwise", so a second start finds it.
const DialogTemplate kMain = {kPopup, u"Vantel Garbwise", u"MS Shell Dlg", 8, 160, 158,
                              kMainControls, std::size(kMainControls)};

const MenuBarButton kOkCancelButtons[] = {{IDOK, u"    OK    "}, {IDCANCEL, u"    Cancel   "}};
const MenuBarTemplate kOkCancel = {kOkCancelButtons, std::size(kOkCancelButtons)};
const MenuBarButton kOkButtons[] = {{IDOK, u"    OK    "}};
const MenuBarTemplate kOk = {kOkButtons, std::size(kOkButtons)};

// The shell shows a program that carries this marker at the screen's own resolution.
const WORD kHighResolutionAware = 1;

const ResourceEntry kTable[] = {
    {RT_DIALOG, MAKEINTRESOURCEW(kEditDialog), &kEdit, sizeof(kEdit)},
    {RT_DIALOG, MAKEINTRESOURCEW(kMainDialog), &kMain, sizeof(kMain)},
    {RT_MENU, MAKEINTRESOURCEW(kOkCancelBar), &kOkCancel, sizeof(kOkCancel)},
    {RT_MENU, MAKEINTRESOURCEW(kOkBar), &kOk, sizeof(kOk)},
    {u"CEUX", u"HI_RES_AWARE", &kHighResolutionAware, sizeof(kHighResolutionAware)},
};
// clang-format on

} // namespace

const ResourceEntry* Table(std::size_t* count)
{
    *count = std::size(kTable);
    return kTable;
}

void Register(HINSTANCE instance)
{
    std::size_t count = 0;
    const ResourceEntry* table = Table(&count);
    user::RegisterResources(instance, table, count);
    table = SecondaryTable(&count);
    user::RegisterResources(instance, table, count);
}

} // namespace resources
