// The Imaging API stand-in: a factory that decodes image files (PNG, JPEG, GIF, BMP) into images
// that draw themselves, with their alpha, onto a device context.
#pragma once

#include "platform/com/com.h"

// {327ABDA8-072B-11D3-9D7B-0000F81EF32E}
inline constexpr CLSID CLSID_ImagingFactory = {
    0x327ABDA8, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// {327ABDA7-072B-11D3-9D7B-0000F81EF32E}
inline constexpr IID IID_IImagingFactory = {
    0x327ABDA7, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// {327ABDA9-072B-11D3-9D7B-0000F81EF32E}
inline constexpr IID IID_IImage = {0x327ABDA9, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

struct ImageInfo {
    UINT Width;
    UINT Height;
};

struct IImage : IUnknown {
    virtual HRESULT GetImageInfo(ImageInfo* info) = 0;
    // Draws the whole picture, scaled to the destination rectangle, blended by its alpha.
    // A source rectangle is not supported (E_NOTIMPL).
    virtual HRESULT Draw(HDC dc, const RECT* destination, const RECT* source) = 0;

protected:
    ~IImage() = default;
};

struct IImagingFactory : IUnknown {
    // Decodes the file at once; a missing, unreadable, oversized or damaged file answers a
    // negative result and no image.
    virtual HRESULT CreateImageFromFile(LPCWSTR path, IImage** image) = 0;

protected:
    ~IImagingFactory() = default;
};
