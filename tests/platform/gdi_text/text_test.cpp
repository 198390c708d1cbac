// Text drawing and measuring through the font engine, and icon drawing, on small surfaces.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

namespace {

constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right and bottom exclusive
    bool Empty() const { return right < 0; }
};

// A surface of one colour with a DC on it.
struct Canvas {
    gdi::Surface surface;
    HDC dc;
    Canvas(int w, int h, std::uint32_t fill = kBlue) : surface(w, h, false, fill), dc(gdi::MakeSurfaceDC(&surface)) {}
    ~Canvas() { DeleteDC(dc); }

    // The bounding box of every pixel that is not the given colour.
    Box InkBox(std::uint32_t background = kBlue) const
    {
        Box box;
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x)
                if (surface.At(x, y) != background) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }
};

HFONT MakeFont(LONG height, bool bold = false)
{
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    font.lfHeight = height;
    if (bold)
        font.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&font);
}

// Selects a font for the life of the object and deletes it afterwards.
struct WithFont {
    HDC dc;
    HFONT font;
    HGDIOBJ previous;
    WithFont(HDC d, HFONT f) : dc(d), font(f), previous(SelectObject(d, f)) {}
    ~WithFont()
    {
        SelectObject(dc, previous);
        DeleteObject(font);
    }
};

SIZE Extent(HDC dc, const std::u16string& text)
{
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size));
    return size;
}

int EmPixels(HFONT font) { return QFontInfo(*gdi::FontOf(font)->QtFont()).pixelSize(); }

TEST(FontTest, StockSystemFontFollowsTheScreenProfile)
{
    LOGFONTW font{};
    ASSERT_EQ(GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_EQ(font.lfHeight, -24); // VGA, the default profile
    EXPECT_EQ(std::u16string(font.lfFaceName), u"Tahoma");
    EXPECT_EQ(font.lfWeight, FW_NORMAL);

    gdi::SetScreenScale(1);
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -12);
    Canvas canvas(8, 8);
    EXPECT_EQ(EmPixels(static_cast<HFONT>(GetStockObject(SYSTEM_FONT))), 12);
    gdi::SetScreenScale(2);
    EXPECT_EQ(EmPixels(static_cast<HFONT>(GetStockObject(SYSTEM_FONT))), 24);
}

