// A test-only program: one dialog holding one of each control, filled as the editor fills them,
// shown on the emulated screen inside the device frame at a zoom.
//   control_gallery [--zoom N] [--qvga] [--screenshot FILE.png] [--focus ID]
// With --screenshot the screen is written at device resolution once the dialog is up, and the
// program ends; without it the dialog runs until it is closed (Escape, or OK).
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/device/launcher.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "support/control_support.h"
#include "platform/user/common_controls.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"

namespace {

std::string screenshot;
int focusId = 0;
HICON folderIcon = nullptr;

// A small yellow folder, drawn here so that the program needs no files.
HICON MakeFolderIcon(int size)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, 0x00000000u);
    const int s = std::max(1, size / 16);
    for (int y = 3 * s; y < 14 * s; ++y) {
        for (int x = s; x < 15 * s; ++x) {
            const bool tab = y < 5 * s && x >= 7 * s;
            if (tab)
                continue;
            const bool edge = y == 3 * s || y == 14 * s - 1 || x == s || x == 15 * s - 1 || y == 5 * s;
            pixels[static_cast<std::size_t>(y) * size + x] = edge ? 0xFF806000u : 0xFFFFD040u;
        }
    }
    return gdi::MakeIcon(size, size, std::move(pixels));
}

void AddRow(HWND list, int at, const char16_t* text, LPARAM param)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<LPWSTR>(text);
    item.lParam = param;
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void FillControls(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, 1003);
    for (const char16_t* name :
         {u"Battery", u"Program memory", u"Store memory", u"Brightness", u"Storage card", u"Storage"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);

    HWND parts = GetDlgItem(dialog, 1006);
    SendMessageW(parts, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
    RECT client{};
    GetClientRect(parts, &client);
    WCHAR empty[] = u"";
    LVCOLUMNW column{
        LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, client.right - GetSystemMetrics(SM_CXHSCROLL), empty, 0, 0};
    SendMessageW(parts, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    const char16_t* rows[] = {u"Icon", u"Indicator", u"Text indicator", u"Text label"};
    for (int i = 0; i < 4; ++i)
        AddRow(parts, i, rows[i], i);
    LVITEMW state{};
    state.stateMask = LVIS_STATEIMAGEMASK;
    for (int i : {0, 1, 3}) {
        state.state = INDEXTOSTATEIMAGEMASK(2);
        SendMessageW(parts, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&state));
    }
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(parts, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    SendMessageW(parts, LVM_SETSELECTIONMARK, 0, 1);

    HWND tree = GetDlgItem(dialog, 1018);
    HIMAGELIST images =
        ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), ILC_MASK | ILC_COLOR, 4, 0);
    ImageList_AddIcon(images, folderIcon);
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    HTREEITEM text = controltest::InsertTreeItem(tree, TVI_ROOT, u"Text", 0, 0);
    HTREEITEM label = controltest::InsertTreeItem(tree, text, u"Label", 1, 1);
    controltest::InsertTreeItem(tree, text, u"Value", 1, 2);
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(text));
    HTREEITEM indicator = controltest::InsertTreeItem(tree, TVI_ROOT, u"Indicator", 0, 0);
    HTREEITEM red = controltest::InsertTreeItem(tree, indicator, u"Red zone", 0, 0);
    for (const char16_t* name : {u"Color 1", u"Color 2", u"Color 3", u"Color 4", u"Border"})
        controltest::InsertTreeItem(tree, red, name, 1, 3);
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(red));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(indicator));
    controltest::InsertTreeItem(tree, TVI_ROOT, u"Brightness", 0, 0);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(label));

    const int channels[] = {200, 128, 40};
    for (int i = 0; i < 3; ++i) {
        HWND bar = GetDlgItem(dialog, 1073 + i);
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
        SendMessageW(bar, TBM_SETTICFREQ, 1, 0);
        SendMessageW(bar, TBM_SETPAGESIZE, 0, 1);
        SendMessageW(bar, TBM_SETPOS, TRUE, channels[i]);
        SetDlgItemInt(dialog, 1031 + i, static_cast<UINT>(channels[i]), FALSE);
    }
    SendMessageW(GetDlgItem(dialog, 1038), UDM_SETRANGE, 0, MAKELPARAM(100, 0));
    SetDlgItemInt(dialog, 1037, 25, FALSE);

    // The file picker's owner-drawn rows, made at run time.
    HWND files = CreateWindowExW(
        0, WC_LISTVIEWW, u"",
        WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER,
        user::DialogUnitsToPixelsX(86), user::DialogUnitsToPixelsY(79), user::DialogUnitsToPixelsX(71),
        user::DialogUnitsToPixelsY(45), dialog, reinterpret_cast<HMENU>(1000), nullptr, nullptr);
    SendMessageW(files, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRADIENT);
    GetClientRect(files, &client);
    WCHAR test[] = u"Test";
    LVCOLUMNW fileColumn{LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, client.right - 20, test, 0, 0};
    SendMessageW(files, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&fileColumn));
    AddRow(files, 0, u"..", 0);
    AddRow(files, 1, u"icons", 1);
    AddRow(files, 2, u"battery.png", 2);
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(files, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));

    if (focusId)
        SetFocus(GetDlgItem(dialog, focusId));
}

