// The templates of the secondary dialogs: zones, geometry, colours and the device explorer.
// Positions and sizes are dialog units. Up-downs sit at the bottom edge in the template and move
// beside the number field made just before them.
#include <iterator>

#include "platform/user/common_controls.h"
#include "platform/user/controls.h"
#include "resources/resources.h"

namespace resources {
namespace {

constexpr DWORD kPopup = WS_POPUP | DS_SETFONT;
constexpr int kNoId = -1;
constexpr DWORD kNumberField = ES_NUMBER | WS_BORDER | WS_TABSTOP;
// The geometry dialog's X and Y take a leading minus as well, so they are not digits-only: the
// dialog keeps what is typed to a signed number.
constexpr DWORD kSignedField = WS_BORDER | WS_TABSTOP;
constexpr DWORD kZoneArrows = UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
constexpr DWORD kGeometryArrows = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
constexpr DWORD kColorTree =
    TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP | WS_BORDER | WS_TABSTOP;
constexpr DWORD kSlider = TBS_NOTICKS | WS_TABSTOP;
constexpr DWORD kChannelField = ES_NUMBER | WS_BORDER | WS_DISABLED;

// clang-format off
// Each up-down comes right after its field, so that it attaches to it.
const ControlTemplate kZonesControls[] = {
    {u"STATIC", u"Red zone", 1058, SS_RIGHT, 0, 0, 10, 64, 10},
    {u"EDIT", u"", 1031, kNumberField, 0, 68, 8, 25, 12},
    {u"msctls_updown32", u"", 1033, kZoneArrows, 0, 0, 146, 11, 12},
    {u"STATIC", u" (%)", kNoId, SS_LEFT, 0, 94, 8, 16, 10},
    {u"STATIC", u"Yellow zone", 1059, SS_RIGHT, 0, 0, 24, 64, 10},
    {u"EDIT", u"", 1037, kNumberField, 0, 68, 24, 25, 12},
    {u"msctls_updown32", u"", 1038, kZoneArrows, 0, 0, 146, 11, 12},
    {u"STATIC", u" (%)", kNoId, SS_LEFT, 0, 94, 24, 16, 10},
    {u"BUTTON", u"Show all zones simultaneously", 1086, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 5, 50, 111, 10},
};
const DialogTemplate kZones = {kPopup | WS_CAPTION | WS_SYSMENU, u"Misc", u"System", 8, 138, 146,
                               kZonesControls, std::size(kZonesControls)};

const ControlTemplate kGeometryControls[] = {
    {u"STATIC", u"X", 1041, SS_RIGHT, 0, 0, 6, 10, 8},
    {u"EDIT", u"", 1014, kSignedField, 0, 12, 4, 25, 14},
    {u"msctls_updown32", u"", 1040, kGeometryArrows, 0, 0, 83, 11, 14},
    {u"STATIC", u"Width", 1063, SS_RIGHT, 0, 42, 6, 35, 8},
    {u"EDIT", u"", 1039, kNumberField, 0, 80, 4, 25, 14},
    {u"msctls_updown32", u"", 1043, kGeometryArrows, 0, 0, 83, 11, 14},
    {u"STATIC", u"Height", 1064, SS_RIGHT, 0, 42, 21, 35, 8},
    {u"EDIT", u"", 1045, kNumberField, 0, 80, 19, 25, 14},
    {u"msctls_updown32", u"", 1046, kGeometryArrows, 0, 0, 83, 11, 14},
    {u"STATIC", u"Y", 1047, SS_RIGHT, 0, 0, 22, 10, 8},
    {u"EDIT", u"", 1016, kSignedField, 0, 12, 19, 25, 14},
    {u"msctls_updown32", u"", 1049, kGeometryArrows, 0, 0, 83, 11, 14},
    {u"BUTTON", u"OK", IDOK, BS_PUSHBUTTON | WS_TABSTOP, 0, 4, 47, 50, 14},
    {u"BUTTON", u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 56, 47, 50, 14},
};
const DialogTemplate kGeometry = {kPopup | DS_MODALFRAME | DS_CENTER | WS_CAPTION, u"Geometry", u"System", 8,
                                  112, 83, kGeometryControls, std::size(kGeometryControls)};

const ControlTemplate kColorControls[] = {
    {u"SysTreeView32", u"", 1018, kColorTree, 0, 3, 3, 130, 47},
    {u"STATIC", u"Red", 1078, SS_RIGHT, 0, 1, 57, 32, 8},
    {u"msctls_trackbar32", u"", 1073, kSlider, 0, 34, 54, 81, 15},
    {u"EDIT", u"", 1031, kChannelField, 0, 115, 54, 18, 12},
    {u"STATIC", u"Green", 1079, SS_RIGHT, 0, 1, 70, 32, 8},
    {u"msctls_trackbar32", u"", 1074, kSlider, 0, 34, 68, 81, 15},
    {u"EDIT", u"", 1032, kChannelField, 0, 115, 68, 18, 12},
    {u"STATIC", u"Blue", 1080, SS_RIGHT, 0, 1, 84, 32, 8},
    {u"msctls_trackbar32", u"", 1075, kSlider, 0, 34, 82, 81, 15},
    {u"EDIT", u"", 1033, kChannelField, 0, 115, 82, 18, 12},
};
const DialogTemplate kColors = {kPopup | WS_CAPTION | WS_SYSMENU, u"Colors", u"System", 8, 136, 150,
                                kColorControls, std::size(kColorControls)};

const ControlTemplate kSelectorControls[] = {
    {u"STATIC", u"Red", 1078, SS_RIGHT, 0, 1, 7, 32, 8},
    {u"msctls_trackbar32", u"", 1073, kSlider, 0, 34, 4, 81, 15},
    {u"EDIT", u"", 1031, kChannelField, 0, 115, 4, 18, 12},
    {u"STATIC", u"Green", 1079, SS_RIGHT, 0, 1, 20, 32, 8},
    {u"msctls_trackbar32", u"", 1074, kSlider, 0, 34, 18, 81, 15},
    {u"EDIT", u"", 1032, kChannelField, 0, 115, 18, 18, 12},
    {u"STATIC", u"Blue", 1080, SS_RIGHT, 0, 1, 34, 32, 8},
    {u"msctls_trackbar32", u"", 1075, kSlider, 0, 34, 32, 81, 15},
    {u"EDIT", u"", 1033, kChannelField, 0, 115, 32, 18, 12},
};
const DialogTemplate kSelector = {kPopup | WS_CAPTION | WS_SYSMENU, u"Colors", u"System", 8, 136, 150,
                                  kSelectorControls, std::size(kSelectorControls)};

// The explorer makes its path field and list at run time.
const DialogTemplate kExplorer = {kPopup, nullptr, u"MS Shell Dlg", 8, 160, 158, nullptr, 0};

const ResourceEntry kTable[] = {
    {RT_DIALOG, MAKEINTRESOURCEW(kExplorerDialog), &kExplorer, sizeof(kExplorer)},
    {RT_DIALOG, MAKEINTRESOURCEW(kGeometryDialog), &kGeometry, sizeof(kGeometry)},
    {RT_DIALOG, MAKEINTRESOURCEW(kZonesDialog), &kZones, sizeof(kZones)},
    {RT_DIALOG, MAKEINTRESOURCEW(kColorSelectorDialog), &kSelector, sizeof(kSelector)},
    {RT_DIALOG, MAKEINTRESOURCEW(kColorDialog), &kColors, sizeof(kColors)},
};
// clang-format on

} // namespace

const ResourceEntry* SecondaryTable(std::size_t* count)
{
    *count = std::size(kTable);
    return kTable;
}

} // namespace resources