TEST(FontTest, DescriptionComesBackAsGiven)
{
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    font.lfHeight = -13;
    font.lfWeight = FW_BOLD;
    HFONT made = CreateFontIndirectW(&font);
    LOGFONTW back{};
    EXPECT_EQ(GetObjectW(made, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfHeight, -13);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(std::u16string(back.lfFaceName), u"Tahoma");
    EXPECT_EQ(GetObjectW(made, 0, nullptr), static_cast<int>(sizeof back));
    DeleteObject(made);
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

TEST(FontTest, FaceNameWithoutTerminatorIsCut)
{
    LOGFONTW font{};
    font.lfHeight = -13;
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'X');
    HFONT made = CreateFontIndirectW(&font);
    LOGFONTW back{};
    GetObjectW(made, sizeof back, &back);
    EXPECT_EQ(std::u16string(back.lfFaceName), std::u16string(LF_FACESIZE - 1, u'X'));
    // An unknown face draws in the device's face.
    EXPECT_EQ(QFontInfo(*gdi::FontOf(made)->QtFont()).family(), QString("Tahoma"));
    DeleteObject(made);
}

// The item fonts ask for character heights (negative lfHeight): the em is exactly that tall,
// and the cell (what text measures as its height) holds the em.
TEST(FontTest, NegativeHeightIsTheCharacterHeight)
{
    Canvas canvas(8, 8);
    for (LONG height : {-9, -13, -19, -24}) {
        WithFont font(canvas.dc, MakeFont(height));
        EXPECT_EQ(EmPixels(font.font), -height) << height;
        EXPECT_GE(Extent(canvas.dc, u"A").cy, -height) << height;
    }
}

// A positive lfHeight is a cell height: the largest em whose cell fits.
TEST(FontTest, PositiveHeightIsTheCellHeight)
{
    Canvas canvas(8, 8);
    for (LONG height = 8; height <= 40; ++height) {
        WithFont font(canvas.dc, MakeFont(height));
        const int em = EmPixels(font.font);
        EXPECT_LE(Extent(canvas.dc, u"A").cy, height) << height;
        WithFont larger(canvas.dc, MakeFont(-(em + 1)));
        EXPECT_GT(Extent(canvas.dc, u"A").cy, height) << height;
    }
}

TEST(TextTest, BoldIsWider)
{
    Canvas canvas(8, 8);
    LONG regularWidth = 0;
    {
        WithFont font(canvas.dc, MakeFont(-13));
        regularWidth = Extent(canvas.dc, u"Battery 100%").cx;
    }
    WithFont font(canvas.dc, MakeFont(-13, true));
    EXPECT_GT(Extent(canvas.dc, u"Battery 100%").cx, regularWidth);
}

TEST(TextTest, CalcRectGivesTheExtent)
{
    Canvas canvas(8, 8);
    WithFont font(canvas.dc, MakeFont(-13));
    const SIZE extent = Extent(canvas.dc, u"42.7M");
    ASSERT_GT(extent.cx, 0);
    RECT rect{5, 7, 6, 8};
    EXPECT_EQ(DrawTextW(canvas.dc, u"42.7M", -1, &rect, DT_SINGLELINE | DT_CALCRECT | DT_CENTER), extent.cy);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 7);
    EXPECT_EQ(rect.right, 5 + extent.cx);
    EXPECT_EQ(rect.bottom, 7 + extent.cy);
    EXPECT_EQ(canvas.InkBox().Empty(), true); // measuring draws nothing

    // Without DT_SINGLELINE each line break starts a line; the widest line sets the width.
    RECT lines{0, 0, 0, 0};
    EXPECT_EQ(DrawTextW(canvas.dc, u"42.7M\r\n4", -1, &lines, DT_CALCRECT), 2 * extent.cy);
    EXPECT_EQ(lines.right, extent.cx);
    EXPECT_EQ(lines.bottom, 2 * extent.cy);
}

TEST(TextTest, TextStaysInsideItsRectangle)
{
    Canvas canvas(60, 30);
    WithFont font(canvas.dc, MakeFont(-19));
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetBkMode(canvas.dc, TRANSPARENT);
    RECT rect{10, 8, 30, 20}; // narrower and lower than the text
    DrawTextW(canvas.dc, u"100%", -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    const Box ink = canvas.InkBox();
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, rect.left);
    EXPECT_GE(ink.top, rect.top);
    EXPECT_LE(ink.right, rect.right);
    EXPECT_LE(ink.bottom, rect.bottom);
}

// Centring moves the text box to left + (width - cx) / 2, top + (height - cy) / 2, and the
// pixels with it, exactly.
TEST(TextTest, CenteredTextIsShiftedByHalfTheSpareRoom)
{
    struct Case {
        RECT rect;
    } cases[] = {{{0, 0, 80, 40}}, {{3, 5, 70, 30}}, {{1, 1, 64, 17}}};
    for (const Case& c : cases) {
        Canvas plain(80, 40), centred(80, 40);
        SIZE extent{};
        for (Canvas* canvas : {&plain, &centred}) {
            WithFont font(canvas->dc, MakeFont(-13));
            SetBkMode(canvas->dc, TRANSPARENT);
            SetTextColor(canvas->dc, RGB(255, 255, 0));
            extent = Extent(canvas->dc, u"77%");
            RECT rect = c.rect;
            const UINT centre = canvas == &centred ? DT_CENTER | DT_VCENTER : 0;
            DrawTextW(canvas->dc, u"77%", -1, &rect, DT_SINGLELINE | centre);
        }
        const int dx = (c.rect.right - c.rect.left - extent.cx) / 2;
        const int dy = (c.rect.bottom - c.rect.top - extent.cy) / 2;
        const Box a = plain.InkBox(), b = centred.InkBox();
        ASSERT_FALSE(a.Empty());
        EXPECT_EQ(b.left - a.left, dx);
        EXPECT_EQ(b.top - a.top, dy);
        // The ink of the left-aligned text lies in its text box.
        EXPECT_GE(a.left, c.rect.left);
        EXPECT_GE(a.top, c.rect.top);
        EXPECT_LE(a.right, c.rect.left + extent.cx);
        EXPECT_LE(a.bottom, c.rect.top + extent.cy);
    }
}

