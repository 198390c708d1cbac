#include "skin/item_style.h"

#include "core/ptr_array.h"
#include "core/text.h"
#include "draw/glass.h"
#include "draw/icon.h"
#include "platform/crt/wide.h"
#include "platform/gdi/rect.h"

namespace {

void ReleaseZones(PtrArray* list)
{
    DestroyObjectArray<CColorMap>(list);
    delete list;
}

} // namespace

ItemStyle::ItemStyle() = default;

ItemStyle::~ItemStyle()
{
    FreeText(iconFile);
    FreeText(label);
    FreeText(pendingIconPath);
    delete icon;
    ReleaseZones(zones);
}

void ItemStyle::SetLabel(const WCHAR* text)
{
    FreeText(label);
    label = DupText(text);
}

void ItemStyle::DropIcon()
{
    delete icon;
    icon = nullptr;
    FreeText(pendingIconPath);
    pendingIconPath = nullptr;
    iconPending = false;
}

void ItemStyle::SetIconFile(const WCHAR* name)
{
    FreeText(iconFile);
    DropIcon();
    iconFile = DupText(name);
}

void ItemStyle::LoadIcon(const WCHAR* skinFolder)
{
    DropIcon();
    // The picture is decoded when it is first needed (drawn, measured): a skin that is only
    // read and written back never decodes its icons.
    if (!iconFile) {
        iconPending = true;
        return;
    }
    WCHAR path[MAX_PATH];
    // A path that would be cut names another file: load nothing rather than the wrong picture.
    if (swprintf(path, MAX_PATH, u"%s%s", skinFolder ? skinFolder : u"", iconFile) < 0)
        return;
    pendingIconPath = DupText(path);
    iconPending = pendingIconPath != nullptr;
}

IIcon* ItemStyle::GetIcon() const
{
    if (iconPending) {
        iconPending = false;
        icon = CreateIconForFile(pendingIconPath);
        FreeText(pendingIconPath);
        pendingIconPath = nullptr;
    }
    return icon;
}

void ItemStyle::SetIconPos(int x, int y)
{
    iconX = x;
    iconY = y;
}

void ItemStyle::GetIconPos(int* x, int* y) const
{
    if (x)
        *x = iconX;
    if (y)
        *y = iconY;
}

RECT ItemStyle::GetIconRect() const
{
    RECT r{iconX, iconY, iconX, iconY};
    if (IIcon* picture = GetIcon()) {
        r.right = SaturatedAdd(iconX, picture->width);
        r.bottom = SaturatedAdd(iconY, picture->height);
    }
    return r;
}

void ItemStyle::DrawIcon(HDC dc, int x, int y) const
{
    if (IIcon* picture = iconVisible ? GetIcon() : nullptr)
        picture->Draw(dc, SaturatedAdd(x, iconX), SaturatedAdd(y, iconY));
}

RECT ItemStyle::GetBounds() const
{
    RECT bounds{0, 0, 0, 0};
    auto unite = [&bounds](const RECT& part) {
        RECT sum;
        UnionRect(&sum, &bounds, &part);
        bounds = sum;
    };
    if (indicatorVisible)
        unite(indicatorRect);
    if (textVisible)
        unite(textRect);
    if (labelVisible)
        unite(labelRect);
    if (iconVisible)
        unite(GetIconRect());
    return bounds;
}

void ItemStyle::SetZones(PtrArray* list)
{
    if (list == zones)
        return;
    ReleaseZones(zones);
    zones = list;
}
