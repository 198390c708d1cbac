// The glass fills, against the device's pictures and the rules of their builds.
#include <gtest/gtest.h>

#include <memory>

#include "draw/glass.h"
#include "platform/gdi/surface.h"
#include "support/reference_image.h"

using testsupport::ColorArg;
using testsupport::IntArg;

namespace {

constexpr std::uint32_t kBackground = testsupport::kReferenceBackground;

struct Canvas {
    Canvas(int width, int height) : surface(testsupport::ReferenceCanvas(width, height)), dc(gdi::MakeSurfaceDC(&surface)) {}
    ~Canvas() { DeleteDC(dc); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    COLORREF At(int x, int y) const { return gdi::ColorFromPixel(surface.At(x, y)); }
    bool Untouched(int x, int y) const { return surface.At(x, y) == kBackground; }

    gdi::Surface surface;
    HDC dc;
};

TEST(GlassReference, EveryGlassCase)
{
    const auto cases = testsupport::ReferenceCases("glass");
    ASSERT_FALSE(cases.empty());
    int matched = 0;
    for (const auto& c : cases) {
        const int w = IntArg(c, 0), h = IntArg(c, 1);
        Canvas canvas(w + 4, h + 4);
        CGlassRoundRect fill(ColorArg(c, 4), ColorArg(c, 5), ColorArg(c, 6), ColorArg(c, 7), ColorArg(c, 8));
        fill.DrawRange(canvas.dc, RECT{2, 2, 2 + w, 2 + h}, IntArg(c, 2), IntArg(c, 3));
        const std::string mismatch = testsupport::CompareWithCase(canvas.surface, c);
        EXPECT_EQ(mismatch, "");
        matched += mismatch.empty();
    }
    std::printf("glass: %d of %zu cases match\n", matched, cases.size());
}

} // namespace