// Text is drawn in whole pixels of the text colour (no smoothing); a transparent background
// leaves every other pixel alone, an opaque one fills the text box.
TEST(TextTest, BackgroundModes)
{
    for (int mode : {TRANSPARENT, OPAQUE}) {
        Canvas canvas(70, 30);
        WithFont font(canvas.dc, MakeFont(-13, true));
        SetBkMode(canvas.dc, mode);
        SetTextColor(canvas.dc, RGB(255, 255, 255));
        SetBkColor(canvas.dc, RGB(255, 0, 0));
        const SIZE extent = Extent(canvas.dc, u"88.8M");
        RECT rect{4, 6, 70, 30};
        DrawTextW(canvas.dc, u"88.8M", -1, &rect, DT_SINGLELINE);
        int ink = 0;
        for (int y = 0; y < canvas.surface.height; ++y)
            for (int x = 0; x < canvas.surface.width; ++x) {
                const std::uint32_t pixel = canvas.surface.At(x, y);
                const bool inBox = x >= 4 && x < 4 + extent.cx && y >= 6 && y < 6 + extent.cy;
                ink += pixel == kWhite;
                if (pixel == kWhite) {
                    EXPECT_TRUE(inBox) << x << "," << y;
                } else if (mode == OPAQUE && inBox) {
                    EXPECT_EQ(pixel, 0xFFFF0000u) << x << "," << y;
                } else {
                    EXPECT_EQ(pixel, kBlue) << mode << ": " << x << "," << y;
                }
            }
        EXPECT_GT(ink, 20);
    }
}

// "&&" draws one '&'; "&x" draws x underlined; neither '&' takes room.
TEST(TextTest, AmpersandPrefixes)
{
    Canvas canvas(80, 30);
    WithFont font(canvas.dc, MakeFont(-13));
    const SIZE ab = Extent(canvas.dc, u"AB"), amp = Extent(canvas.dc, u"A&B");
    RECT measured{0, 0, 0, 0};
    DrawTextW(canvas.dc, u"A&B", -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(measured.right, ab.cx);
    measured = {0, 0, 0, 0};
    DrawTextW(canvas.dc, u"A&&B", -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(measured.right, amp.cx);

    Canvas plain(80, 30);
    WithFont plainFont(plain.dc, MakeFont(-13));
    for (Canvas* c : {&canvas, &plain}) {
        SetBkMode(c->dc, TRANSPARENT);
        SetTextColor(c->dc, RGB(255, 255, 255));
    }
    RECT rect{0, 0, 80, 30};
    DrawTextW(canvas.dc, u"A&B", -1, &rect, DT_SINGLELINE);
    DrawTextW(plain.dc, u"AB", -1, &rect, DT_SINGLELINE);
    // The underline adds pixels under B only.
    int added = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            const std::uint32_t a = canvas.surface.At(x, y), b = plain.surface.At(x, y);
            if (b == kWhite) {
                EXPECT_EQ(a, kWhite);
            }
            if (a != b) {
                ++added;
                EXPECT_GE(x, Extent(plain.dc, u"A").cx);
                EXPECT_GE(y, gdi::FontOf(font.font)->Ascent()); // below the baseline
            }
        }
    EXPECT_GT(added, 0);
}

// Without DT_SINGLELINE the device does not centre vertically (the file browser's rows).
TEST(TextTest, VerticalCentringNeedsSingleLine)
{
    Canvas top(60, 40), vcentre(60, 40);
    for (Canvas* c : {&top, &vcentre}) {
        WithFont font(c->dc, MakeFont(-13));
        SetBkMode(c->dc, TRANSPARENT);
        SetTextColor(c->dc, RGB(0, 0, 0));
        RECT rect{2, 2, 60, 40};
        DrawTextW(c->dc, u"Sub", -1, &rect, c == &vcentre ? DT_VCENTER : DT_TOP);
    }
    EXPECT_EQ(top.surface.pixels, vcentre.surface.pixels);
    EXPECT_FALSE(top.InkBox().Empty());
}

TEST(TextTest, BadArguments)
{
    Canvas canvas(8, 8);
    RECT rect{0, 0, 8, 8};
    SIZE size{};
    EXPECT_EQ(DrawTextW(nullptr, u"x", -1, &rect, 0), 0);
    EXPECT_EQ(DrawTextW(canvas.dc, u"x", -1, nullptr, 0), 0);
    EXPECT_EQ(DrawTextW(canvas.dc, nullptr, 3, &rect, 0), 0);
    EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc, u"x", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(reinterpret_cast<HDC>(&rect), u"x", 1, &size));
    EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc, u"", 0, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_GT(size.cy, 0);
}

