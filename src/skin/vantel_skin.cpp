#include "skin/vantel_skin.h"

#include <memory>

#include "core/ini.h"
#include "core/ptr_array.h"
#include "core/text.h"
#include "draw/glass.h"
#include "platform/crt/wide.h"
#include "skin/item_style.h"
#include "skin/skin_keys.h"

using namespace skinformat;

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
    CColorMap* palette = ItemStyle::ReadPalette(indicators, skinformat::kPalettePrefixes[4]);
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

namespace {
CVantelSkin* BuildSkin(IniNode* root, const WCHAR* folder);
IniNode* BuildSkinTree(CVantelSkin* skin);
} // namespace

CVantelSkin* BuildSkinFromTree(IniNode* root, const WCHAR* folder) { return BuildSkin(root, folder ? folder : u""); }

namespace {

CVantelSkin* BuildSkin(IniNode* root, const WCHAR* folder)
{
    auto skin = std::make_unique<CVantelSkin>();

    if (IniNode* general = IniNode::FindSection(root, GeneralSectionName())) {
        skin->SetVendor(general->FindValue(GeneralKeyName(kVendor)));
        skin->SetSkinName(general->FindValue(GeneralKeyName(kName)));
        skin->SetVendorUrl(general->FindValue(GeneralKeyName(kUrlVendor)));
        skin->margin = ParseRect(general->FindValue(GeneralKeyName(kMargin)));
    }

    // A file without "indicators" reads as if the section were there and empty: black shared
    // colours and black palettes, the same after a save and a reload.
    IniNode emptyIndicators(IndicatorsSectionName(), true);
    IniNode* indicators = IniNode::FindSection(root, IndicatorsSectionName());
    if (!indicators)
        indicators = &emptyIndicators;
    skin->sharedStatusColor = ParseColor(indicators->FindValue(IndicatorKeyName(kSharedStatus)));
    skin->sharedLabelColor = ParseColor(indicators->FindValue(IndicatorKeyName(kSharedLabel)));

    struct Indicator {
        const WCHAR* section;
        void (CVantelSkin::*set)(ItemStyle*);
    };
    const Indicator kIndicators[] = {
        {ItemSectionName(kBatteryItem), &CVantelSkin::SetBatteryStyle},
        {ItemSectionName(kMemoryItem), &CVantelSkin::SetMemoryStyle},
        {ItemSectionName(kStoreItem), &CVantelSkin::SetStoreStyle},
        {ItemSectionName(kStorageItem), &CVantelSkin::SetStorageStyle},
        {ItemSectionName(kCardItem), &CVantelSkin::SetCardStyle},
    };
    for (const Indicator& item : kIndicators) {
        ItemStyle* style;
        if (IniNode* section = IniNode::FindSection(root, item.section)) {
            style = new ItemStyle;
            style->ReadSection(section, folder);
        } else {
            style = DefaultStyle(folder);
        }
        style->ApplySharedColors(indicators);
        (skin.get()->*item.set)(style);
    }

    ItemStyle* slider;
    if (IniNode* section = IniNode::FindSection(root, ItemSectionName(kBrightnessItem))) {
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

} // namespace

int SaveSkin(const WCHAR* path, CVantelSkin* skin)
{
    if (!path || !skin)
        return 0;
    std::unique_ptr<IniNode> root(BuildSkinTree(skin));
    return WriteIniFile(root.get(), path);
}

std::u16string SkinText(CVantelSkin* skin)
{
    if (!skin)
        return std::u16string();
    std::unique_ptr<IniNode> root(BuildSkinTree(skin));
    return IniText(root.get());
}

CVantelSkin* SkinFromText(const std::u16string& text, const WCHAR* folder)
{
    std::unique_ptr<IniNode> root(ParseIniText(text.data(), text.size()));
    return root ? BuildSkin(root.get(), folder ? folder : u"") : nullptr;
}

namespace {

IniNode* BuildSkinTree(CVantelSkin* skin)
{
    auto root = std::make_unique<IniNode>(u"Root", true);

    auto* general = new IniNode(GeneralSectionName(), true);
    if (skin->GetSkinName())
        general->AddChild(new IniNode(GeneralKeyName(kName), skin->GetSkinName()));
    if (skin->GetVendor())
        general->AddChild(new IniNode(GeneralKeyName(kVendor), skin->GetVendor()));
    if (skin->GetVendorUrl())
        general->AddChild(new IniNode(GeneralKeyName(kUrlVendor), skin->GetVendorUrl()));
    WCHAR margin[64];
    const RECT& m = skin->margin;
    swprintf(margin, 64, u"%d,%d,%d,%d", m.left, m.top, m.right, m.bottom);
    general->AddChild(new IniNode(GeneralKeyName(kMargin), margin));
    root->AddChild(general);

    auto* indicators = new IniNode(IndicatorsSectionName(), true);
    indicators->AddChild(new IniNode(IndicatorKeyName(kType), u"glassrect"));
    WriteColorKey(u"", IndicatorKeyName(kSharedLabel), indicators, skin->sharedLabelColor);
    WriteColorKey(u"", IndicatorKeyName(kSharedStatus), indicators, skin->sharedStatusColor);
    // Only the battery's zone palettes are written; on reading every indicator takes them.
    for (int i = 0; i < 4; ++i)
        WritePalette(kPalettePrefixes[i], PaletteAt(skin->GetBatteryStyle(), i), indicators);
    root->AddChild(indicators);

    struct Item {
        const WCHAR* section;
        ItemStyle* style;
    };
    const Item items[] = {
        {ItemSectionName(kBatteryItem), skin->GetBatteryStyle()},
        {ItemSectionName(kMemoryItem), skin->GetMemoryStyle()},
        {ItemSectionName(kStoreItem), skin->GetStoreStyle()},
        {ItemSectionName(kCardItem), skin->GetCardStyle()},
        {ItemSectionName(kStorageItem), skin->GetStorageStyle()},
        {ItemSectionName(kBrightnessItem), skin->GetBrightnessStyle()},
    };
    ItemStyle fallback; // written for a style the document lacks, so the file stays complete
    for (const Item& item : items) {
        auto* section = new IniNode(item.section, true);
        (item.style ? item.style : &fallback)->WriteSection(section);
        root->AddChild(section);
    }

    WritePalette(kPalettePrefixes[4], PaletteAt(skin->GetBrightnessStyle(), 0), indicators);
    return root.release();
}

} // namespace
