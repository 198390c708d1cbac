// The rectangle helpers, with the device's rules for empty rectangles.
#include <gtest/gtest.h>

#include <climits>

#include "platform/gdi/gdi.h"

namespace {

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b); }

struct PairCase {
    const char* name;
    RECT a, b;
    BOOL unionResult;
    RECT united;
    BOOL intersectResult;
    RECT common;
};

TEST(GdiRect, UnionAndIntersection)
{
    // clang-format off
    const PairCase cases[] = {
        {"overlapping", {0, 0, 10, 10}, {5, 5, 20, 15}, TRUE, {0, 0, 20, 15}, TRUE, {5, 5, 10, 10}},
        {"disjoint", {0, 0, 2, 2}, {5, 5, 6, 6}, TRUE, {0, 0, 6, 6}, FALSE, {0, 0, 0, 0}},
        {"touching edges do not intersect", {0, 0, 5, 5}, {5, 0, 8, 5}, TRUE, {0, 0, 8, 5}, FALSE, {0, 0, 0, 0}},
        {"empty first adds nothing", {-50, -50, -50, 40}, {3, 4, 7, 9}, TRUE, {3, 4, 7, 9}, FALSE, {0, 0, 0, 0}},
        {"inverted second adds nothing", {3, 4, 7, 9}, {10, 10, 0, 0}, TRUE, {3, 4, 7, 9}, FALSE, {0, 0, 0, 0}},
        {"both empty", {1, 1, 1, 5}, {2, 2, 9, 2}, FALSE, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}},
    };
    // clang-format on
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        RECT out{99, 99, 99, 99};
        EXPECT_EQ(UnionRect(&out, &c.a, &c.b), c.unionResult);
        EXPECT_TRUE(Same(out, c.united));
        out = RECT{99, 99, 99, 99};
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersectResult);
        EXPECT_TRUE(Same(out, c.common));
    }
}

TEST(GdiRect, DestinationMayBeOneOfTheSources)
{
    RECT a{0, 0, 4, 4};
    const RECT b{2, 2, 8, 6};
    EXPECT_TRUE(UnionRect(&a, &a, &b));
    EXPECT_TRUE(Same(a, RECT{0, 0, 8, 6}));
    RECT c{0, 0, 4, 4};
    EXPECT_TRUE(IntersectRect(&c, &b, &c));
    EXPECT_TRUE(Same(c, RECT{2, 2, 4, 4}));
}

TEST(GdiRect, PointsOnTheRightAndBottomEdgesAreOutside)
{
    const RECT r{2, 3, 52, 13};
    EXPECT_TRUE(PtInRect(&r, POINT{2, 3}));
    EXPECT_TRUE(PtInRect(&r, POINT{51, 12}));
    EXPECT_FALSE(PtInRect(&r, POINT{52, 12}));
    EXPECT_FALSE(PtInRect(&r, POINT{51, 13}));
    EXPECT_FALSE(PtInRect(&r, POINT{1, 5}));
    EXPECT_FALSE(PtInRect(nullptr, POINT{5, 5}));
}

TEST(GdiRect, SettingMovingAndGrowing)
{
    RECT r;
    EXPECT_TRUE(SetRect(&r, 1, 2, 3, 4));
    EXPECT_TRUE(Same(r, RECT{1, 2, 3, 4}));
    EXPECT_FALSE(IsRectEmpty(&r));
    EXPECT_TRUE(OffsetRect(&r, 10, -20));
    EXPECT_TRUE(Same(r, RECT{11, -18, 13, -16}));
    EXPECT_TRUE(InflateRect(&r, 2, -1));
    EXPECT_TRUE(Same(r, RECT{9, -17, 15, -17}));
    EXPECT_TRUE(IsRectEmpty(&r)); // zero height
    RECT copy;
    EXPECT_TRUE(CopyRect(&copy, &r));
    EXPECT_TRUE(Same(copy, r));
    EXPECT_TRUE(SetRectEmpty(&copy));
    EXPECT_TRUE(Same(copy, RECT{0, 0, 0, 0}));
    // Two empty rectangles with different edges are still different.
    EXPECT_FALSE(EqualRect(&copy, &r));
    EXPECT_TRUE(IsRectEmpty(nullptr));
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    // Edges wrap at 32 bits instead of overflowing.
    RECT far{INT_MAX, 0, INT_MAX, 1};
    EXPECT_TRUE(OffsetRect(&far, 1, 0));
    EXPECT_EQ(far.left, INT_MIN);
}

} // namespace
