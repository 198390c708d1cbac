#include "ui/color_dialog_ex.h"

#include "core/ptr_array.h"
#include "draw/glass.h"
#include "draw/icon.h"
#include "skin/item_style.h"
#include "skin/vantel_skin.h"
#include "ui/color_sliders.h"
#include "ui/sample_painter.h"

namespace {

constexpr int kTree = 1018;
constexpr int kGroupImage = 0;
// Colour items name an image the list does not hold, so they show no picture.
constexpr int kColourImage = 1;

PtrArray* ZonesOf(ItemStyle* style) { return style ? style->GetZones() : nullptr; }

CGlassRect* PaletteOf(ItemStyle* style, int i) { return PaletteAt(ZonesOf(style), i); }

void Expand(HWND tree, HTREEITEM item) { SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)); }

} // namespace

CColorDialogEx::CColorDialogEx(CResFactory* f, UINT dialogId, UINT menuBarId) : CModalDialog(f, dialogId, menuBarId) {}

CColorDialogEx::~CColorDialogEx()
{
    delete sliders;
    if (images)
        ImageList_Destroy(images);
}

void CColorDialogEx::SetSamplePainter(ISamplePainter* painter) { samplePainter = painter; }

HTREEITEM CColorDialogEx::AddItem(HTREEITEM parent, const WCHAR* text, COLORREF* colour)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(text);
    insert.item.iImage = insert.item.iSelectedImage = colour ? kColourImage : kGroupImage;
    insert.item.lParam = reinterpret_cast<LPARAM>(colour);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void CColorDialogEx::AddPalette(HTREEITEM parent, const WCHAR* text, CGlassRect* palette)
{
    HTREEITEM group = AddItem(parent, text, nullptr);
    // A style without this palette shows the group empty.
    if (palette) {
        AddItem(group, u"Color 1", &palette->Color1);
        AddItem(group, u"Color 2", &palette->Color2);
        AddItem(group, u"Color 3", &palette->Color3);
        AddItem(group, u"Color 4", &palette->Color4);
        AddItem(group, u"Border", &palette->Border);
    }
    Expand(tree, group);
}

void CColorDialogEx::BuildTree()
{
    // One set of zone palettes is stored for every indicator, from the battery's style.
    ItemStyle* battery = skin->GetBatteryStyle();
    ItemStyle* brightness = skin->GetBrightnessStyle();

    HTREEITEM text = AddItem(TVI_ROOT, u"Text", nullptr);
    HTREEITEM label = AddItem(text, u"Label", &skin->sharedLabelColor);
    AddItem(text, u"Value", &skin->sharedStatusColor);
    Expand(tree, text);

    HTREEITEM indicator = AddItem(TVI_ROOT, u"Indicator", nullptr);
    const WCHAR* zoneNames[] = {u"Red zone", u"Yellow zone", u"Green zone", u"Gray zone"};
    for (int i = 0; i < 4; ++i)
        AddPalette(indicator, zoneNames[i], PaletteOf(battery, i));
    Expand(tree, indicator);

    HTREEITEM slider = AddItem(TVI_ROOT, u"Brightness", nullptr);
    AddPalette(slider, u"Slider", PaletteOf(brightness, 0));
    Expand(tree, slider);

    if (samplePainter && sliders) {
        RECT blueRect{};
        GetWindowRect(sliders->blue, &blueRect);
        samplePainter->Arrange(10, blueRect.bottom - GetSystemMetrics(SM_CYCAPTION));
    }
    // The selection notification binds the sliders to the shared label colour.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(label));
}

void CColorDialogEx::OnInitDialog(HWND window)
{
    CDialog::OnInitDialog(window);
    tree = GetDlgItem(window, kTree);
    images = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), ILC_MASK, 4, 0);
    if (HICON folder = LoadFolderIcon()) {
        ImageList_AddIcon(images, folder); // the list keeps its own copy
        DestroyIcon(folder);
    }
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    sliders = new ColorSliders(window);
    if (skin)
        BuildTree();
}

bool CColorDialogEx::OnNotify(HWND, WPARAM, LPARAM lParam)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == kTree && header->code == TVN_SELCHANGEDW && sliders) {
        TVITEMW item{};
        item.mask = TVIF_PARAM | TVIF_HANDLE;
        item.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
        COLORREF* colour = nullptr;
        if (item.hItem && SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
            colour = reinterpret_cast<COLORREF*>(item.lParam);
        sliders->Bind(colour);
    }
    return true;
}

void CColorDialogEx::OnHScroll(HWND window, WPARAM wParam, LPARAM lParam)
{
    if (sliders)
        sliders->OnScroll(window, LOWORD(wParam), reinterpret_cast<HWND>(lParam));
}

void CColorDialogEx::OnPaint(HWND window, WPARAM, LPARAM)
{
    if (!samplePainter)
        return;
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    samplePainter->Paint(dc, skin);
    EndPaint(window, &paint);
}

bool CColorDialogEx::OnOK(HWND, WPARAM, LPARAM)
{
    // The preview's next paint rebuilds its glass from the edited colours.
    if (skin) {
        ReleasePaletteCaches(ZonesOf(skin->GetBatteryStyle()));
        ReleasePaletteCaches(ZonesOf(skin->GetBrightnessStyle()));
    }
    return true;
}
