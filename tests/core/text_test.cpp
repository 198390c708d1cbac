#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

using testsupport::U8;

namespace {

TEST(DupText, EmptyIsAbsentAndCopiesAreOwned)
{
    EXPECT_EQ(DupText(nullptr), nullptr);
    EXPECT_EQ(DupText(u""), nullptr);
    WCHAR source[] = u"Program memory";
    WCHAR* copy = DupText(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    source[0] = u'X';
    EXPECT_EQ(std::u16string(copy), u"Program memory");
    FreeText(copy);
    FreeText(nullptr);
}

TEST(ParseColor, Cases)
{
    struct Case {
        const WCHAR* text;
        COLORREF expected;
    };
    // clang-format off
    const Case cases[] = {
        {nullptr, 0},
        {u"", 0},
        {u"255,255,255", 0xFFFFFF},
        {u"255", 0xFF},
        {u"0,128", 0x8000},
        {u"300,-1,0", 0xFF2C},
        // components wrap to their low 8 bits
        {u"256,0,0", 0},
        {u"10,,20", 0x140A},
        // an empty field is not counted
        {u",,1,2,3,,", 0x030201},
        // nor are commas at the ends
        {u" 12px, +3 ,x", 0x030C},
        // rest of a field ignored; no digits reads 0
        {u"1,2,3,4,5", 0x030201},
        // numbers after the third ignored
        {u"99999999999,0,-99999999999", 0x0000FF},
        // saturated at the 32-bit limits, then cut
        {u"abc", 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(ParseColor(c.text), c.expected) << (c.text ? U8(c.text) : "(null)");
}

TEST(FormatColor, IsTheInverseOfParseColor)
{
    WCHAR text[kColorTextSize];
    EXPECT_EQ(std::u16string(FormatColor(0xFFFFFF, text, kColorTextSize)), u"255,255,255");
    EXPECT_EQ(std::u16string(FormatColor(0x336699, text, kColorTextSize)), u"153,102,51");
    EXPECT_EQ(std::u16string(FormatColor(0, text, kColorTextSize)), u"0,0,0");
    for (COLORREF color : {0x000001u, 0x010000u, 0x00FF00u, 0x7F8081u, 0xFFFFFFu})
        EXPECT_EQ(ParseColor(FormatColor(color, text, kColorTextSize)), color);

    // A short buffer is cut and terminated, and nothing beyond it is written.
    WCHAR small[6];
    small[5] = u'#';
    FormatColor(0xFFFFFF, small, 5);
    EXPECT_EQ(std::u16string(small), u"255,");
    EXPECT_EQ(small[5], u'#');
}

TEST(ParseRectAndPoint, Cases)
{
    struct RectCase {
        const WCHAR* text;
        RECT expected;
    };
    const RectCase rects[] = {
        {nullptr, {0, 0, 0, 0}},     {u"", {0, 0, 0, 0}},        {u"1,2", {1, 2, 0, 0}},
        {u"1,,2,3,4", {1, 2, 3, 4}}, {u"a,b,c,d", {0, 0, 0, 0}}, {u"-5,-6,7,8,9", {-5, -6, 7, 8}},
    };
    for (const RectCase& c : rects) {
        RECT r = ParseRect(c.text);
        std::string what = c.text ? U8(c.text) : "(null)";
        EXPECT_EQ(r.left, c.expected.left) << what;
        EXPECT_EQ(r.top, c.expected.top) << what;
        EXPECT_EQ(r.right, c.expected.right) << what;
        EXPECT_EQ(r.bottom, c.expected.bottom) << what;
    }
    struct PointCase {
        const WCHAR* text;
        POINT expected;
    };
    const PointCase points[] = {{u"5", {5, 0}}, {nullptr, {0, 0}}, {u"3,-4,9", {3, -4}}, {u",7", {7, 0}}};
    for (const PointCase& c : points) {
        POINT p = ParsePoint(c.text);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

TEST(ParseTriple, MissingNumbersKeepTheCallersValues)
{
    int a = 11, b = 22, c = 33;
    ParseTriple(u"7", &a, &b, &c);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 22);
    EXPECT_EQ(c, 33);
    ParseTriple(u"1,2,3,4", &a, &b, &c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    ParseTriple(u",,", &a, &b, &c);
    EXPECT_EQ(a, 1);
    ParseTriple(nullptr, &a, &b, &c);
    EXPECT_EQ(c, 3);
}

TEST(ParseFlag, OnlyTheIntegerOneIsTrue)
{
    for (const WCHAR* text : {u"1", u" 1", u"01", u"1abc", u"+1", u"1,0"})
        EXPECT_TRUE(ParseFlag(text)) << U8(text);
    for (const WCHAR* text : {u"0", u"2", u"-1", u"true", u"yes", u"", u" ", u"11"})
        EXPECT_FALSE(ParseFlag(text)) << U8(text);
    EXPECT_FALSE(ParseFlag(nullptr));
}

TEST(Parsers, ValuesBeyondTheWorkBufferAreCut)
{
    // Units 0 .. 198 are kept: the comma at unit 199 and the number after it are cut off.
    std::u16string text = std::u16string(197, u'0') + u"12,34";
    POINT p = ParsePoint(text.c_str());
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 0);

    std::u16string huge = u"1,2,3,4" + std::u16string(100000, u'9');
    RECT r = ParseRect(huge.c_str());
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, LONG(0x7FFFFFFF)); // the cut field's digits saturate
    std::u16string commas(50000, u',');
    EXPECT_EQ(ParseColor(commas.c_str()), 0u);
    EXPECT_FALSE(ParseFlag(commas.c_str()));
}

} // namespace
