// Our raster against the pictures of the device's own drawing calls, pixel for pixel.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "support/reference_image.h"

using testsupport::ColorArg;
using testsupport::IntArg;
using testsupport::ReferenceCase;

namespace {

// Draws every case of a command on its canvas and compares; answers how many matched.
template <typename Draw>
int CheckCases(const std::string& command, Draw draw)
{
    const std::vector<ReferenceCase> cases = testsupport::ReferenceCases(command);
    EXPECT_FALSE(cases.empty()) << "no " << command << " cases in the manifest";
    int matched = 0;
    for (const ReferenceCase& c : cases) {
        gdi::Surface canvas = draw(c);
        const std::string mismatch = testsupport::CompareWithCase(canvas, c);
        EXPECT_EQ(mismatch, "");
        matched += mismatch.empty();
    }
    std::printf("%s: %d of %zu cases match\n", command.c_str(), matched, cases.size());
    return matched;
}

// A DC on a canvas, released at the end of the scope.
struct Painter {
    explicit Painter(gdi::Surface& surface) : dc(gdi::MakeSurfaceDC(&surface)) {}
    ~Painter() { DeleteDC(dc); }
    HDC dc;
};

TEST(GdiReference, RoundRectCases)
{
    CheckCases("rrect", [](const ReferenceCase& c) {
        const int w = IntArg(c, 0), h = IntArg(c, 1), ew = IntArg(c, 2), eh = IntArg(c, 3);
        gdi::Surface canvas = testsupport::ReferenceCanvas(w + 4, h + 4);
        Painter p(canvas);
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
        HPEN pen = IntArg(c, 4) ? static_cast<HPEN>(GetStockObject(NULL_PEN)) : CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ oldBrush = SelectObject(p.dc, brush);
        HGDIOBJ oldPen = SelectObject(p.dc, pen);
        EXPECT_TRUE(RoundRect(p.dc, 2, 2, 2 + w, 2 + h, ew, eh));
        SelectObject(p.dc, oldBrush);
        SelectObject(p.dc, oldPen);
        EXPECT_TRUE(DeleteObject(brush));
        EXPECT_TRUE(DeleteObject(pen));
        return canvas;
    });
}

TEST(GdiReference, LineCases)
{
    CheckCases("line", [](const ReferenceCase& c) {
        gdi::Surface canvas = testsupport::ReferenceCanvas(IntArg(c, 0), IntArg(c, 1));
        Painter p(canvas);
        HPEN pen = CreatePen(IntArg(c, 6) ? PS_DASH : PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(p.dc, pen);
        MoveToEx(p.dc, IntArg(c, 2), IntArg(c, 3), nullptr);
        EXPECT_TRUE(LineTo(p.dc, IntArg(c, 4), IntArg(c, 5)));
        SelectObject(p.dc, old);
        DeleteObject(pen);
        return canvas;
    });
}

TEST(GdiReference, PatternBrushCases)
{
    CheckCases("pat", [](const ReferenceCase& c) {
        const int w = IntArg(c, 0), h = IntArg(c, 1);
        gdi::Surface canvas = testsupport::ReferenceCanvas(w, h);
        Painter p(canvas);
        gdi::Surface tile(3, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 3; ++x)
                tile.At(x, y) = gdi::PixelFromColor(RGB(40 * x + 20, 40 * y + 30, 200));
        HBITMAP bitmap = gdi::MakeBitmap(tile);
        HBRUSH brush = CreatePatternBrush(bitmap);
        EXPECT_TRUE(DeleteObject(bitmap)); // the brush keeps its own copy
        SetBrushOrgEx(p.dc, IntArg(c, 2), IntArg(c, 3), nullptr);
        const RECT r{1, 1, w - 1, h - 1};
        EXPECT_TRUE(FillRect(p.dc, &r, brush));
        DeleteObject(brush);
        return canvas;
    });
}

TEST(GdiReference, GradientCases)
{
    CheckCases("grad", [](const ReferenceCase& c) {
        const int w = IntArg(c, 0), h = IntArg(c, 1);
        gdi::Surface canvas = testsupport::ReferenceCanvas(w + 4, h + 4);
        Painter p(canvas);
        TRIVERTEX v[2] = {{2, 2, 0x6400, 0x6400, 0x6400, 0}, {2 + w, 2 + h, 0xFF00, 0xFF00, 0xFF00, 0}};
        GRADIENT_RECT mesh{0, 1};
        EXPECT_TRUE(GradientFill(p.dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
        return canvas;
    });
}

} // namespace
