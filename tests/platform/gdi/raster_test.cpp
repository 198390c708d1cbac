// Pixel rules of our raster on tiny surfaces, with exact expected pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGround = RGB(0x12, 0x34, 0x56);

// A colour surface filled with the background, with a DC on it.
struct Canvas {
    Canvas(int width, int height)
        : surface(width, height, false, gdi::PixelFromColor(kGround)), dc(gdi::MakeSurfaceDC(&surface))
    {
    }
    ~Canvas() { DeleteDC(dc); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // One character per pixel: . background, R red, B blue, G green, K black, W white, ? other.
    std::vector<std::string> Picture() const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < surface.height; ++y) {
            std::string row;
            for (int x = 0; x < surface.width; ++x) {
                switch (gdi::ColorFromPixel(surface.At(x, y))) {
                case kGround:
                    row += '.';
                    break;
                case kRed:
                    row += 'R';
                    break;
                case kBlue:
                    row += 'B';
                    break;
                case kGreen:
                    row += 'G';
                    break;
                case kBlack:
                    row += 'K';
                    break;
                case kWhite:
                    row += 'W';
                    break;
                default:
                    row += '?';
                    break;
                }
            }
            rows.push_back(row);
        }
        return rows;
    }

    gdi::Surface surface;
    HDC dc;
};

// Selects a red pen (or the null pen) and a blue brush for the length of a scope.
struct RedOnBlue {
    RedOnBlue(HDC dc, bool nullPen) : dc(dc)
    {
        pen = nullPen ? static_cast<HPEN>(GetStockObject(NULL_PEN)) : CreatePen(PS_SOLID, 1, kRed);
        brush = CreateSolidBrush(kBlue);
        oldPen = SelectObject(dc, pen);
        oldBrush = SelectObject(dc, brush);
    }
    ~RedOnBlue()
    {
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    HDC dc;
    HPEN pen;
    HBRUSH brush;
    HGDIOBJ oldPen;
    HGDIOBJ oldBrush;
};

using Picture = std::vector<std::string>;

struct ShapeCase {
    const char* name;
    bool nullPen;
    bool round;
    RECT r;
    int ew, eh;
    Picture expected;
};

TEST(GdiShapes, RectanglesAndRoundedRectangles)
{
    // clang-format off
    const ShapeCase cases[] = {
        {"rectangle excludes right and bottom", false, false, {1, 1, 5, 4}, 0, 0, {"......", ".RRRR.", ".RBBR.", ".RRRR.", "......"}},
        {"null pen draws one pixel smaller", true, false, {1, 1, 5, 4}, 0, 0, {"......", ".BBB..", ".BBB..", "......", "......"}},
        {"edges given right to left are put in order", false, false, {5, 4, 1, 1}, 0, 0, {"......", ".RRRR.", ".RBBR.", ".RRRR.", "......"}},
        {"one pixel wide rectangle is its outline", false, false, {2, 1, 3, 4}, 0, 0, {"......", "..R...", "..R...", "..R...", "......"}},
        {"empty rectangle draws nothing", false, false, {2, 1, 2, 4}, 0, 0, {"......", "......", "......", "......", "......"}},
        {"round rectangle with no ellipse has square corners", false, true, {1, 1, 5, 4}, 0, 0, {"......", ".RRRR.", ".RBBR.", ".RRRR.", "......"}},
        {"single pixel round rectangle", false, true, {2, 2, 3, 3}, 4, 4, {"......", "......", "..R...", "......", "......"}},
        {"one row round rectangle", false, true, {1, 2, 5, 3}, 4, 4, {"......", "......", ".RRRR.", "......", "......"}},
        {"odd 5x3 with 3x3 corners", false, true, {0, 1, 5, 4}, 3, 3, {"......", ".RRR..", "RBBBR.", ".RRR..", "......"}},
        {"null pen round rectangle 2x2 is a single pixel", true, true, {1, 1, 3, 3}, 2, 2, {"......", ".B....", "......", "......", "......"}},
    };
    // clang-format on
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(6, 5);
        RedOnBlue tools(canvas.dc, c.nullPen);
        if (c.round)
            EXPECT_TRUE(RoundRect(canvas.dc, c.r.left, c.r.top, c.r.right, c.r.bottom, c.ew, c.eh));
        else
            EXPECT_TRUE(Rectangle(canvas.dc, c.r.left, c.r.top, c.r.right, c.r.bottom));
        EXPECT_EQ(canvas.Picture(), c.expected);
    }
}

