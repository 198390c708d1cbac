#include "draw/icon.h"

#include "platform/crt/wide.h"
#include "platform/gdi/rect.h"
#include "platform/shell/file_info.h"
#include "platform/shell/image_loading.h"
#include "platform/shell/shell_folders.h"

CNewIcon::CNewIcon(IImage* picture) : image(picture)
{
    ImageInfo info{};
    if (image && SUCCEEDED(image->GetImageInfo(&info))) {
        width = static_cast<int>(info.Width);
        height = static_cast<int>(info.Height);
    }
}

CNewIcon::~CNewIcon()
{
    if (image)
        image->Release();
}

void CNewIcon::Draw(HDC dc, int x, int y)
{
    if (!image)
        return;
    const RECT box{x, y, SaturatedAdd(x, width), SaturatedAdd(y, height)};
    image->Draw(dc, &box, nullptr);
}

COldIcon::COldIcon(LPCWSTR path)
{
    if (!path)
        return;
    bitmap = SHLoadImageFile(path);
    BITMAP info{};
    if (bitmap && GetObjectW(bitmap, sizeof info, &info)) {
        width = info.bmWidth;
        height = info.bmHeight;
    }
}

COldIcon::~COldIcon()
{
    if (bitmap)
        DeleteObject(bitmap);
}

void COldIcon::Draw(HDC dc, int x, int y)
{
    if (!bitmap)
        return;
    TransparentImage(dc, x, y, width, height, bitmap, 0, 0, width, height, kOldIconTransparent);
}

IIcon* CreateIconForFile(LPCWSTR path)
{
    if (!path)
        return new COldIcon(nullptr);
    IImagingFactory* factory = GetImagingFactory()->factory;
    if (factory && !wcsstr(path, u".gif")) {
        IImage* image = nullptr;
        if (FAILED(factory->CreateImageFromFile(path, &image)) || !image)
            return nullptr;
        return new CNewIcon(image);
    }
    return new COldIcon(path);
}

ImagingFactoryHolder* GetImagingFactory()
{
    static ImagingFactoryHolder* holder = nullptr;
    if (holder)
        return holder;
    holder = new ImagingFactoryHolder;
    void* factory = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &factory)))
        holder->factory = static_cast<IImagingFactory*>(factory);
    return holder;
}

HICON LoadFolderIcon()
{
    WCHAR folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_PROGRAMS, FALSE))
        return nullptr;
    SHFILEINFOW info{};
    // 0x40 rides along with the icon flags as on the device; it changes nothing here.
    if (!SHGetFileInfo(folder, 0, &info, sizeof info, SHGFI_ICON | 0x40 | SHGFI_SMALLICON))
        return nullptr;
    return info.hIcon;
}