// A program that makes its own application after text was drawn releases the layer's one
// first; text then draws the same under the new application.
TEST(TextTest, TextSurvivesANewApplication)
{
    std::vector<std::uint32_t> before;
    for (int round = 0; round < 2; ++round) {
        Canvas canvas(50, 20);
        WithFont font(canvas.dc, MakeFont(-13));
        SetBkMode(canvas.dc, TRANSPARENT);
        SetTextColor(canvas.dc, RGB(255, 255, 255));
        RECT rect{0, 0, 50, 20};
        DrawTextW(canvas.dc, u"12.5M", -1, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        if (round == 0) {
            before = canvas.surface.pixels;
            gdi::ReleaseGuiFallback();
        } else {
            EXPECT_EQ(canvas.surface.pixels, before);
        }
    }
}

TEST(IconTest, DrawIconExBlendsByAlpha)
{
    // 3 x 1: opaque red, half-transparent white, fully transparent green.
    HICON icon = gdi::MakeIcon(3, 1, {0xFFFF0000, 0x80FFFFFF, 0x0000FF00});
    ASSERT_NE(icon, nullptr);
    Canvas canvas(5, 2, 0xFF000080);
    EXPECT_TRUE(DrawIconEx(canvas.dc, 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.surface.At(0, 1), 0xFF000080u);
    EXPECT_EQ(canvas.surface.At(1, 1), 0xFFFF0000u);
    // Red and green: (255 * 128 + 127) / 255 = 128; blue: (255 * 128 + 128 * 127 + 127) / 255 = 192.
    EXPECT_EQ(canvas.surface.At(2, 1), 0xFF8080C0u);
    EXPECT_EQ(canvas.surface.At(3, 1), 0xFF000080u);
    EXPECT_EQ(canvas.surface.At(1, 0), 0xFF000080u);

    // Partly off the surface: the rest is drawn, nothing beyond.
    EXPECT_TRUE(DrawIconEx(canvas.dc, -1, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.surface.At(0, 0), 0xFF8080C0u);
    EXPECT_TRUE(DrawIconEx(canvas.dc, 4, -5, icon, 1 << 30, 1 << 30, 0, nullptr, DI_NORMAL));
    // Doubled size: each icon pixel covers two.
    Canvas big(6, 2, 0xFF000000);
    EXPECT_TRUE(DrawIconEx(big.dc, 0, 0, icon, 6, 2, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(big.surface.At(1, 1), 0xFFFF0000u);
    EXPECT_EQ(big.surface.At(5, 0), 0xFF000000u);

    EXPECT_FALSE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_MASK));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(gdi::MakeIcon(2, 2, {1, 2, 3}), nullptr);
}

} // namespace