TEST(GdiShapes, HollowBrushDrawsOnlyTheOutline)
{
    Canvas canvas(5, 4);
    HGDIOBJ old = SelectObject(canvas.dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(canvas.dc, 0, 0, 5, 4);
    SelectObject(canvas.dc, old);
    EXPECT_EQ(canvas.Picture(), (Picture{"KKKKK", "K...K", "K...K", "KKKKK"}));
}

TEST(GdiShapes, FillRectExcludesRightAndBottomAndIgnoresThePen)
{
    Canvas canvas(5, 4);
    HBRUSH brush = CreateSolidBrush(kGreen);
    const RECT r{1, 1, 4, 3};
    EXPECT_EQ(FillRect(canvas.dc, &r, brush), 1);
    const RECT backwards{4, 3, 1, 1};
    EXPECT_EQ(FillRect(canvas.dc, &backwards, brush), 1); // nothing: not put in order
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(canvas.Picture(), (Picture{".....", ".GGG.", ".GGG.", "....."}));
}

struct LineCase {
    const char* name;
    POINT from, to;
    Picture expected;
};

TEST(GdiLines, EndPointIsLeftOut)
{
    // clang-format off
    const LineCase cases[] = {
        {"left to right", {1, 1}, {5, 1}, {"......", ".KKKK.", "......", "......"}},
        {"right to left", {5, 1}, {1, 1}, {"......", "..KKKK", "......", "......"}},
        {"downwards", {2, 0}, {2, 3}, {"..K...", "..K...", "..K...", "......"}},
        {"diagonal", {0, 0}, {4, 4}, {"K.....", ".K....", "..K...", "...K.."}},
        {"zero length", {3, 2}, {3, 2}, {"......", "......", "......", "......"}},
        {"clipped at the edges", {-10, 2}, {100, 2}, {"......", "......", "KKKKKK", "......"}},
    };
    // clang-format on
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(6, 4);
        POINT previous{};
        MoveToEx(canvas.dc, c.from.x, c.from.y, nullptr);
        EXPECT_TRUE(LineTo(canvas.dc, c.to.x, c.to.y));
        EXPECT_EQ(canvas.Picture(), c.expected);
        // The end point becomes the current position.
        MoveToEx(canvas.dc, 0, 0, &previous);
        EXPECT_EQ(previous.x, c.to.x);
        EXPECT_EQ(previous.y, c.to.y);
    }
}

TEST(GdiLines, DashedPenDrawsEighteenAndSkipsSixWithATransparentBackground)
{
    Canvas canvas(50, 1);
    HPEN dash = CreatePen(PS_DASH, 1, kRed);
    HGDIOBJ old = SelectObject(canvas.dc, dash);
    SetBkMode(canvas.dc, TRANSPARENT);
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 50, 0);
    SelectObject(canvas.dc, old);
    DeleteObject(dash);
    EXPECT_EQ(canvas.Picture()[0], std::string(18, 'R') + std::string(6, '.') + std::string(18, 'R') +
                                       std::string(6, '.') + std::string(2, 'R'));
}

TEST(GdiLines, DashedRectangleRunsTheDashRoundItsCorners)
{
    // 12 x 5: the top edge takes 11 points, the right edge 4 more, so the first gap (points
    // 18 .. 23) starts three points along the bottom edge, from its right end.
    Canvas canvas(12, 5);
    HPEN dash = CreatePen(PS_DASH, 1, kRed);
    HGDIOBJ oldPen = SelectObject(canvas.dc, dash);
    HGDIOBJ oldBrush = SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    SetBkMode(canvas.dc, TRANSPARENT);
    Rectangle(canvas.dc, 0, 0, 12, 5);
    SelectObject(canvas.dc, oldPen);
    SelectObject(canvas.dc, oldBrush);
    DeleteObject(dash);
    EXPECT_EQ(canvas.Picture(),
              (Picture{"RRRRRRRRRRRR", "R..........R", "R..........R", "R..........R", "RRR......RRR"}));
}

