// Icons of skin items: pictures from image files, sized by the picture and drawn at their own
// size. CNewIcon draws through the imaging factory (alpha channels); COldIcon draws a bitmap
// from the shell's loader with RGB(1, 255, 1) as its transparent colour (GIF files, or every
// file when there is no imaging factory).
#pragma once

#include "platform/com/imaging.h"
#include "platform/gdi/gdi.h"

class IIcon {
public:
    IIcon() = default;
    IIcon(const IIcon&) = delete;
    IIcon& operator=(const IIcon&) = delete;
    virtual void Draw(HDC dc, int x, int y) = 0;
    virtual ~IIcon() = default;

    int width = 0; // space the icon takes when drawn; 0 when nothing could be loaded
    int height = 0;
};

class CNewIcon : public IIcon {
public:
    // Takes over the reference to the image (may be null).
    explicit CNewIcon(IImage* image);
    ~CNewIcon() override;
    void Draw(HDC dc, int x, int y) override;

    IImage* image = nullptr;
};

// The colour that COldIcon leaves out when drawing.
inline constexpr COLORREF kOldIconTransparent = RGB(1, 255, 1);

class COldIcon : public IIcon {
public:
    // Loads the file with SHLoadImageFile; a null path gives an empty icon.
    explicit COldIcon(LPCWSTR path);
    ~COldIcon() override;
    void Draw(HDC dc, int x, int y) override;

    HBITMAP bitmap = nullptr;
};

// The icon kind for an image file (null path: an empty COldIcon). A path containing ".gif"
// (letter case counts) goes to COldIcon, as does every path when there is no imaging factory;
// otherwise the factory decodes the file, and a file it cannot decode gives null.
IIcon* CreateIconForFile(LPCWSTR path);

// The process-wide holder of the imaging factory, made on first use and kept until the process
// ends. factory is null when the factory could not be made; it is not asked for again.
struct ImagingFactoryHolder {
    IImagingFactory* factory = nullptr;
};
ImagingFactoryHolder* GetImagingFactory();

// The small shell icon of the Programs folder, owned by the caller (DestroyIcon); null when the
// shell has none.
HICON LoadFolderIcon();
