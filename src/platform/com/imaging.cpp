// The imaging factory and its images: pictures decoded once, drawn with their alpha.
#include "platform/com/imaging.h"

#include <algorithm>
#include <atomic>

#include "platform/com/decode.h"
#include "platform/gdi/font.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/files.h"

namespace imaging {

namespace {

HRESULT ResultOf(DecodeResult result)
{
    switch (result) {
    case DecodeResult::Ok:
        return S_OK;
    case DecodeResult::NotFound:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case DecodeResult::NotRegularFile:
        return E_ACCESSDENIED;
    case DecodeResult::TooLarge:
        return E_OUTOFMEMORY;
    case DecodeResult::Damaged:
        break;
    }
    return E_FAIL;
}

// Reference counting shared by the two classes.
template <typename Interface>
class Counted : public Interface {
public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~Counted() = default;
    HRESULT Answer(REFIID iid, const IID& own, void** object)
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == own) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> references_{1};
};

class Image final : public Counted<IImage> {
public:
    explicit Image(Picture picture) : picture_(std::move(picture)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_IImage, object); }

    HRESULT GetImageInfo(ImageInfo* info) override
    {
        if (!info)
            return E_POINTER;
        info->Width = static_cast<UINT>(picture_.width);
        info->Height = static_cast<UINT>(picture_.height);
        return S_OK;
    }

    // At another size than its own the picture is scaled to the nearest pixel.
    HRESULT Draw(HDC dc, const RECT* destination, const RECT* source) override
    {
        if (source)
            return E_NOTIMPL;
        gdi::Surface* surface = gdi::SurfaceOf(dc);
        if (!surface || !destination)
            return E_INVALIDARG;
        const long long width = static_cast<long long>(destination->right) - destination->left;
        const long long height = static_cast<long long>(destination->bottom) - destination->top;
        if (width < 0 || height < 0)
            return E_INVALIDARG;
        const long long firstRow = std::max<long long>(0, -static_cast<long long>(destination->top));
        const long long endRow =
            std::min<long long>(height, surface->height - static_cast<long long>(destination->top));
        const long long firstColumn = std::max<long long>(0, -static_cast<long long>(destination->left));
        const long long endColumn =
            std::min<long long>(width, surface->width - static_cast<long long>(destination->left));
        for (long long row = firstRow; row < endRow; ++row) {
            const std::size_t sy = static_cast<std::size_t>(row * picture_.height / height);
            for (long long column = firstColumn; column < endColumn; ++column) {
                const std::size_t sx = static_cast<std::size_t>(column * picture_.width / width);
                std::uint32_t& target =
                    surface->At(static_cast<int>(destination->left + column), static_cast<int>(destination->top + row));
                target = gdi::BlendPixel(target, picture_.pixels[sy * picture_.width + sx]);
                if (surface->monochrome)
                    target = gdi::raster::PixelFor(*surface, gdi::ColorFromPixel(target));
            }
        }
        return S_OK;
    }

private:
    Picture picture_;
};

class Factory final : public Counted<IImagingFactory> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_IImagingFactory, object); }

    HRESULT CreateImageFromFile(LPCWSTR path, IImage** image) override
    {
        if (!image)
            return E_POINTER;
        *image = nullptr;
        if (!path)
            return E_INVALIDARG;
        Picture picture;
        if (const DecodeResult result = DecodeFile(path, picture); result != DecodeResult::Ok)
            return ResultOf(result);
        *image = new Image(std::move(picture));
        return S_OK;
    }
};

} // namespace

HRESULT CreateFactory(REFIID iid, void** object)
{
    auto* factory = new Factory;
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

} // namespace imaging