TEST(GdiLines, NullPenOnlyMoves)
{
    Canvas canvas(4, 1);
    HGDIOBJ old = SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    MoveToEx(canvas.dc, 0, 0, nullptr);
    EXPECT_TRUE(LineTo(canvas.dc, 4, 0));
    SelectObject(canvas.dc, old);
    EXPECT_EQ(canvas.Picture()[0], "....");
}

TEST(GdiBrushes, MonochromePatternTakesTextAndBackgroundColours)
{
    const std::uint8_t bits[] = {0xA0, 0x00, 0x50, 0x00}; // 4x2: 1010 / 0101, rows padded to 16 bits
    HBITMAP pattern = CreateBitmap(4, 2, 1, 1, bits);
    ASSERT_NE(pattern, nullptr);
    HBRUSH brush = CreatePatternBrush(pattern);
    DeleteObject(pattern);
    Canvas canvas(6, 2);
    SetTextColor(canvas.dc, kRed); // bit 0
    SetBkColor(canvas.dc, kGreen); // bit 1
    SetBrushOrgEx(canvas.dc, 1, 0, nullptr);
    const RECT r{0, 0, 6, 2};
    FillRect(canvas.dc, &r, brush);
    DeleteObject(brush);
    EXPECT_EQ(canvas.Picture(), (Picture{"RGRGRG", "GRGRGR"}));
}

// A colour source of four pixels on one row.
HBITMAP Row(std::initializer_list<COLORREF> colors)
{
    gdi::Surface s(static_cast<int>(colors.size()), 1);
    int x = 0;
    for (COLORREF c : colors)
        s.At(x++, 0) = gdi::PixelFromColor(c);
    return gdi::MakeBitmap(std::move(s));
}

// A memory DC holding a bitmap, both released at the end of the scope.
struct Source {
    explicit Source(HBITMAP bitmap) : bitmap(bitmap), dc(CreateCompatibleDC(nullptr))
    {
        old = SelectObject(dc, bitmap);
    }
    ~Source()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ old;
};

TEST(GdiBlits, MaskBltKeepsTheDestinationWhereTheMaskIsOne)
{
    Source source(Row({kRed, kRed, kBlue, kBlue}));
    const std::uint8_t bits[] = {0x90, 0x00}; // 1001
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, bits);
    Canvas canvas(6, 1);
    EXPECT_TRUE(MaskBlt(canvas.dc, 1, 0, 4, 1, source.dc, 0, 0, mask, 0, 0, MAKEROP4(0x00AA0029, SRCCOPY)));
    EXPECT_EQ(canvas.Picture()[0], "..RB..");
    // The mask must be monochrome.
    HBITMAP colourMask = CreateCompatibleBitmap(canvas.dc, 4, 1);
    EXPECT_FALSE(MaskBlt(canvas.dc, 1, 0, 4, 1, source.dc, 0, 0, colourMask, 0, 0, 0xCCAA0020));
    DeleteObject(colourMask);
    DeleteObject(mask);
}

// A glass cap dragged past the screen's right edge: the block starts beyond the destination
// and nothing is copied (the run's length once wrapped round and wrote far past the surface).
TEST(GdiBlits, MaskBltOfABlockBeyondTheEdgeCopiesNothing)
{
    Source source(Row({kRed, kRed, kBlue, kBlue}));
    const std::uint8_t bits[] = {0x00, 0x00};
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, bits);
    Canvas canvas(6, 1);
    for (int x : {7, 6, -4, -9}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(MaskBlt(canvas.dc, x, 0, 4, 1, source.dc, 0, 0, mask, 0, 0, MAKEROP4(0x00AA0029, SRCCOPY)));
        EXPECT_EQ(canvas.Picture()[0], "......");
    }
    DeleteObject(mask);
}

TEST(GdiBlits, TransparentImageLeavesTheKeyColourOut)
{
    const COLORREF key = RGB(1, 255, 1);
    HBITMAP bitmap = Row({kRed, key, kGreen, key});
    Canvas canvas(6, 1);
    // The source may be a bitmap handle ...
    EXPECT_TRUE(TransparentImage(canvas.dc, 0, 0, 4, 1, bitmap, 0, 0, 4, 1, key));
    EXPECT_EQ(canvas.Picture()[0], "R.G...");
    // ... or a device context; pure green is not the key and is copied.
    Source source(bitmap);
    EXPECT_TRUE(TransparentImage(canvas.dc, 2, 0, 4, 1, source.dc, 0, 0, 4, 1, key));
    EXPECT_EQ(canvas.Picture()[0], "R.R.G.");
}

