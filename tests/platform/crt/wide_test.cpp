#include "platform/crt/wide.h"

#include <gtest/gtest.h>

#include <QChar>

#include <string>

#include "support/test_support.h"

namespace {

std::u16string Format(std::size_t count, const WCHAR* format, ...)
{
    std::u16string buffer(count, u'#');
    va_list args;
    va_start(args, format);
    int n = vswprintf(buffer.data(), count, format, args);
    va_end(args);
    buffer.resize(wcslen(buffer.data()));
    if (n < 0)
        buffer += u"<cut>";
    return buffer;
}

TEST(WideFormat, Conversions)
{
    EXPECT_EQ(Format(64, u"%d,%d,%d", 255, -1, 0), u"255,-1,0");
    EXPECT_EQ(Format(64, u"%u", 4294967295u), u"4294967295");
    EXPECT_EQ(Format(64, u"%d%%", 45), u"45%");
    EXPECT_EQ(Format(64, u"[%s]\r\n", u"general"), u"[general]\r\n");
    EXPECT_EQ(Format(64, u"%s=%s", u"name", u"My skin"), u"name=My skin");
    EXPECT_EQ(Format(64, u"%.1fM", 16384.0 / 1024), u"16.0M");
    EXPECT_EQ(Format(64, u"%.1fM", 30720.0 * (1.0 / 1024)), u"30.0M");
    EXPECT_EQ(Format(64, u"%.2fG", 1024001.0 / 1024 / 1024), u"0.98G");
    EXPECT_EQ(Format(64, u"%.2fG", 1.0), u"1.00G");
    EXPECT_EQ(Format(64, u"(x:%d y:%d), (w:%d, h:%d)", 1, -2, 30, 40), u"(x:1 y:-2), (w:30, h:40)");
    EXPECT_EQ(Format(64, u"%03d|%-3d|%3d", 7, 7, 7), u"007|7  |  7");
    EXPECT_EQ(Format(64, u"%s", static_cast<const WCHAR*>(nullptr)), u"(null)");
    EXPECT_EQ(Format(64, u"%x %X %c", 0xABu, 0xABu, u'\u00e9'), u"ab AB \u00e9");
}

// The device's run-time library rounds an exact tie of the decimal digits away from zero; the
// host's rounds it to even. Values that are not exact ties round to the nearer result either way.
TEST(WideFormat, FixedTiesRoundAwayFromZero)
{
    struct Case {
        const WCHAR* format;
        double value;
        const char16_t* expected;
    };
    // clang-format off
    const Case cases[] = {
        {u"%.1fM", 256.0 / 1024, u"0.3M"},   // 256 KB free
        {u"%.1f", 0.25, u"0.3"},
        {u"%.1f", -0.25, u"-0.3"},
        {u"%.2f", 0.125, u"0.13"},
        {u"%.2f", 0.375, u"0.38"},
        {u"%.0f", 2.5, u"3"},
        {u"%.0f", 0.5, u"1"},
        {u"%.0f", 9.5, u"10"},
        {u"%.1f", 99.95, u"100.0"},          // 99.95 is just above the tie in binary
        {u"%.1f", 9.75, u"9.8"},
        {u"%.1f", 0.05, u"0.1"},             // just above the tie in binary
        {u"%.1f", 0.15, u"0.1"},             // just below it
        {u"%.3f", 1.0625, u"1.063"},
        {u"%+.1f", 0.25, u"+0.3"},
        {u"%6.1f|", 0.25, u"   0.3|"},
        {u"%f", 0.0000005, u"0.000000"},          // just below the tie in binary
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(Format(64, c.format, c.value), c.expected) << wide::ToUtf8(c.format) << " of " << c.value;
}

TEST(WideFormat, NeverWritesPastTheBuffer)
{
    std::u16string big(5000, u'x');
    std::u16string buffer(12, u'#');
    buffer.push_back(u'!'); // guard just past the buffer
    EXPECT_EQ(swprintf(buffer.data(), 12, u"%s=%s", big.c_str(), big.c_str()), -1);
    EXPECT_EQ(std::u16string(buffer.data()), std::u16string(11, u'x'));
    EXPECT_EQ(buffer[12], u'!');
    EXPECT_EQ(Format(4, u"%d", 12345), u"123<cut>");
    EXPECT_EQ(Format(6, u"%d", 12345), u"12345");
}

TEST(WideConvert, WcstolReadsLikeTheDevice)
{
    struct Case {
        const WCHAR* text;
        LONG value;
        int consumed;
        // clang-format off
    } cases[] = {
        {u"12", 12, 2},
        {u"  -7x", -7, 4},
        {u"+5", 5, 2},
        {u"abc", 0, 0},
        {u" 12px", 12, 3},
        {u"", 0, 0},
        {u"2147483647", 2147483647, 10},
        {u"2147483648", 2147483647, 10},
        // saturates, as the 32-bit long does
        {u"-2147483648", -2147483647 - 1, 11},
        {u"-99999999999999999999", -2147483647 - 1, 21},
        {u"99999999999999999999999999", 2147483647, 26},
        {u"\t\n 31", 31, 5},
        {u"-", 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        WCHAR* end = nullptr;
        EXPECT_EQ(wcstol(c.text, &end, 10), c.value) << testsupport::U8(c.text);
        EXPECT_EQ(end - c.text, c.consumed) << testsupport::U8(c.text);
    }
    EXPECT_EQ(wcstol(u"0x1F", nullptr, 16), 31);
    EXPECT_EQ(wcstol(u"0x1F", nullptr, 0), 31);
    EXPECT_EQ(_wtoi(u"1000"), 1000);
}

TEST(WideCompare, CaseInsensitiveBeyondAscii)
{
    EXPECT_EQ(_wcsicmp(u"Battery", u"bATTERY"), 0);
    EXPECT_EQ(_wcsicmp(u"\u00c4RGER", u"\u00e4rger"), 0); // Ä / ä
    EXPECT_EQ(_wcsicmp(u"\u0416", u"\u0436"), 0);         // Cyrillic Zhe
    EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
    EXPECT_GT(_wcsicmp(u"abcd", u"ABC"), 0);
    EXPECT_NE(_wcsicmp(u" general ", u"general"), 0);
    EXPECT_EQ(_wcsnicmp(u"LabelBold", u"labelXX", 5), 0);
    EXPECT_NE(wcscmp(u"A.SKIN.INI", u"a.skin.ini"), 0);
}

TEST(WideSearch, FindsFirstOccurrence)
{
    const WCHAR* name = u"old.skin.ini.bak";
    EXPECT_EQ(wcsstr(name, u".skin.ini") - name, 3);
    EXPECT_EQ(wcsstr(u"A.SKIN.INI", u".skin.ini"), nullptr);
    EXPECT_EQ(wcsstr(u"x.gif.png", u".gif") != nullptr, true);
    const WCHAR* path = u"\\a\\b\\c.ini";
    EXPECT_EQ(wcsrchr(path, u'\\') - path, 4);
    EXPECT_EQ(wcschr(path, u'b') - path, 3);
    EXPECT_EQ(wcschr(u"abc", u'z'), nullptr);
}

TEST(WideTokens, SplitsAtCommasSkippingEmptyFields)
{
    WCHAR text[] = u",10,,20,";
    WCHAR* context = nullptr;
    std::u16string tokens;
    for (WCHAR* t = wcstok(text, u",", &context); t; t = wcstok(nullptr, u",", &context))
        tokens += std::u16string(t) + u"|";
    EXPECT_EQ(tokens, u"10|20|");
    WCHAR empty[] = u",,,";
    EXPECT_EQ(wcstok(empty, u",", &context), nullptr);
}

TEST(WideCopy, CutsAtTheLimitAndSaysSo)
{
    WCHAR buffer[6] = {u'#', u'#', u'#', u'#', u'#', u'!'};
    EXPECT_EQ(StringCchCopyW(buffer, 5, u"abcdefgh"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    EXPECT_EQ(buffer[5], u'!');
    EXPECT_EQ(StringCchCopyW(buffer, 5, u"ab"), S_OK);
    EXPECT_EQ(StringCchCatW(buffer, 5, u"cd"), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    EXPECT_EQ(StringCchCatW(buffer, 5, u"e"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(buffer[5], u'!');
}

TEST(WideUtf8, RoundTripsAtTheEdge)
{
    std::u16string text = u"Gr\u00fc\u00dfe \U0001F600";
    EXPECT_EQ(wide::FromUtf8(wide::ToUtf8(text)), text);
    EXPECT_EQ(wide::ToUtf8(u"skins\\dark"), "skins\\dark");
}

// The run-time's own case table folds every unit as Qt's Unicode data does.
TEST(WideCompare, FoldCaseAgreesWithQtForEveryUnit)
{
    int differences = 0;
    for (char32_t unit = 0; unit < 0x10000; ++unit) {
        char32_t expected = unit >= 0xD800 && unit < 0xE000 ? unit : QChar::toLower(unit);
        if (expected >= 0x10000)
            expected = unit;
        if (wide::FoldCase(static_cast<WCHAR>(unit)) != expected && ++differences < 10)
            ADD_FAILURE() << "unit " << std::hex << static_cast<unsigned>(unit);
    }
    EXPECT_EQ(differences, 0);
}

} // namespace
