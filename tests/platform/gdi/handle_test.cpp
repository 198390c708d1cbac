// Handles of drawing objects, device contexts and icons: once deleted, a handle is refused by
// every call and never names what is made next in its place.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

namespace {

TEST(Handles, ADeletedObjectsHandleNamesNoLaterOne)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    std::vector<HGDIOBJ> stale;
    // Made and deleted in turn, they take the same places in memory and in the table.
    for (int i = 0; i < 8; ++i) {
        HBRUSH brush = CreateSolidBrush(RGB(i, 0, 0));
        ASSERT_NE(brush, nullptr);
        EXPECT_TRUE(DeleteObject(brush));
        stale.push_back(brush);
    }
    HBRUSH later = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    for (HGDIOBJ old : stale) {
        EXPECT_NE(old, later);
        EXPECT_NE(old, pen);
        EXPECT_NE(old, bitmap);
        EXPECT_EQ(gdi::ObjectOf(old), nullptr);
        EXPECT_EQ(SelectObject(dc, old), nullptr);
        EXPECT_FALSE(DeleteObject(old));
        BITMAP info{};
        EXPECT_EQ(GetObjectW(old, sizeof info, &info), 0);
    }
    // The later objects work as ever.
    EXPECT_NE(SelectObject(dc, later), nullptr);
    EXPECT_NE(SelectObject(dc, bitmap), nullptr);
    EXPECT_NE(SelectObject(dc, GetStockObject(WHITE_BRUSH)), nullptr);
    EXPECT_NE(SelectObject(dc, GetStockObject(SYSTEM_FONT)), nullptr);
    EXPECT_NE(SelectObject(dc, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(later));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(Handles, ADeletedContextOrIconIsRefusedAndKindsNeverMix)
{
    HDC first = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(first));
    HDC second = CreateCompatibleDC(nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(gdi::ContextOf(first), nullptr);
    EXPECT_FALSE(DeleteDC(first));
    EXPECT_EQ(SelectObject(first, GetStockObject(WHITE_BRUSH)), nullptr);
    // A DC's handle is no object's, and an object's handle no DC's.
    EXPECT_EQ(gdi::ObjectOf(second), nullptr);
    EXPECT_EQ(gdi::ContextOf(static_cast<HDC>(GetStockObject(WHITE_BRUSH))), nullptr);
    EXPECT_TRUE(DeleteDC(second));

    HICON icon = gdi::MakeIcon(2, 2, std::vector<std::uint32_t>(4, 0xFF000000));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(DestroyIcon(icon));
    HICON next = gdi::MakeIcon(2, 2, std::vector<std::uint32_t>(4, 0xFFFFFFFF));
    EXPECT_NE(icon, next);
    EXPECT_EQ(gdi::IconOf(icon), nullptr);
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_NE(gdi::IconOf(next), nullptr);
    EXPECT_TRUE(DestroyIcon(next));
}

} // namespace