TEST(GdiBlits, StretchBltReplicatesAColumnAndMirrorsOnNegativeWidth)
{
    Canvas canvas(6, 2);
    {
        gdi::Surface column(1, 2);
        column.At(0, 0) = gdi::PixelFromColor(kRed);
        column.At(0, 1) = gdi::PixelFromColor(kBlue);
        Source source(gdi::MakeBitmap(std::move(column)));
        EXPECT_TRUE(StretchBlt(canvas.dc, 1, 0, 4, 2, source.dc, 0, 0, 1, 2, SRCCOPY));
    }
    EXPECT_EQ(canvas.Picture(), (Picture{".RRRR.", ".BBBB."}));

    Canvas mirror(5, 1);
    Source row(Row({kRed, kGreen, kBlue}));
    // Width -3 at x = 3 covers columns 3, 2, 1, taking source columns 0, 1, 2.
    EXPECT_TRUE(StretchBlt(mirror.dc, 3, 0, -3, 1, row.dc, 0, 0, 3, 1, SRCCOPY));
    EXPECT_EQ(mirror.Picture()[0], ".BGR.");
    // Both widths negative: no mirror.
    EXPECT_TRUE(StretchBlt(mirror.dc, 4, 0, -3, 1, row.dc, 2, 0, -3, 1, SRCCOPY));
    EXPECT_EQ(mirror.Picture()[0], ".BRGB");
}