void DrawFileRow(const DRAWITEMSTRUCT* draw)
{
    static const char16_t* names[] = {u"..", u"icons", u"battery.png"};
    HDC dc = draw->hDC;
    const COLORREF oldText = GetTextColor(dc);
    if (draw->itemState & ODS_SELECTED) {
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        FillRect(dc, &draw->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    if (draw->itemData < 2)
        DrawIconEx(dc, draw->rcItem.left + 1, draw->rcItem.top + 1, folderIcon, 0, 0, 0, nullptr, DI_NORMAL);
    RECT text{GetSystemMetrics(SM_CXSMICON) + 4, draw->rcItem.top + 1, draw->rcItem.right, draw->rcItem.bottom};
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, names[draw->itemData % 3], -1, &text, DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, oldText);
}

INT_PTR GalleryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        FillControls(dialog);
        if (!screenshot.empty())
            QTimer::singleShot(300, [dialog] {
                const QImage screen = user::Screen::Get().Render();
                const bool saved = screen.save(QString::fromStdString(screenshot));
                std::printf("%s %dx%d\n", saved ? "wrote" : "could not write", screen.width(), screen.height());
                EndDialog(dialog, saved ? IDOK : IDCANCEL);
            });
        return focusId == 0;
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = GetSystemMetrics(SM_CYSMICON) + 2;
        return TRUE;
    case WM_DRAWITEM:
        DrawFileRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_HSCROLL: {
        HWND bar = reinterpret_cast<HWND>(lParam);
        const int channel = GetDlgCtrlID(bar) - 1073;
        if (channel >= 0 && channel < 3 && LOWORD(wParam) <= TB_BOTTOM)
            SetDlgItemInt(dialog, 1031 + channel, static_cast<UINT>(SendMessageW(bar, TBM_GETPOS, 0, 0)), FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

const DWORD kField = WS_BORDER | ES_NUMBER | WS_TABSTOP;
const DWORD kUpDown = UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;

const ControlTemplate kControls[] = {
    {u"BUTTON", u"Menu", 1001, BS_PUSHBUTTON | WS_TABSTOP, 0, 3, 2, 32, 14},
    {u"STATIC", u"<- Open skin", 1007, SS_LEFT, 0, 37, 4, 118, 8},
    {u"COMBOBOX", u"", 1003, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 2, 17, 155, 81},
    {u"SysListView32", u"", 1006,
     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | WS_BORDER | WS_TABSTOP, 0, 2, 31, 155, 46},
    {u"SysTreeView32", u"", 1018,
     TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP | WS_BORDER | WS_TABSTOP,
     0, 2, 79, 82, 45},
    {u"STATIC", u"Yellow zone", 1059, SS_RIGHT, 0, 0, 128, 44, 8},
    {u"EDIT", u"", 1037, kField, 0, 46, 126, 25, 12},
    {u"msctls_updown32", u"", 1038, kUpDown, 0, 0, 190, 11, 12},
    {u"BUTTON", u"All zones", 1086, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 80, 127, 70, 10},
    {u"STATIC", u"Red", 1078, SS_RIGHT, 0, 1, 143, 28, 8},
    {u"msctls_trackbar32", u"", 1073, TBS_NOTICKS | WS_TABSTOP, 0, 30, 140, 105, 13},
    {u"EDIT", u"", 1031, kField | WS_DISABLED, 0, 137, 140, 20, 12},
    {u"STATIC", u"Green", 1079, SS_RIGHT, 0, 1, 156, 28, 8},
    {u"msctls_trackbar32", u"", 1074, TBS_NOTICKS | WS_TABSTOP, 0, 30, 153, 105, 13},
    {u"EDIT", u"", 1032, kField | WS_DISABLED, 0, 137, 153, 20, 12},
    {u"STATIC", u"Blue", 1080, SS_RIGHT, 0, 1, 169, 28, 8},
    {u"msctls_trackbar32", u"", 1075, TBS_NOTICKS | WS_TABSTOP | WS_DISABLED, 0, 30, 166, 105, 13},
    {u"EDIT", u"", 1033, kField | WS_DISABLED, 0, 137, 166, 20, 12},
};

} // namespace

int main(int argc, char** argv)
{
    device::Options options;
    options.panel = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc)
            options.zoom = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--qvga") == 0)
            options.qvga = true;
        else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--focus") == 0 && i + 1 < argc)
            focusId = std::atoi(argv[++i]);
    }
    if (!device::Start(options) || !user::EnsureApplication()) {
        std::fprintf(stderr, "control_gallery: no display\n");
        return 1;
    }
    folderIcon = MakeFolderIcon(GetSystemMetrics(SM_CXSMICON));
    const DialogTemplate gallery{0, u"Controls", u"Tahoma", 8, 160, 180, kControls, std::size(kControls)};
    const INT_PTR result = DialogBoxIndirectParamW(nullptr, &gallery, nullptr, GalleryProc, 0);
    DestroyIcon(folderIcon);
    return result == IDOK ? 0 : 2;
}
