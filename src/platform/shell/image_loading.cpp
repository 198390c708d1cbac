#include "platform/shell/image_loading.h"

#include "platform/com/decode.h"
#include "platform/gdi/surface.h"

HBITMAP SHLoadImageFile(LPCWSTR path)
{
    imaging::Picture picture;
    if (imaging::DecodeFile(path, picture) != imaging::DecodeResult::Ok)
        return nullptr;
    gdi::Surface surface(picture.width, picture.height);
    const std::uint32_t key = gdi::PixelFromColor(kShellImageTransparent);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::uint32_t pixel = picture.pixels[i];
        surface.pixels[i] = (pixel >> 24) < 128 ? key : gdi::kOpaque | (pixel & 0xFFFFFF);
    }
    return gdi::MakeBitmap(std::move(surface));
}
