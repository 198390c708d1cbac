#include "skin/item_style.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ini.h"
#include "draw/icon.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "support/test_support.h"

namespace {

using testsupport::InputPath;
using testsupport::ToDevicePath;

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult RectIs(const RECT& actual, const RECT& expected)
{
    if (Same(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.left << "," << actual.top << "," << actual.right << ","
                                         << actual.bottom << ") instead of (" << expected.left << "," << expected.top
                                         << "," << expected.right << "," << expected.bottom << ")";
}

// The folder of the icon fixtures, as the skin loader hands it over: ending in a backslash.
std::u16string IconFolder() { return ToDevicePath(InputPath("skin/icons")) + u"\\"; }

TEST(ItemStyle, FreshStyleShowsBarAndTextWithDefaults)
{
    ItemStyle s;
    EXPECT_EQ(s.GetIconFile(), nullptr);
    EXPECT_EQ(s.GetLabel(), nullptr);
    EXPECT_EQ(s.GetIcon(), nullptr);
    EXPECT_EQ(s.GetZones(), nullptr);
    int x = -1, y = -1;
    s.GetIconPos(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(s.iconStates, 1);
    EXPECT_TRUE(s.GetIndicatorVisible());
    EXPECT_TRUE(s.GetTextVisible());
    EXPECT_FALSE(s.GetLabelVisible());
    EXPECT_TRUE(s.iconVisible);
    EXPECT_FALSE(s.textBold);
    EXPECT_FALSE(s.labelBold);
    EXPECT_TRUE(s.GetAllZones());
    EXPECT_EQ(s.GetRedLimit(), 10);
    EXPECT_EQ(s.GetYellowLimit(), 25);
    EXPECT_EQ(s.textColor, 0u);
    EXPECT_EQ(s.labelColor, 0xFFFFFFu);
    EXPECT_FALSE(s.textColorSet);
    EXPECT_FALSE(s.labelColorSet);
    EXPECT_TRUE(RectIs(s.indicatorRect, {0, 0, 0, 0}));
    EXPECT_TRUE(RectIs(s.textRect, {0, 0, 0, 0}));
    EXPECT_TRUE(RectIs(s.labelRect, {0, 0, 0, 0}));
    EXPECT_TRUE(RectIs(s.GetIconRect(), {0, 0, 0, 0}));
    EXPECT_TRUE(RectIs(s.GetBounds(), {0, 0, 0, 0}));
}

TEST(ItemStyle, EmptyLabelIsNoLabelAndIsNotWritten)
{
    ItemStyle s;
    s.SetLabel(u"Battery");
    ASSERT_NE(s.GetLabel(), nullptr);
    EXPECT_EQ(std::u16string(s.GetLabel()), u"Battery");
    s.SetLabel(u"");
    EXPECT_EQ(s.GetLabel(), nullptr);
    s.SetLabel(u"x");
    s.SetLabel(nullptr);
    EXPECT_EQ(s.GetLabel(), nullptr);

    IniNode section(u"battery", true);
    s.WriteSection(&section);
    EXPECT_EQ(section.FindValue(u"Label"), nullptr);
    EXPECT_NE(section.FindValue(u"LabelRect"), nullptr);
}

struct BoundsCase {
    const char* what;
    bool indicator, text, label;
    RECT indicatorRect, textRect, labelRect;
    RECT expected;
};

TEST(ItemStyle, BoundsUniteTheShownPartsOnly)
{
    // clang-format off
    const BoundsCase cases[] = {
        {"only the label, without label text", false, false, true, {0, 0, 100, 8}, {0, 0, 9, 9}, {10, 10, 50, 20}, {10, 10, 50, 20}},
        {"bar and text", true, true, false, {0, 0, 100, 8}, {0, 10, 50, 20}, {0, 0, 300, 300}, {0, 0, 100, 20}},
        {"the origin is not part of the bounds", true, false, false, {30, 2, 130, 14}, {}, {}, {30, 2, 130, 14}},
        {"an empty shown part adds nothing", true, true, false, {10, 10, 20, 20}, {5, 5, 5, 20}, {}, {10, 10, 20, 20}},
        {"a part drawn inside out adds nothing", true, true, false, {10, 10, 20, 20}, {50, 50, 40, 60}, {}, {10, 10, 20, 20}},
        {"nothing shown", false, false, false, {0, 0, 100, 8}, {0, 10, 50, 20}, {0, 0, 5, 5}, {0, 0, 0, 0}},
        {"negative coordinates", true, false, true, {-10, -4, 20, 4}, {}, {0, 0, 40, 30}, {-10, -4, 40, 30}},
    };
    // clang-format on
    for (const BoundsCase& c : cases) {
        ItemStyle s;
        s.SetIndicatorVisible(c.indicator);
        s.SetTextVisible(c.text);
        s.SetLabelVisible(c.label);
        s.indicatorRect = c.indicatorRect;
        s.textRect = c.textRect;
        s.labelRect = c.labelRect;
        EXPECT_TRUE(RectIs(s.GetBounds(), c.expected)) << c.what;
    }
}

TEST(ItemStyle, IconComesFromTheSkinFolderAndSizesItsRectangle)
{
    std::u16string folder = IconFolder();
    ItemStyle s;
    s.SetIconPos(4, 2);
    s.SetIconFile(u"dot.png");
    EXPECT_EQ(s.GetIcon(), nullptr); // LoadIcon follows SetIconFile
    s.LoadIcon(folder.c_str());
    ASSERT_NE(s.GetIcon(), nullptr);
    EXPECT_TRUE(RectIs(s.GetIconRect(), {4, 2, 7, 4}));

    // The icon joins the bounds while it is shown.
    s.SetIndicatorVisible(true);
    s.indicatorRect = {10, 10, 20, 20};
    s.SetTextVisible(false);
    EXPECT_TRUE(RectIs(s.GetBounds(), {4, 2, 20, 20}));
    s.iconVisible = false;
    EXPECT_TRUE(RectIs(s.GetBounds(), {10, 10, 20, 20}));

    // A GIF goes to the keyed icon kind; it keeps the picture's size.
    s.SetIconFile(u"key.gif");
    s.LoadIcon(folder.c_str());
    EXPECT_NE(dynamic_cast<COldIcon*>(s.GetIcon()), nullptr);
    EXPECT_TRUE(RectIs(s.GetIconRect(), {4, 2, 7, 4}));

    // Changing the file drops the old icon at once.
    s.SetIconFile(u"other.png");
    EXPECT_EQ(s.GetIcon(), nullptr);
}

TEST(ItemStyle, UnloadableIconGivesAnEmptyRectangleAndKeepsItsName)
{
    std::u16string folder = IconFolder();
    for (const char16_t* name : {u"missing.png", u"broken.png", u"missing.gif"}) {
        ItemStyle s;
        s.SetIconPos(7, 3);
        s.SetIconFile(name);
        s.LoadIcon(folder.c_str());
        RECT r = s.GetIconRect();
        EXPECT_TRUE(RectIs(r, {7, 3, 7, 3})) << testsupport::U8(name);
        EXPECT_EQ(std::u16string(s.GetIconFile()), name);
    }
    // Without a file name the factory is asked for no path: an icon of size 0.
    ItemStyle none;
    none.LoadIcon(folder.c_str());
    ASSERT_NE(none.GetIcon(), nullptr);
    EXPECT_EQ(none.GetIcon()->width, 0);
    EXPECT_EQ(none.GetIcon()->height, 0);
}

TEST(ItemStyle, IconPathBeyondTheBufferLoadsNothing)
{
    // The folder and name are joined in 260 units; a longer path would name another file.
    std::u16string folder = IconFolder();
    std::u16string padding(MAX_PATH, u'a');
    ItemStyle s;
    s.SetIconFile((padding + u".png").c_str());
    s.LoadIcon(folder.c_str());
    EXPECT_EQ(s.GetIcon(), nullptr);

    // A path of exactly 259 units still fits: the name is padded with ".\" steps (and one
    // doubled separator when the lengths call for it) up to that length.
    std::u16string name = u"dot.png";
    std::u16string fill = (folder.size() + name.size()) % 2 == 0 ? u"\\" : u"";
    while (folder.size() + fill.size() + name.size() < 259)
        fill += u".\\";
    ASSERT_EQ(folder.size() + fill.size() + name.size(), 259u);
    ItemStyle fits;
    fits.SetIconFile((fill + name).c_str());
    fits.LoadIcon(folder.c_str());
    ASSERT_NE(fits.GetIcon(), nullptr);
    EXPECT_EQ(fits.GetIcon()->width, 3);
}

TEST(ItemStyle, DrawIconPlacesTheIconAtOriginPlusOffset)
{
    const std::uint32_t blue = gdi::PixelFromColor(RGB(0, 0, 255));
    gdi::Surface surface(120, 60, false, blue);
    HDC dc = gdi::MakeSurfaceDC(&surface);
    std::u16string folder = IconFolder();
    ItemStyle s;
    s.SetIconFile(u"dot.png");
    s.LoadIcon(folder.c_str());
    s.SetIconPos(4, 2);

    s.iconVisible = false;
    s.DrawIcon(dc, 100, 50);
    EXPECT_EQ(surface.At(104, 52), blue);

    s.iconVisible = true;
    s.DrawIcon(dc, 100, 50);
    EXPECT_EQ(surface.At(104, 52), gdi::PixelFromColor(RGB(255, 0, 0)));
    EXPECT_EQ(surface.At(105, 52), blue); // transparent in the picture
    EXPECT_EQ(surface.At(103, 52), blue);
    EXPECT_EQ(surface.At(104, 51), blue);
    DeleteDC(dc);
}

} // namespace