// The glass fills' copies at the widths a bar has (short spans are written in overlapping wide
// blocks), and clipped at every edge: each pixel is compared with a plain per-pixel reference.
TEST(GdiBlits, BarCopiesOfEveryWidthMatchAPixelByPixelReference)
{
    constexpr int kW = 340, kH = 6;
    const std::uint32_t ground = gdi::PixelFromColor(kGround);
    gdi::Surface column(1, 4);
    for (int y = 0; y < 4; ++y)
        column.At(0, y) = 0xFF000000u | static_cast<std::uint32_t>(0x102030 * (y + 1));
    Source stretched(gdi::MakeBitmap(column));
    gdi::Surface cap(24, 4);
    gdi::Surface bits(24, 4, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 24; ++x) {
            cap.At(x, y) = 0xFF000000u | static_cast<std::uint32_t>(x * 0x0A0B0C + y);
            bits.At(x, y) = (x * 7 + y * 3) % 5 < 2 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    Source caps(gdi::MakeBitmap(cap));
    HBITMAP mask = gdi::MakeBitmap(bits);
    for (int width : {7, 8, 9, 13, 15, 16, 17, 31, 100, 255, 256, 300}) {
        for (int x : {-5, 0, 3, kW - width + 2}) {
            for (int y : {-2, 0, 3}) {
                SCOPED_TRACE(::testing::Message() << "width " << width << " at " << x << ", " << y);
                Canvas canvas(kW, kH);
                EXPECT_TRUE(StretchBlt(canvas.dc, x, y, width, 4, stretched.dc, 0, 0, 1, 4, SRCCOPY));
                int wrong = 0;
                for (int j = 0; j < kH; ++j)
                    for (int i = 0; i < kW; ++i) {
                        const bool inside = i >= x && i < x + width && j >= y && j < y + 4;
                        wrong += canvas.surface.At(i, j) != (inside ? column.At(0, j - y) : ground);
                    }
                EXPECT_EQ(wrong, 0) << "stretched column";
                if (width > 24)
                    continue;
                Canvas masked(kW, kH);
                EXPECT_TRUE(MaskBlt(masked.dc, x, y, width, 4, caps.dc, 0, 0, mask, 0, 0, 0xCCAA0020));
                wrong = 0;
                for (int j = 0; j < kH; ++j)
                    for (int i = 0; i < kW; ++i) {
                        const bool inside = i >= x && i < x + width && j >= y && j < y + 4;
                        const bool copied = inside && (bits.At(i - x, j - y) & 0xFFFFFFu) == 0;
                        wrong += masked.surface.At(i, j) != (copied ? cap.At(i - x, j - y) : ground);
                    }
                EXPECT_EQ(wrong, 0) << "masked cap";
            }
        }
    }
    DeleteObject(mask);
}

TEST(GdiBlits, CopiesClipToBothSurfaces)
{
    Source source(Row({kRed, kGreen, kBlue, kWhite}));
    Canvas canvas(4, 1);
    EXPECT_TRUE(BitBlt(canvas.dc, -1, 0, 4, 1, source.dc, 0, 0, SRCCOPY)); // starts left of the canvas
    EXPECT_EQ(canvas.Picture()[0], "GBW.");
    EXPECT_TRUE(BitBlt(canvas.dc, 0, 0, 4, 1, source.dc, 2, 0, SRCCOPY)); // runs off the source
    EXPECT_EQ(canvas.Picture()[0], "BWW.");
    EXPECT_TRUE(BitBlt(canvas.dc, 1, 0, 3, 1, canvas.dc, 0, 0, SRCCOPY)); // overlapping, same surface
    EXPECT_EQ(canvas.Picture()[0], "BBWW");
}

// A solid fill clips to the surface; rows as wide as the surface are filled as one block.
TEST(GdiBlits, FillRectClipsEveryEdgeWholeRowsOrNot)
{
    struct Case {
        RECT rect;
        Picture expected;
    };
    const Case cases[] = {
        {{-2, 1, 10, 3}, {".....", "RRRRR", "RRRRR", "....."}}, {{1, -5, 3, 2}, {".RR..", ".RR..", ".....", "....."}},
        {{0, 0, 5, 4}, {"RRRRR", "RRRRR", "RRRRR", "RRRRR"}},   {{0, 3, 5, 9}, {".....", ".....", ".....", "RRRRR"}},
        {{0, 0, 0, 4}, {".....", ".....", ".....", "....."}},   {{3, 3, 1, 1}, {".....", ".....", ".....", "....."}},
        {{5, 0, 9, 4}, {".....", ".....", ".....", "....."}},
    };
    HBRUSH red = CreateSolidBrush(kRed);
    for (const Case& c : cases) {
        Canvas canvas(5, 4);
        EXPECT_EQ(FillRect(canvas.dc, &c.rect, red), 1);
        EXPECT_EQ(canvas.Picture(), c.expected)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
    DeleteObject(red);
}

// A copy within one surface reads every source pixel before it is overwritten, in every
// direction and with every operation: the same as a copy from an untouched twin of the surface.
TEST(GdiBlits, OverlappingCopiesWithinASurfaceActAsThroughATemporary)
{
    struct Case {
        int dx, dy;
        DWORD rop;
    };
    const Case cases[] = {{1, 0, SRCCOPY},   {-1, 0, SRCCOPY},  {0, 1, SRCCOPY},    {0, -1, SRCCOPY}, {2, 1, SRCCOPY},
                          {-1, -2, SRCCOPY}, {1, 0, SRCINVERT}, {-1, 0, SRCINVERT}, {0, 1, SRCPAINT}, {1, -1, SRCAND}};
    for (const Case& c : cases) {
        Canvas canvas(5, 4);
        Canvas twin(5, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                canvas.surface.At(x, y) = twin.surface.At(x, y) =
                    gdi::PixelFromColor(RGB(x * 40 + 1, y * 50 + 3, (x ^ y) * 30 + 7));
        Canvas expected(5, 4);
        expected.surface.pixels = canvas.surface.pixels;
        EXPECT_TRUE(BitBlt(expected.dc, 1 + c.dx, 1 + c.dy, 3, 2, twin.dc, 1, 1, c.rop));
        EXPECT_TRUE(BitBlt(canvas.dc, 1 + c.dx, 1 + c.dy, 3, 2, canvas.dc, 1, 1, c.rop));
        EXPECT_EQ(canvas.surface.pixels, expected.surface.pixels)
            << "shift " << c.dx << "," << c.dy << " rop " << c.rop;
    }
}

TEST(GdiBlits, HorizontalGradientTakesItsColoursFromTheVertices)
{
    // Vertices given right first: the colours stay with their vertices.
    Canvas canvas(4, 2);
    TRIVERTEX v[2] = {{4, 0, 0, 0, 0xFF00, 0}, {0, 2, 0xFF00, 0, 0, 0}};
    GRADIENT_RECT mesh{0, 1};
    EXPECT_TRUE(GradientFill(canvas.dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(gdi::ColorFromPixel(canvas.surface.At(0, y)), RGB(255, 0, 0));
        EXPECT_EQ(gdi::ColorFromPixel(canvas.surface.At(1, y)), RGB(191, 0, 63));
        EXPECT_EQ(gdi::ColorFromPixel(canvas.surface.At(3, y)), RGB(63, 0, 191));
    }
    GRADIENT_RECT bad{0, 2};
    EXPECT_FALSE(GradientFill(canvas.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
    EXPECT_FALSE(GradientFill(canvas.dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V));
}

TEST(GdiMonochrome, ColoursBecomeBlackOrWhiteAndCopiesUseTheDcColours)
{
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(memory, 3, 1); // the new DC holds a 1x1 monochrome bitmap
    BITMAP info{};
    ASSERT_EQ(GetObjectW(mono, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmWidthBytes, 2);
    HGDIOBJ old = SelectObject(memory, mono);
    // Nearer to white than to black is white: r + g + b above 382.
    EXPECT_EQ(SetPixel(memory, 0, 0, RGB(127, 127, 128)), kBlack);
    EXPECT_EQ(SetPixel(memory, 1, 0, RGB(128, 128, 127)), kWhite);
    EXPECT_EQ(SetPixel(memory, 2, 0, RGB(255, 255, 0)), kWhite);
    EXPECT_EQ(GetPixel(memory, 1, 0), kWhite);
    EXPECT_EQ(GetPixel(memory, 3, 0), CLR_INVALID);

    // Monochrome to colour: bit 0 takes the text colour, bit 1 the background colour.
    Canvas canvas(3, 1);
    SetTextColor(canvas.dc, kRed);
    SetBkColor(canvas.dc, kBlue);
    EXPECT_TRUE(BitBlt(canvas.dc, 0, 0, 3, 1, memory, 0, 0, SRCCOPY));
    EXPECT_EQ(canvas.Picture()[0], "RBB");

    // Colour to monochrome: the source's background colour becomes 1, everything else 0.
    SetBkColor(canvas.dc, kRed);
    EXPECT_TRUE(BitBlt(memory, 0, 0, 3, 1, canvas.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(memory, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(memory, 1, 0), kBlack);
    SelectObject(memory, old);
    DeleteObject(mono);
    DeleteDC(memory);
}

TEST(GdiObjects, SelectionAndDeletionFollowTheDeviceRules)
{
    DeleteDC(CreateCompatibleDC(nullptr)); // makes the stock objects, which live for good
    const std::size_t objects = gdi::LiveObjectCount();
    const std::size_t contexts = gdi::LiveContextCount();
    Canvas canvas(2, 2);
    HDC first = CreateCompatibleDC(canvas.dc);
    HDC second = CreateCompatibleDC(canvas.dc);
    HBITMAP bitmap = CreateCompatibleBitmap(canvas.dc, 2, 2);
    ASSERT_NE(bitmap, nullptr);

    HGDIOBJ original = SelectObject(first, bitmap);
    EXPECT_NE(original, nullptr);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);    // one DC at a time
    EXPECT_EQ(SelectObject(canvas.dc, bitmap), nullptr); // only memory DCs take bitmaps
    EXPECT_FALSE(DeleteObject(bitmap));                  // still selected
    SelectObject(first, original);
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    DeleteDC(second); // leaves the bitmap free again
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)); // stale handle
    EXPECT_EQ(SelectObject(first, bitmap), nullptr);
    EXPECT_EQ(GetObjectW(bitmap, sizeof(BITMAP), nullptr), 0);

    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ oldPen = SelectObject(first, pen);
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN)); // a new DC starts with the black pen
    EXPECT_FALSE(DeleteObject(pen));
    SelectObject(first, oldPen);
    EXPECT_TRUE(DeleteObject(pen));

    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_NE(SelectObject(first, GetStockObject(WHITE_BRUSH)), nullptr);

    EXPECT_EQ(CreateCompatibleBitmap(canvas.dc, 1, 0), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(canvas.dc, -1, 5), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(canvas.dc, 1 << 16, 1 << 16), nullptr);
    EXPECT_EQ(GetObjectW(GetStockObject(BLACK_PEN), 0, nullptr), 0);
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(&canvas)));
    DeleteDC(first);
    EXPECT_EQ(gdi::LiveObjectCount(), objects);
    EXPECT_EQ(gdi::LiveContextCount(), contexts + 1); // the canvas's own DC
}

TEST(GdiClipping, ShapesFarOutsideTheSurfaceAreClippedCheaply)
{
    Canvas canvas(4, 3);
    RedOnBlue tools(canvas.dc, false);
    EXPECT_TRUE(Rectangle(canvas.dc, -2000000000, 1, 2000000000, 2000000000));
    EXPECT_EQ(canvas.Picture(), (Picture{"....", "RRRR", "BBBB"}));
    EXPECT_TRUE(RoundRect(canvas.dc, -1000000000, -1000000000, 2, 1000000000, 1 << 30, 1 << 30));
    // A shape wider than 32 bits can hold is refused.
    EXPECT_FALSE(RoundRect(canvas.dc, -2000000000, 0, 2000000000, 2, 4, 4));
    MoveToEx(canvas.dc, -2000000000, -2000000000, nullptr);
    EXPECT_TRUE(LineTo(canvas.dc, 2000000000, 2000000000));
    const RECT huge{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647};
    EXPECT_EQ(FillRect(canvas.dc, &huge, tools.brush), 1);
    EXPECT_EQ(canvas.Picture(), (Picture{"BBBB", "BBBB", "BBBB"}));
}

} // namespace

namespace {

// The first and last drawn column of each row of a canvas; {-1, -1} for an untouched row.
std::vector<std::pair<int, int>> RowSpans(const Canvas& canvas)
{
    std::vector<std::pair<int, int>> spans;
    for (int y = 0; y < canvas.surface.height; ++y) {
        std::pair<int, int> span{-1, -1};
        for (int x = 0; x < canvas.surface.width; ++x) {
            if (gdi::ColorFromPixel(canvas.surface.At(x, y)) == kGround)
                continue;
            if (span.first < 0)
                span.first = x;
            span.second = x;
        }
        spans.push_back(span);
    }
    return spans;
}

} // namespace

// A rounded rectangle is convex: from its top row and from its bottom row toward the middle, each
// drawn row holds the row outside it, whatever the size and ellipse, with either pen.
TEST(GdiShapes, RoundRectRowsNeverNarrowTowardTheMiddle)
{
    int failures = 0;
    for (bool nullPen : {false, true})
        for (int w = 1; w <= 12; ++w)
            for (int h = 1; h <= 12; ++h)
                for (int ew = 0; ew <= 14; ++ew)
                    for (int eh = 0; eh <= 14; ++eh) {
                        Canvas canvas(w + 2, h + 2);
                        RedOnBlue tools(canvas.dc, nullPen);
                        RoundRect(canvas.dc, 1, 1, 1 + w, 1 + h, ew, eh);
                        const std::vector<std::pair<int, int>> spans = RowSpans(canvas);
                        std::vector<int> rows;
                        for (int y = 0; y < static_cast<int>(spans.size()); ++y)
                            if (spans[static_cast<std::size_t>(y)].first >= 0)
                                rows.push_back(y);
                        const int n = static_cast<int>(rows.size());
                        bool convex = true;
                        for (int i = 0; i + 1 < n; ++i) {
                            // Toward the middle from the top (i < n / 2) or from the bottom.
                            const bool fromTop = i + 1 <= n / 2;
                            const auto& outer =
                                spans[static_cast<std::size_t>(rows[static_cast<std::size_t>(fromTop ? i : i + 1)])];
                            const auto& inner =
                                spans[static_cast<std::size_t>(rows[static_cast<std::size_t>(fromTop ? i + 1 : i)])];
                            if (inner.first > outer.first || inner.second < outer.second)
                                convex = false;
                        }
                        if (!convex && ++failures <= 5) {
                            std::string picture;
                            for (const std::string& row : canvas.Picture())
                                picture += row + "\n";
                            ADD_FAILURE() << (nullPen ? "null pen " : "red pen ") << w << "x" << h << " ellipse " << ew
                                          << "x" << eh << ":\n"
                                          << picture;
                        }
                    }
    EXPECT_EQ(failures, 0);
}
