// The glass fills, against the device's pictures and the rules of their builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "draw/glass.h"
#include "platform/gdi/surface.h"
#include "support/reference_image.h"

using testsupport::ColorArg;
using testsupport::IntArg;

namespace {

constexpr std::uint32_t kBackground = testsupport::kReferenceBackground;

struct Canvas {
    Canvas(int width, int height)
        : surface(testsupport::ReferenceCanvas(width, height)), dc(gdi::MakeSurfaceDC(&surface))
    {
    }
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

constexpr COLORREF kC1 = RGB(250, 200, 100);
constexpr COLORREF kC2 = RGB(160, 110, 10);
constexpr COLORREF kC3 = RGB(100, 50, 200);
constexpr COLORREF kC4 = RGB(210, 160, 90);
constexpr COLORREF kBorder = RGB(7, 8, 9);

// Channel-wise start - k * step, as a gradient run paints row k.
COLORREF RunRow(COLORREF start, COLORREF end, int n, int k)
{
    auto channel = [&](int s, int e) { return s - k * ((s - e) / n); };
    return RGB(channel(GetRValue(start), GetRValue(end)), channel(GetGValue(start), GetGValue(end)),
               channel(GetBValue(start), GetBValue(end)));
}

struct CapCase {
    int height, capWidth, highlightRows, inset;
};

TEST(GlassRoundRect, CapCentreColumnHoldsTheWholeProfile)
{
    for (const CapCase c : {CapCase{20, 19, 9, 2}, CapCase{15, 13, 6, 2}}) {
        SCOPED_TRACE(c.height);
        Canvas canvas(30, c.height + 2);
        CGlassRoundRect fill(kC1, kC2, kC3, kC4, kBorder);
        fill.Draw(canvas.dc, RECT{1, 1, 28, 1 + c.height});
        EXPECT_EQ(fill.GetBuiltHeight(), c.height);
        // The whole cap image, unstretched: capWidth columns in its middle row.
        const int middle = 1 + c.height / 2;
        EXPECT_TRUE(canvas.Untouched(0, middle));
        EXPECT_FALSE(canvas.Untouched(1, middle));
        EXPECT_FALSE(canvas.Untouched(c.capWidth, middle));
        EXPECT_TRUE(canvas.Untouched(c.capWidth + 1, middle));

        const int centre = 1 + (c.capWidth - 1) / 2;
        const int hh = c.highlightRows;
        const int bodyRows = c.height - hh;
        EXPECT_EQ(canvas.At(centre, 1), kBorder);
        for (int row = 1; row <= hh; ++row)
            EXPECT_EQ(canvas.At(centre, 1 + row), RunRow(kC1, kC2, hh, row - 1)) << "highlight row " << row;
        for (int row = hh + 1; row < c.height - 1; ++row)
            EXPECT_EQ(canvas.At(centre, 1 + row), RunRow(kC3, kC4, bodyRows, row - hh)) << "body row " << row;
        EXPECT_EQ(canvas.At(centre, c.height), kBorder);

        // Half-way down the highlight it spans from the inset to the inset from the right.
        const int row = 1 + (hh + 1) / 2;
        const COLORREF highlight = RunRow(kC1, kC2, hh, row - 1);
        EXPECT_EQ(canvas.At(1 + c.inset - 1, 1 + row), kC3);
        EXPECT_EQ(canvas.At(1 + c.inset, 1 + row), highlight);
        EXPECT_EQ(canvas.At(1 + c.capWidth - c.inset - 2, 1 + row), highlight);
        EXPECT_EQ(canvas.At(1 + c.capWidth - c.inset - 1, 1 + row), kC3);
    }
}

TEST(GlassRoundRect, CacheKeepsItsColoursUntilReleasedOrTheHeightChanges)
{
    CGlassRoundRect fill(kC1, kC2, kC3, kC4, kBorder);
    EXPECT_EQ(fill.GetBuiltHeight(), 0);
    Canvas canvas(40, 14);
    const RECT bar{0, 0, 40, 12};
    const int lastBodyRow = 10; // row 11 is the outline; the body run starts at row 5
    fill.DrawRange(canvas.dc, bar, 0, 40);
    const COLORREF built = canvas.At(20, lastBodyRow);
    EXPECT_EQ(fill.GetBuiltHeight(), 12);

    fill.Color4 = RGB(0, 0, 0);
    fill.DrawRange(canvas.dc, bar, 0, 40);
    EXPECT_EQ(canvas.At(20, lastBodyRow), built) << "drawn again from the cache";

    fill.ReleaseCache();
    fill.DrawRange(canvas.dc, bar, 0, 40);
    EXPECT_EQ(canvas.At(20, lastBodyRow), RunRow(kC3, RGB(0, 0, 0), 7, 10 - 5)) << "rebuilt with the current colours";

    fill.Color4 = kC4;
    fill.DrawRange(canvas.dc, RECT{0, 0, 40, 14}, 0, 40);
    EXPECT_EQ(fill.GetBuiltHeight(), 14);
    EXPECT_EQ(canvas.At(20, 12), RunRow(kC3, kC4, 8, 12 - 6)) << "another height rebuilds";
}

TEST(GlassRoundRect, RangeStartingInTheRightCapReachesTheBarsEnd)
{
    Canvas shortRange(104, 24);
    Canvas toTheEnd(104, 24);
    CGlassRoundRect fill(kC1, kC2, kC3, kC4, kBorder);
    fill.DrawRange(shortRange.dc, RECT{2, 2, 102, 22}, 95, 96);
    fill.DrawRange(toTheEnd.dc, RECT{2, 2, 102, 22}, 95, 100);
    EXPECT_EQ(testsupport::CompareWithReference(shortRange.surface, toTheEnd.surface, "glass_right_cap_short"), "");
    EXPECT_FALSE(shortRange.Untouched(2 + 98, 12));
    EXPECT_TRUE(shortRange.Untouched(2 + 99, 12));
}

TEST(GlassRoundRect, HeightBelowOneDrawsNothing)
{
    Canvas canvas(20, 4);
    CGlassRoundRect fill(kC1, kC2, kC3, kC4, kBorder);
    for (int bottom : {2, 1}) {
        fill.DrawRange(canvas.dc, RECT{2, 2, 18, bottom}, 0, 16);
        fill.Draw(canvas.dc, RECT{2, 2, 18, bottom});
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_TRUE(canvas.Untouched(x, y));
}

TEST(GlassRect, FlatFillColumnAndItsExtraLeftColumn)
{
    Canvas canvas(12, 22);
    CGlassRect fill(kC1, kC2, kC3, kC4, kBorder);
    fill.Draw(canvas.dc, RECT{5, 1, 10, 21});
    for (int row = 0; row < 20; ++row) {
        const COLORREF expected = row < 9 ? RunRow(kC1, kC2, 9, row) : RunRow(kC3, kC4, 11, row - 9);
        for (int x = 4; x < 10; ++x)
            EXPECT_EQ(canvas.At(x, 1 + row), expected) << "row " << row << " column " << x;
        EXPECT_TRUE(canvas.Untouched(3, 1 + row));
        EXPECT_TRUE(canvas.Untouched(10, 1 + row));
    }
    // DrawRange draws the sub-rectangle: from 2 to 4 covers columns left + 1 .. left + 3.
    Canvas range(12, 22);
    fill.DrawRange(range.dc, RECT{5, 1, 10, 21}, 2, 4);
    EXPECT_TRUE(range.Untouched(5, 1));
    EXPECT_FALSE(range.Untouched(6, 1));
    EXPECT_FALSE(range.Untouched(8, 1));
    EXPECT_TRUE(range.Untouched(9, 1));
}

TEST(GlassRect, ShortFlatFills)
{
    struct Case {
        int height;
        std::vector<COLORREF> column;
    };
    for (const Case& c : {Case{1, {kC2}}, Case{2, {kC1, kC2}}, Case{3, {kC1, kC2, kC2}}}) {
        SCOPED_TRACE(c.height);
        Canvas canvas(6, 4);
        CGlassRect fill(kC1, kC2, kC3, kC4, kBorder);
        fill.Draw(canvas.dc, RECT{2, 0, 4, c.height});
        for (int row = 0; row < c.height; ++row)
            EXPECT_EQ(canvas.At(3, row), c.column[static_cast<std::size_t>(row)]);
        EXPECT_TRUE(canvas.Untouched(3, c.height));
    }
}

// A bar at 0 %: the range from 0 to 0 of a flat fill is its extra left column alone.
TEST(GlassRect, AnEmptyRangeFromZeroPaintsOnlyTheColumnLeftOfTheBar)
{
    Canvas canvas(20, 6);
    CGlassRect fill(kC1, kC2, kC3, kC4, kBorder);
    fill.DrawRange(canvas.dc, RECT{5, 1, 15, 5}, 0, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(canvas.Untouched(x, y), x != 4 || y < 1 || y >= 5) << x << "," << y;
}

TEST(GlassRect, InvertedRangePaintsNothing)
{
    Canvas canvas(20, 6);
    CGlassRect fill(kC1, kC2, kC3, kC4, kBorder);
    fill.DrawRange(canvas.dc, RECT{2, 1, 18, 5}, 12, 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_TRUE(canvas.Untouched(x, y));
}

TEST(GlassTick, TwoColumnsAsTallAsTheBuiltHeight)
{
    Canvas canvas(10, 60);
    CGlassRoundRect fill(kC1, kC2, kC3, kC4, kBorder);
    Canvas scratch(30, 12);
    fill.DrawRange(scratch.dc, RECT{0, 0, 30, 12}, 0, 30);
    HPEN mine = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HGDIOBJ original = SelectObject(canvas.dc, mine);
    fill.DrawTick(canvas.dc, 40, 4);
    for (int y = 40; y < 52; ++y) {
        EXPECT_EQ(canvas.At(4, y), kC1);
        EXPECT_EQ(canvas.At(5, y), kBorder);
    }
    EXPECT_TRUE(canvas.Untouched(4, 39));
    EXPECT_TRUE(canvas.Untouched(4, 52));
    EXPECT_TRUE(canvas.Untouched(5, 52));
    EXPECT_TRUE(canvas.Untouched(3, 45));
    EXPECT_TRUE(canvas.Untouched(6, 45));
    // The caller's pen is selected again afterwards.
    EXPECT_EQ(SelectObject(canvas.dc, original), static_cast<HGDIOBJ>(mine));
    DeleteObject(mine);
}

// A bar that reaches beyond the DC is worked out only where the DC shows it, with the pixels
// the whole bar has there: small canvases that each show a window of a bar, against the bar
// drawn whole on a canvas that holds it.
TEST(GlassClipping, AWindowOfABarShowsThePixelsOfTheWholeBar)
{
    struct Bar {
        const char* what;
        int width, height;
    } const bars[] = {
        {"a cap too large to keep", 1500, 1200},
        {"caps wider than the bar", 40, 1100},
        {"caps that overlap in the middle", 800, 1100},
        {"a cap small enough to keep", 300, 60},
    };
    struct Drawing {
        const char* what;
        void (*draw)(HDC dc, const RECT& bar);
    } const drawings[] = {
        {"the whole range",
         [](HDC dc, const RECT& b) {
             CGlassRoundRect(kC1, kC2, kC3, kC4, kBorder).DrawRange(dc, b, 0, b.right - b.left);
         }},
        {"a range from the left cap to the middle",
         [](HDC dc, const RECT& b) {
             CGlassRoundRect(kC1, kC2, kC3, kC4, kBorder).DrawRange(dc, b, 3, (b.right - b.left) / 2);
         }},
        {"a range inside the right cap",
         [](HDC dc, const RECT& b) {
             CGlassRoundRect(kC1, kC2, kC3, kC4, kBorder).DrawRange(dc, b, b.right - b.left - 5, b.right - b.left);
         }},
        {"the knob", [](HDC dc, const RECT& b) { CGlassRoundRect(kC1, kC2, kC3, kC4, kBorder).Draw(dc, b); }},
        {"the flat fill", [](HDC dc, const RECT& b) { CGlassRect(kC1, kC2, kC3, kC4, kBorder).Draw(dc, b); }},
    };
    constexpr int kWindowWidth = 70;
    constexpr int kWindowHeight = 50;
    for (const Bar& bar : bars) {
        // The knob is a cap as wide as the bar is tall.
        const int wholeWidth = std::max(bar.width, bar.height) + 4;
        Canvas whole(wholeWidth, bar.height + 4);
        const RECT place{2, 2, 2 + bar.width, 2 + bar.height};
        // Windows at the corners, the middle, the edges and across the bottom of the bar, and
        // where the mirrored middle of caps wider than the bar reaches.
        const POINT windows[] = {{0, 0},
                                 {bar.width / 2, bar.height / 2},
                                 {bar.width - 30, bar.height - 30},
                                 {bar.width - 30, 0},
                                 {0, bar.height - 20},
                                 {bar.width / 3, bar.height / 3 + 1},
                                 {-10, bar.height / 2},
                                 {std::max(bar.width, bar.height) / 2 - 10, bar.height / 2}};
        for (const Drawing& drawing : drawings) {
            SCOPED_TRACE(std::string(bar.what) + ", " + drawing.what);
            whole.surface.pixels.assign(whole.surface.pixels.size(), kBackground);
            drawing.draw(whole.dc, place);
            EXPECT_FALSE(CColorMap::IsClipped(whole.dc, place));
            for (const POINT& at : windows) {
                Canvas window(kWindowWidth, kWindowHeight);
                RECT moved = place;
                OffsetRect(&moved, -at.x, -at.y);
                EXPECT_TRUE(CColorMap::IsClipped(window.dc, moved));
                drawing.draw(window.dc, moved);
                int differ = 0;
                for (int y = 0; y < kWindowHeight; ++y)
                    for (int x = 0; x < kWindowWidth; ++x) {
                        const int wx = at.x + x, wy = at.y + y;
                        const bool inside = wx >= 0 && wy >= 0 && wx < whole.surface.width && wy < whole.surface.height;
                        const std::uint32_t expected = inside ? whole.surface.At(wx, wy) : kBackground;
                        differ += window.surface.At(x, y) != expected;
                    }
                EXPECT_EQ(differ, 0) << "window at " << at.x << "," << at.y;
            }
        }
    }
}

TEST(GlassClipping, AHugeBarPaintsTheScreenAndKeepsNoImage)
{
    Canvas screen(480, 640);
    const std::size_t objects = gdi::LiveObjectCount();
    const RECT huge{-100000, -100000, 100000000, 100000000};
    CGlassRoundRect round(kC1, kC2, kC3, kC4, kBorder);
    CGlassRect flat(kC1, kC2, kC3, kC4, kBorder);
    for (int pass = 0; pass < 2; ++pass) {
        round.DrawRange(screen.dc, huge, 0, 50000000);
        round.Draw(screen.dc, huge);
        flat.DrawRange(screen.dc, huge, 0, 100000000);
    }
    // Far inside the corner ellipse every pixel belongs to the body of the bar.
    int untouched = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 480; ++x)
            untouched += screen.Untouched(x, y);
    EXPECT_EQ(untouched, 0);
    // The round fill's border pen and the flat fill's column of 640 rows; no cap of the bar.
    EXPECT_EQ(gdi::LiveObjectCount(), objects + 2);
    round.ReleaseCache();
    EXPECT_EQ(gdi::LiveObjectCount(), objects + 1);
}

TEST(GlassLifetime, EveryImageMaskAndPenIsReleasedOnce)
{
    Canvas canvas(60, 30);
    const std::size_t objects = gdi::LiveObjectCount();
    const std::size_t contexts = gdi::LiveContextCount();
    {
        auto fill = std::make_unique<CGlassRoundRect>(kC1, kC2, kC3, kC4, kBorder);
        fill->DrawRange(canvas.dc, RECT{0, 0, 60, 20}, 0, 60);
        EXPECT_EQ(gdi::LiveObjectCount(), objects + 3) << "cap image, mask and border pen";
        fill->DrawRange(canvas.dc, RECT{0, 0, 60, 15}, 10, 40);
        EXPECT_EQ(gdi::LiveObjectCount(), objects + 3) << "a rebuild replaces them";
        fill->DrawTick(canvas.dc, 0, 3);
        EXPECT_EQ(gdi::LiveObjectCount(), objects + 4) << "and the tick pen";
        fill->ReleaseCache();
        EXPECT_EQ(gdi::LiveObjectCount(), objects);
        fill->Draw(canvas.dc, RECT{0, 0, 60, 9});
        std::unique_ptr<CColorMap> base = std::move(fill);
    } // destroyed through the base
    EXPECT_EQ(gdi::LiveObjectCount(), objects);
    EXPECT_EQ(gdi::LiveContextCount(), contexts);
}

} // namespace
