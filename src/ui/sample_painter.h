// The live sample of the colour dialog: the battery bar and the brightness slider of the
// preview, borrowed and drawn with the skin's palettes as they are at each paint.
#pragma once

#include "platform/wintypes.h"

class CBrighnessToday;
class CGlassRect;
class CIndicator;
class CVantelSkin;
struct PtrArray;

class ISamplePainter {
public:
    ISamplePainter() = default;
    ISamplePainter(const ISamplePainter&) = delete;
    ISamplePainter& operator=(const ISamplePainter&) = delete;
    virtual ~ISamplePainter() = default;

    // Places the sample with its top-left corner at (dx, dy) of the dialog.
    virtual void Arrange(int dx, int dy) = 0;
    virtual void Paint(HDC dc, CVantelSkin* skin) = 0;
};

class CVantelSample : public ISamplePainter {
public:
    // Borrows both; either may be null and is then left out.
    CVantelSample(CIndicator* battery, CBrighnessToday* brightness);

    // Moves the borrowed indicators into the dialog: the battery bar at (dx, dy), the slider 5
    // pixels below it. The preview gives them back their own rectangles at its next paint.
    void Arrange(int dx, int dy) override;
    // A light grey frame 2 pixels around the sample, the battery bar at 80 % and the slider,
    // with glass images rebuilt from the colours current now.
    void Paint(HDC dc, CVantelSkin* skin) override;

    RECT GetArea() const { return area; }

private:
    CIndicator* battery;
    CBrighnessToday* brightness;
    RECT area{0, 0, 0, 0};
};

// Drops the cached glass images of every palette of the list (elements 0 .. count - 1), so the
// next draw rebuilds them. A null list or element is skipped.
void ReleasePaletteCaches(PtrArray* palettes);
// Element index of a list of palettes (stored as CColorMap pointers), or null when the list has
// none there or it is not a glass palette.
CGlassRect* PaletteAt(PtrArray* palettes, int index);
