#include "skin/vantel_skin.h"

#include <memory>

#include "core/ini.h"
#include "core/ptr_array.h"
#include "core/text.h"
#include "draw/glass.h"
#include "platform/crt/wide.h"
#include "skin/item_style.h"

namespace {

void Replace(WCHAR*& field, const WCHAR* text)
{
    FreeText(field);
    field = DupText(text);
}

void ReplaceStyle(ItemStyle*& field, ItemStyle* style)
{
    if (style == field)
        return;
    delete field;
    field = style;
}

// The palette at index of a style's zones, or null.
const CGlassRect* PaletteAt(ItemStyle* style, int index)
{
    PtrArray* zones = style ? style->GetZones() : nullptr;
    if (!zones || index >= zones->count)
        return nullptr;
    return dynamic_cast<const CGlassRect*>(static_cast<CColorMap*>(zones->items[index]));
}

// A style of a section the file lacks: the defaults, with the shared colours and palettes the
// others get, so that the preview and a later save always find all six.
ItemStyle* DefaultStyle(const WCHAR* skinFolder)
{
    auto* style = new ItemStyle;
    style->LoadIcon(skinFolder);
    return style;
}

void GiveSliderPalette(ItemStyle* style, IniNode* indicators)
{
    PtrArray* list = NewPtrArray(10);
    if (!list)
        return;
    CColorMap* palette = ItemStyle::ReadPalette(indicators, u"BrightReg");
    if (list->Push(palette) != 0)
        delete palette;
    style->SetZones(list);
}

} // namespace

CVantelSkin::CVantelSkin() = default;

CVantelSkin::~CVantelSkin()
{
    delete batteryStyle;
    delete memoryStyle;
    delete storeStyle;
    delete storageStyle;
    delete cardStyle;
    delete brightnessStyle;
    FreeText(skinName);
    FreeText(vendor);
    FreeText(vendorUrl);
}

int CVantelSkin::Reserved1(int value) { return value; }
int CVantelSkin::Reserved2() { return 0; }
int CVantelSkin::Reserved3() { return 0; }
int CVantelSkin::Reserved4() { return 0; }
const WCHAR* CVantelSkin::Reserved5() { return u"default"; }

void CVantelSkin::SetBatteryStyle(ItemStyle* style) { ReplaceStyle(batteryStyle, style); }
ItemStyle* CVantelSkin::GetBatteryStyle() { return batteryStyle; }
void CVantelSkin::SetMemoryStyle(ItemStyle* style) { ReplaceStyle(memoryStyle, style); }
ItemStyle* CVantelSkin::GetMemoryStyle() { return memoryStyle; }
void CVantelSkin::SetStoreStyle(ItemStyle* style) { ReplaceStyle(storeStyle, style); }
ItemStyle* CVantelSkin::GetStoreStyle() { return storeStyle; }
void CVantelSkin::SetStorageStyle(ItemStyle* style) { ReplaceStyle(storageStyle, style); }
ItemStyle* CVantelSkin::GetStorageStyle() { return storageStyle; }
void CVantelSkin::SetCardStyle(ItemStyle* style) { ReplaceStyle(cardStyle, style); }
ItemStyle* CVantelSkin::GetCardStyle() { return cardStyle; }
void CVantelSkin::SetBrightnessStyle(ItemStyle* style) { ReplaceStyle(brightnessStyle, style); }
ItemStyle* CVantelSkin::GetBrightnessStyle() { return brightnessStyle; }

void CVantelSkin::SetSkinName(const WCHAR* text) { Replace(skinName, text); }
void CVantelSkin::SetVendor(const WCHAR* text) { Replace(vendor, text); }
void CVantelSkin::SetVendorUrl(const WCHAR* text) { Replace(vendorUrl, text); }

