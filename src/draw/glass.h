// Glass fills: the bars of the indicators and the knob of the brightness slider, painted as a
// glass tube from a palette of five colours. A fill renders its gradient once per height into a
// small cached image and then draws any bar of that height with a few block copies. A bar that
// reaches beyond what the DC can show (its clip box) is worked out only where it can be seen:
// the images hold just the visible rows and columns, with the pixels the whole bar has there.
#pragma once

#include "platform/gdi/gdi.h"

// Paints rows y0 .. y0 + n - 1 of column 0 of the surface one pixel at a time, from colour
// start towards colour end: each channel steps by (start - end) / n, truncated, so the last row
// is in general not exactly end. Nothing is painted when n <= 0.
void PaintGradientRun(HDC surface, int y0, int n, COLORREF start, COLORREF end);

class CColorMap {
public:
    CColorMap() = default;
    CColorMap(const CColorMap&) = delete;
    CColorMap& operator=(const CColorMap&) = delete;
    virtual ~CColorMap();

    // Draws the part of a bar occupying rect that lies between offsets from and to (pixels from
    // rect's left edge). The bar is as tall as rect.
    virtual void DrawRange(HDC hdc, const RECT& rect, int from, int to) = 0;
    virtual void Draw(HDC hdc, const RECT& rect) = 0;
    virtual int GetBuiltHeight() const = 0;
    // A scale mark: Color1 in column x and Border in column x + 1, rows top .. top + built height - 1.
    virtual void DrawTick(HDC hdc, int top, int x) = 0;

    // Whether a bar at rect reaches beyond what the DC can show, so that only part of it is drawn.
    static bool IsClipped(HDC hdc, const RECT& rect);

protected:
    // A memory DC holding the image, made on the first draw after a build, so that a draw of
    // the cached bar makes no DC of its own; null when there is none.
    HDC ImageDC(HDC target);
    // Drops the image and its DC.
    void ReleaseImage();

    HBITMAP image = nullptr; // the built image, owned; null before a build or after a release
    HDC imageDC = nullptr;   // owned; holds image selected while both exist

private:
    HGDIOBJ firstBitmap = nullptr; // what imageDC held before the image
};

// The flat-ended fill: its image is a column 1 pixel wide, stretched over the bar.
class CGlassRect : public CColorMap {
public:
    CGlassRect(COLORREF color1, COLORREF color2, COLORREF color3, COLORREF color4, COLORREF border);
    ~CGlassRect() override;

    void DrawRange(HDC hdc, const RECT& rect, int from, int to) override;
    void Draw(HDC hdc, const RECT& rect) override;
    int GetBuiltHeight() const override;
    void DrawTick(HDC hdc, int top, int x) override;
    // Drops the images and pens; the next draw rebuilds them from the colours current then.
    virtual void ReleaseCache();

protected:
    // The column of rows [top, top + rows) of a bar of this height.
    void BuildImage(HDC hdc, int height, int top, int rows);
    HPEN BorderPen();

    int builtHeight = 0;      // height the image was last built for; 0 before the first build
    int builtTop = 0;         // the first row of the bar that the column holds
    int builtRows = 0;        // how many rows it holds
    HPEN tickPen = nullptr;   // solid Color1, made on first use
    HPEN borderPen = nullptr; // solid Border, made on first use

public:
    // The palette. Other code writes these through their addresses; a change shows after
    // ReleaseCache, since the image and pens keep the colours they were made with.
    COLORREF Color1; // top of the highlight
    COLORREF Color4; // bottom edge of the body
    COLORREF Color2; // end of the highlight
    COLORREF Color3; // start of the body
    COLORREF Border; // outline; also the darker line of a tick
};

// The rounded fill: its image is a cap one pixel wider than the corner diameter, drawn through
// a mask that leaves the corners transparent; its centre column is stretched over the middle.
class CGlassRoundRect : public CGlassRect {
public:
    CGlassRoundRect(COLORREF color1, COLORREF color2, COLORREF color3, COLORREF color4, COLORREF border);
    ~CGlassRoundRect() override;

    void DrawRange(HDC hdc, const RECT& rect, int from, int to) override;
    void Draw(HDC hdc, const RECT& rect) override;
    void ReleaseCache() override;

protected:
    // The shape's figures for a bar of this height.
    void Measure(int height);
    // The part [window) of the cap and its mask, in cap coordinates; false when either cannot
    // be made.
    bool BuildImage(HDC hdc, const RECT& window, HBITMAP* cap, HBITMAP* newMask);
    // Measures for height when it differs from the built one; a cap small enough to keep, or
    // one the DC shows whole at rect, is built whole. False for a height that holds no pixel.
    bool Prepare(HDC hdc, const RECT& rect, int height);
    // Drops a whole cap too large to keep between draws.
    void ReleaseIfLarge();
    void ReleaseMask();
    void DrawRangeFrom(HDC hdc, const RECT& rect, int w, int h, int from, int to);
    // Cap columns [sx, sx + columns) at (x, y), h rows, through the mask: from the kept cap, or
    // for a cap too large to keep, from a cap of only the part that the DC shows.
    void CapBlt(HDC hdc, int x, int y, int sx, int columns, int h);
    // The cap's column c stretched over [x, x + width), h rows.
    void ColumnBlt(HDC hdc, int x, int y, int width, int h, int c);
    bool KeepsWholeCap() const;

    int capWidth = 0;        // corner diameter + 1: width of the cap image and of the mask
    int highlightHeight = 0; // height / 2 - 1
    int highlightInset = 0;  // height / 7
    int cornerDiameter = 0;
    HBITMAP mask = nullptr; // monochrome, cap width x built height: 0 inside the shape, 1 outside
};
