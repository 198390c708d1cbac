// Image lists: pictures of one size, kept as the layer's icons and drawn through DrawIconEx;
// and the common controls' start-up call.
#include <QImage>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/text.h"
#include "platform/user/common_controls.h"
#include "platform/user/controls/controls_impl.h"

struct IMAGELIST {
    int width = 0;
    int height = 0;
    std::vector<HICON> images; // owned copies, at the list's size
};

namespace user {
namespace {

// Lists stay reachable until ImageList_Destroy; a stale handle is refused.
std::map<HIMAGELIST, std::unique_ptr<IMAGELIST>>& LiveLists()
{
    static std::map<HIMAGELIST, std::unique_ptr<IMAGELIST>> lists;
    return lists;
}

IMAGELIST* ListOf(HIMAGELIST handle)
{
    auto it = LiveLists().find(handle);
    return it == LiveLists().end() ? nullptr : it->second.get();
}

// The icon's pixels at another size, nearest pixel.
std::vector<std::uint32_t> Resized(const gdi::Icon& icon, int width, int height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int sx = x * icon.width / width;
            const int sy = y * icon.height / height;
            pixels[static_cast<std::size_t>(y) * width + x] =
                icon.pixels[static_cast<std::size_t>(sy) * icon.width + sx];
        }
    }
    return pixels;
}

} // namespace

QImage ImageListPicture(HIMAGELIST handle, int index)
{
    IMAGELIST* list = ListOf(handle);
    if (!list || index < 0 || index >= static_cast<int>(list->images.size()))
        return {};
    const gdi::Icon* icon = gdi::IconOf(list->images[static_cast<std::size_t>(index)]);
    if (!icon)
        return {};
    QImage image(icon->width, icon->height, QImage::Format_ARGB32);
    for (int y = 0; y < icon->height; ++y)
        std::copy_n(icon->pixels.data() + static_cast<std::size_t>(y) * icon->width, icon->width,
                    reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    return image;
}

QSize ImageListSize(HIMAGELIST handle)
{
    IMAGELIST* list = ListOf(handle);
    return list ? QSize(list->width, list->height) : QSize();
}

} // namespace user

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT /*flags*/, int /*initial*/, int /*grow*/)
{
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto list = std::make_unique<IMAGELIST>();
    list->width = cx;
    list->height = cy;
    HIMAGELIST handle = list.get();
    user::LiveLists()[handle] = std::move(list);
    return handle;
}

int ImageList_AddIcon(HIMAGELIST handle, HICON icon)
{
    IMAGELIST* list = user::ListOf(handle);
    const gdi::Icon* picture = gdi::IconOf(icon);
    if (!list || !picture)
        return -1;
    HICON copy = gdi::MakeIcon(list->width, list->height, user::Resized(*picture, list->width, list->height));
    if (!copy)
        return -1;
    list->images.push_back(copy);
    return static_cast<int>(list->images.size()) - 1;
}

int ImageList_GetImageCount(HIMAGELIST handle)
{
    IMAGELIST* list = user::ListOf(handle);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy)
{
    IMAGELIST* list = user::ListOf(handle);
    if (!list || !cx || !cy)
        return FALSE;
    *cx = list->width;
    *cy = list->height;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC dc, int x, int y, UINT /*style*/)
{
    IMAGELIST* list = user::ListOf(handle);
    if (!list || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    return DrawIconEx(dc, x, y, list->images[static_cast<std::size_t>(index)], list->width, list->height, 0, nullptr,
                      DI_NORMAL);
}

BOOL ImageList_Destroy(HIMAGELIST handle)
{
    auto& lists = user::LiveLists();
    auto it = lists.find(handle);
    if (it == lists.end())
        return FALSE;
    for (HICON icon : it->second->images)
        DestroyIcon(icon);
    lists.erase(it);
    return TRUE;
}