CVantelSkin* LoadSkin(const WCHAR* path)
{
    if (!path || wcslen(path) >= MAX_PATH)
        ThrowInvalidFile(path); // the reader's own message
    // Icon names are relative to the skin file's folder, kept with its backslash.
    WCHAR folder[MAX_PATH] = {0};
    if (const WCHAR* slash = wcsrchr(path, u'\\')) {
        std::size_t length = static_cast<std::size_t>(slash - path) + 1;
        for (std::size_t i = 0; i < length; ++i)
            folder[i] = path[i];
        folder[length] = 0;
    }

    std::unique_ptr<IniNode> root(ReadIniFile(path)); // throws for an unopenable file
    auto skin = std::make_unique<CVantelSkin>();

    if (IniNode* general = IniNode::FindSection(root.get(), u"general")) {
        skin->SetVendor(general->FindValue(u"vendor"));
        skin->SetSkinName(general->FindValue(u"name"));
        skin->SetVendorUrl(general->FindValue(u"urlvendor"));
        skin->margin = ParseRect(general->FindValue(u"margin"));
    }

    // A file without "indicators" reads as if the section were there and empty: black shared
    // colours and black palettes, the same after a save and a reload.
    IniNode emptyIndicators(u"indicators", true);
    IniNode* indicators = IniNode::FindSection(root.get(), u"indicators");
    if (!indicators)
        indicators = &emptyIndicators;
    skin->sharedStatusColor = ParseColor(indicators->FindValue(u"Status"));
    skin->sharedLabelColor = ParseColor(indicators->FindValue(u"Label"));

    struct Indicator {
        const WCHAR* section;
        void (CVantelSkin::*set)(ItemStyle*);
    };
    static const Indicator kIndicators[] = {
        {u"battery", &CVantelSkin::SetBatteryStyle}, {u"memory", &CVantelSkin::SetMemoryStyle},
        {u"store", &CVantelSkin::SetStoreStyle},     {u"storage", &CVantelSkin::SetStorageStyle},
        {u"card", &CVantelSkin::SetCardStyle},
    };
    for (const Indicator& item : kIndicators) {
        ItemStyle* style;
        if (IniNode* section = IniNode::FindSection(root.get(), item.section)) {
            style = new ItemStyle;
            style->ReadSection(section, folder);
        } else {
            style = DefaultStyle(folder);
        }
        style->ApplySharedColors(indicators);
        (skin.get()->*item.set)(style);
    }

    ItemStyle* slider;
    if (IniNode* section = IniNode::FindSection(root.get(), u"brightness")) {
        slider = new ItemStyle;
        slider->ReadSection(section, folder);
    } else {
        slider = DefaultStyle(folder);
    }
    // The slider keeps its own text colours; its palette lives in "indicators".
    GiveSliderPalette(slider, indicators);
    skin->SetBrightnessStyle(slider);
    return skin.release();
}

int SaveSkin(const WCHAR* path, CVantelSkin* skin)
{
    if (!path || !skin)
        return 0;
    IniNode root(u"Root", true);

    auto* general = new IniNode(u"general", true);
    if (skin->GetSkinName())
        general->AddChild(new IniNode(u"name", skin->GetSkinName()));
    if (skin->GetVendor())
        general->AddChild(new IniNode(u"vendor", skin->GetVendor()));
    if (skin->GetVendorUrl())
        general->AddChild(new IniNode(u"urlvendor", skin->GetVendorUrl()));
    WCHAR margin[64];
    const RECT& m = skin->margin;
    swprintf(margin, 64, u"%d,%d,%d,%d", m.left, m.top, m.right, m.bottom);
    general->AddChild(new IniNode(u"margin", margin));
    root.AddChild(general);

    auto* indicators = new IniNode(u"indicators", true);
    indicators->AddChild(new IniNode(u"type", u"glassrect"));
    WriteColorKey(u"", u"Label", indicators, skin->sharedLabelColor);
    WriteColorKey(u"", u"Status", indicators, skin->sharedStatusColor);
    // Only the battery's zone palettes are written; on reading every indicator takes them.
    static const WCHAR* const kZonePrefixes[] = {u"Red", u"Yellow", u"Green", u"Gray"};
    for (int i = 0; i < 4; ++i)
        WritePalette(kZonePrefixes[i], PaletteAt(skin->GetBatteryStyle(), i), indicators);
    root.AddChild(indicators);

    struct Item {
        const WCHAR* section;
        ItemStyle* style;
    };
    const Item items[] = {
        {u"battery", skin->GetBatteryStyle()}, {u"memory", skin->GetMemoryStyle()},
        {u"store", skin->GetStoreStyle()},     {u"card", skin->GetCardStyle()},
        {u"storage", skin->GetStorageStyle()}, {u"brightness", skin->GetBrightnessStyle()},
    };
    ItemStyle fallback; // written for a style the document lacks, so the file stays complete
    for (const Item& item : items) {
        auto* section = new IniNode(item.section, true);
        (item.style ? item.style : &fallback)->WriteSection(section);
        root.AddChild(section);
    }

    WritePalette(u"BrightReg", PaletteAt(skin->GetBrightnessStyle(), 0), indicators);
    return WriteIniFile(&root, path);
}
