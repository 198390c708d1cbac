/*
 * Compares the text of a skin, from a file or from an open document, with what the editor makes of
 * it, and returns the differences as findings. Each run parses the text twice, into a tree of
 * sections and keys and into a list of problem lines, and also builds the loaded skin. The tree is
 * matched against spec tables built from the skin format, while positions, sizes, colours and
 * icons are judged on the loaded skin. Findings gather in one checker object with a group number
 * and are sorted by it at the end. The encoding is judged before the sections, because its verdict
 * silences some line findings.
 */
#include "skin_tools/check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "skin_tools/cli.h"
#include "skin_tools/ini_scan.h"
#include "skin_tools/text_fit.h"
#include "core/ini.h"
#include "core/ptr_array.h"
#include "core/text.h"
#include "draw/glass.h"
#include "draw/icon.h"
#include "items/vantel_item.h"
#include "platform/crt/wide.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/files.h"
#include "skin/item_style.h"
#include "skin/skin_file.h"
#include "skin/skin_keys.h"
#include "skin/vantel_skin.h"

namespace tools {

namespace {

// ---------------------------------------------------------------------------------------------
// What the editor reads: the sections, keys, syntax and defaults of the skin format's own table
// (skin/skin_keys.h), with the checker's words for what they mean.

using skinformat::SectionKind;
using Syntax = skinformat::Syntax;

// One key as the checks use it. The text pointers are not owned, so they must point to literals or
// to the texts that MissingText keeps for the whole run of the program.
struct KeySpec {
    std::u16string_view name;
    Syntax syntax;
    // Null has a meaning here: CheckKeys reports an absent key only when this text is set, and
    // WithoutIt says "reads it as absent" when it is not.
    const char* missing;  // what the editor uses when the key is absent; null: optional key
    const char* off = ""; // flags: what 0 means, and 1
    const char* on = "";
};

// One section the format knows. CheckSections keeps pointers to these entries to tell a first
// section from a repeated one, so an entry must keep its address after the table is built.
struct SectionSpec {
    std::u16string_view name;
    SectionKind kind;
    int item; // item kind for item sections
    const char* missing;
};

// The checker's words for a key: what its absent value means ("{}" stands for that value), and
// for flags what 0 and 1 mean. A key of the format without words here reads as its value alone.
struct Wording {
    // Compared exactly, letter case included, with the name in the format's table; a different
    // spelling here would leave the key without its words.
    std::u16string_view key;
    const char* absent;
    const char* off = "";
    const char* on = "";
};

// clang-format off
const Wording kItemWording[] = {
    {u"IndicatorVisible", "{}: the bar is hidden", "the bar is hidden", "the bar is shown"},
    {u"IndicatorZones", "{}: all zones at once, red up to 10 %, yellow up to 25 %"},
    {u"TextVisible", "{}: the value text is hidden", "the value text is hidden", "the value text is shown"},
    {u"LabelVisible", "{}: the label is hidden", "the label is hidden", "the label is shown"},
    {u"LabelBold", "{}: a regular label", "the label is regular", "the label is bold"},
    {u"TextBold", "{}: a regular value text", "the value text is regular", "the value text is bold"},
};
// Only these keys have words of their own. The other keys of the section fall back to
// kPaletteWording, so a key added to the format that is not a colour needs an entry here. The text
// for "type" holds no "{}", so it is used as it stands.
const Wording kIndicatorWording[] = {
    {u"type", "nothing (the key is not read; saving writes glassrect)"},
    {u"Label", "black ({}) for the labels of the indicator items without their own LabelColor"},
    {u"Status", "black ({}) for the value texts of the indicator items without their own TextColor"},
};
// clang-format on
const char kPaletteWording[] = "black ({})"; // every palette key

// What the editor uses without a key written by every save: the wording with the format's
// absent value in place of "{}".
const char* MissingText(const skinformat::Key& key, const char* wording)
{
    // Short strings can hold their characters inside the object, so growth must not move the
    // earlier ones. Adding at the end of a deque leaves its elements in place; a vector would move
    // them and leave the specs with dead pointers.
    static std::deque<std::string> texts; // stable addresses for the specs' pointers
    std::string text = wording ? wording : "{}";
    const std::string value = key.absent ? wide::ToUtf8(key.absent) : "";
    // Only the first "{}" is replaced. With an absent value of "0,0,0", the wording "black ({})"
    // becomes "black (0,0,0)". Without a wording the text is the value alone, and a key without an
    // absent value puts in an empty text.
    if (const std::size_t at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, value);
    return texts.emplace_back(std::move(text)).c_str();
}

// Joins the format's keys with the checker's words, in the order of the format's table. The result
// points into both inputs, so these must be static tables. The last parameter is the wording for
// keys that have no entry in the second one; left null, such a key reads as its absent value
// alone.
std::vector<KeySpec> SpecsOf(std::span<const skinformat::Key> keys, std::span<const Wording> wording,
                             const char* otherwise = nullptr)
{
    std::vector<KeySpec> specs;
    for (const skinformat::Key& key : keys) {
        const Wording* words = nullptr;
        for (const Wording& w : wording)
            if (w.key == key.name)
                words = &w;
        // The text for an absent key starts as null and is set only for keys that every save
        // writes. A key the editor may leave out on saving therefore causes no finding when it is
        // absent.
        KeySpec spec{key.name, key.syntax, nullptr};
        if (key.written)
            spec.missing = MissingText(key, words ? words->absent : otherwise);
        if (words) {
            spec.off = words->off;
            spec.on = words->on;
        }
        specs.push_back(spec);
    }
    return specs;
}

// Built on the first call and never changed afterwards. SpecOf and the loops of CheckSections must
// see the same vector, since they compare the addresses of its entries.
const std::vector<SectionSpec>& Sections()
{
    static const char* const kItem = "missing section; the editor uses a default style: bar and value text shown in "
                                     "empty rectangles, no icon, no label";
    static const std::vector<SectionSpec> sections = [] {
        std::vector<SectionSpec> list;
        for (const skinformat::Section& section : skinformat::Sections()) {
            // The item text is the starting choice, and the two other kinds replace it, so a
            // section of a new kind would get the item wording.
            const char* missing = kItem;
            if (section.kind == SectionKind::General)
                missing = "missing section; the editor keeps no name, vendor or address and uses the margin 0,0,0,0";
            else if (section.kind == SectionKind::Indicators)
                missing = "missing section; the editor uses black for the shared text colours and for every palette";
            list.push_back({section.name, section.kind, section.item, missing});
        }
        return list;
    }();
    return sections;
}

const std::vector<KeySpec>& GeneralKeys()
{
    static const std::vector<KeySpec> keys = SpecsOf(skinformat::GeneralKeys(), {});
    return keys;
}

// Each prefix joined with each part, made anew on each call. The names are put together here, so
// the strings are returned by value; a view of them would not outlast the call.
std::vector<std::u16string> PaletteKeys()
{
    std::vector<std::u16string> keys;
    for (const WCHAR* prefix : skinformat::kPalettePrefixes)
        for (const WCHAR* part : skinformat::kPaletteParts)
            keys.push_back(std::u16string(prefix) + part);
    return keys;
}

// The third argument gives each key without its own words the "black" wording, which is how the
// palette keys get theirs without being listed one by one.
const std::vector<KeySpec>& IndicatorKeys()
{
    static const std::vector<KeySpec> keys = SpecsOf(skinformat::IndicatorKeys(), kIndicatorWording, kPaletteWording);
    return keys;
}

const std::vector<KeySpec>& ItemKeys()
{
    static const std::vector<KeySpec> keys = SpecsOf(skinformat::ItemKeys(), kItemWording);
    return keys;
}

// Returns a reference to a table that lasts as long as the program. CheckKeys relies on this when
// it compares the addresses of specs found through separate calls. Item sections leave the switch
// and take the last return, so every path returns a table.
const std::vector<KeySpec>& KeysOf(SectionKind kind)
{
    switch (kind) {
    case SectionKind::General:
        return GeneralKeys();
    case SectionKind::Indicators:
        return IndicatorKeys();
    case SectionKind::Item:
        break;
    }
    return ItemKeys();
}

// ---------------------------------------------------------------------------------------------
// Text helpers.

bool SameText(std::u16string_view a, std::u16string_view b) { return wide::EqualNoCase(a, b); }

std::string U8(std::u16string_view text) { return wide::ToUtf8(text); }

// A value for a message: quoted, control characters shown, long texts shortened.
std::string Quote(std::u16string_view text)
{
    std::u16string shown;
    for (char16_t unit : text) {
        if (unit == u'\r')
            shown += u"\\r";
        else if (unit == u'\n')
            shown += u"\\n";
        else if (unit == u'\t')
            shown += u"\\t";
        else if (unit < 0x20)
            shown += u'?';
        else if (unit == 0xFEFF)
            continue; // the byte-order mark shows as nothing
        else
            shown += unit;
        // The limit counts what is shown, not what was read: an escape such as \r counts as two
        // and a byte-order mark as none. A text of up to 60 shown units stays whole.
        if (shown.size() > 60) {
            shown += u"...";
            break;
        }
    }
    return "\"" + U8(shown) + "\"";
}

// The number of single-character insertions, deletions and replacements that turn one name into
// the other, letter case ignored. One row of the usual table is kept and overwritten for each
// character of the first name. "Labl" against "Label" gives 1, and against an empty name the
// result is the length of the other.
std::size_t Distance(std::u16string_view a, std::u16string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the cell up and to the left, which the single row has already overwritten by the
        // time it is needed. For the same reason the old cell is saved below before the new
        // minimum is stored.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = wide::FoldCase(a[i - 1]) == wide::FoldCase(b[j - 1]);
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "; did you mean X?" for a near miss among the candidates.
std::string Suggest(std::u16string_view name, const std::vector<std::u16string_view>& candidates)
{
    std::u16string_view best;
    // Starting at 3 with a strict comparison lets only names at distance 0 to 2 through. "TextRct"
    // finds "TextRect" at distance 1, while a name 3 edits away gets no hint. Among equally near
    // candidates the first one listed wins.
    std::size_t bestDistance = 3;
    for (std::u16string_view candidate : candidates) {
        const std::size_t d = Distance(name, candidate);
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    return best.empty() ? "" : "; did you mean " + U8(best) + "?";
}

// Removes line breaks as well as blanks, since a section name can hold them when its header runs
// over a line end. The result is a copy, so it may outlive the text passed in; a text of blanks
// alone becomes empty.
std::u16string Trimmed(std::u16string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t' || text[begin] == u'\r' || text[begin] == u'\n'))
        ++begin;
    while (end > begin &&
           (text[end - 1] == u' ' || text[end - 1] == u'\t' || text[end - 1] == u'\r' || text[end - 1] == u'\n'))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Unpacks the colour in the order red, green, blue, the order in which a skin writes it, so the
// text can be compared with the file's value by eye.
std::string ColourText(COLORREF colour)
{
    return std::to_string(GetRValue(colour)) + "," + std::to_string(GetGValue(colour)) + "," +
           std::to_string(GetBValue(colour));
}

// ---------------------------------------------------------------------------------------------
// Values, read strictly: what a careful author writes, against what the editor reads.

struct Numbers {
    // Has an entry for each field that is not empty, junk included: "5x" adds 5 here and "5x" to
    // the junk list. A malformed field is thus reported once, as junk, and does not also upset the
    // count.
    std::vector<long long> values;
    bool emptyField = false;
    std::vector<std::u16string> junk; // fields that are not plain whole numbers
    bool outOfRange = false;
};

// Splits at commas and reads each field strictly, noting what departs from plain numbers instead
// of stopping there. "10,,20 ,5x" gives the values 10, 20 and 5, sets emptyField and lists "5x" as
// junk. An empty text counts as one empty field with no values.
Numbers ReadNumbers(std::u16string_view text)
{
    Numbers numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(u',', start);
        const std::u16string_view field =
            text.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start);
        const std::u16string trimmed = Trimmed(field);
        if (trimmed.empty()) {
            numbers.emptyField = true;
        } else {
            std::size_t i = 0;
            bool negative = false;
            if (trimmed[0] == u'-' || trimmed[0] == u'+') {
                negative = trimmed[0] == u'-';
                i = 1;
            }
            long long value = 0;
            std::size_t digits = 0;
            // The cap of 2^40 keeps a long row of digits from overflowing: the next step is at
            // most ten times that plus 9, which fits in 64 bits. The capped value is still far
            // beyond 32 bits, so the range test below catches it.
            for (; i < trimmed.size() && trimmed[i] >= u'0' && trimmed[i] <= u'9'; ++i, ++digits)
                value = std::min<long long>(value * 10 + (trimmed[i] - u'0'), 1LL << 40);
            if (digits == 0 || i != trimmed.size())
                numbers.junk.push_back(trimmed);
            value = negative ? -value : value;
            // Tested after the sign is applied, because the range is not symmetric: -2147483648
            // passes and 2147483648 does not.
            if (value > INT_MAX || value < INT_MIN)
                numbers.outOfRange = true;
            numbers.values.push_back(value);
        }
        // The end is tested after the field has been handled, so the text after the last comma
        // counts too. A trailing comma therefore leaves one more empty field.
        if (comma == std::u16string_view::npos)
            break;
        start = comma + 1;
    }
    return numbers;
}

// The common complaints about a list of numbers; empty when the numbers are plain.
std::vector<std::string> NumberProblems(const Numbers& numbers, std::size_t wanted, const char* what)
{
    // One value can earn several complaints. "1,,3,4" read as a rectangle gives two: the empty
    // field, and 3 numbers where 4 are wanted. Only the first junk field is quoted, to keep the
    // message short.
    std::vector<std::string> problems;
    if (!numbers.junk.empty())
        problems.push_back(Quote(numbers.junk.front()) + " is not a whole number");
    if (numbers.emptyField)
        problems.push_back("an empty field between commas is skipped, so the numbers after it move up");
    if (numbers.values.size() != wanted)
        problems.push_back("it has " + std::to_string(numbers.values.size()) + " number" +
                           (numbers.values.size() == 1 ? "" : "s") + ", not " + std::to_string(wanted) + " (" + what +
                           ")");
    if (numbers.outOfRange)
        problems.push_back("a number lies beyond the 32-bit range");
    return problems;
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : "; ") + part;
    return joined;
}

// The finding for a value, or nothing when it reads as written.
std::optional<std::string> CheckValue(const KeySpec& spec, const WCHAR* value)
{
    // Two readings meet here. The strict one decides whether there is a finding, and the editor's
    // own parser, run on the untouched value, supplies the "the editor reads" part, so the message
    // shows the real result. The value must not be null, as the view measures its length at once.
    const std::u16string_view text(value);
    switch (spec.syntax) {
    case Syntax::Text:
        return std::nullopt;
    case Syntax::Type:
        if (SameText(Trimmed(text), u"glassrect"))
            return std::nullopt;
        return "not read; saving writes glassrect";
    case Syntax::Rect: {
        std::vector<std::string> problems = NumberProblems(ReadNumbers(text), 4, "left, top, right, bottom");
        if (problems.empty())
            return std::nullopt;
        return Join(problems) + "; the editor reads " + RectText(ParseRect(value));
    }
    case Syntax::Point: {
        std::vector<std::string> problems = NumberProblems(ReadNumbers(text), 2, "x, y");
        if (problems.empty())
            return std::nullopt;
        const POINT p = ParsePoint(value);
        return Join(problems) + "; the editor reads " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
    case Syntax::Integer: {
        std::vector<std::string> problems = NumberProblems(ReadNumbers(text), 1, "one number");
        if (problems.empty())
            return std::nullopt;
        // Starts at 1, which is the number reported if the parser leaves it untouched. The two
        // other outputs are required by the call and ignored.
        int n = 1;
        int unused = 0;
        ParseTriple(value, &n, &unused, &unused);
        return Join(problems) + "; the editor reads " + std::to_string(n);
    }
    case Syntax::Flag: {
        // Only a single 0 or 1, with blanks around it or not, passes. "true", "2" and "01" are all
        // findings, even where the editor's reading is the one the author meant.
        const std::u16string trimmed = Trimmed(text);
        if (trimmed == u"0" || trimmed == u"1")
            return std::nullopt;
        const bool set = ParseFlag(value);
        return std::string("not 0 or 1; the editor reads ") + (set ? "1: " : "0: ") + (set ? spec.on : spec.off);
    }
    case Syntax::Zones: {
        const Numbers numbers = ReadNumbers(text);
        std::vector<std::string> problems = NumberProblems(numbers, 3, "mode, red, yellow");
        int mode = 0;
        // The same thresholds as in the wording for an absent key, so a field the parser leaves
        // unset is judged and shown as 10 or 25.
        int red = 10;
        int yellow = 25;
        ParseTriple(value, &mode, &red, &yellow);
        // Without any number there is no mode to complain about; the count complaint already
        // covers that case.
        if (numbers.values.size() >= 1 && mode != 0 && mode != 1)
            problems.push_back("the mode " + std::to_string(mode) +
                               " is neither 0 (all zones at once) nor 1 (the zone of the value); the editor takes it "
                               "as 1 and saves 1");
        if (red < 0 || red > 100)
            problems.push_back("the red threshold " + std::to_string(red) + " lies outside 0..100 %");
        if (yellow < 0 || yellow > 100)
            problems.push_back("the yellow threshold " + std::to_string(yellow) + " lies outside 0..100 %");
        // Equal thresholds pass. "0,30,20" is reported because red ends at 30, above the 20 where
        // yellow ends. This test is separate from the range tests, so one value can fail both.
        if (red > yellow)
            problems.push_back("the red threshold " + std::to_string(red) + " lies above the yellow one " +
                               std::to_string(yellow) + ", so the yellow zone has no room");
        if (problems.empty())
            return std::nullopt;
        // Shows the mode as 0 or 1, as the editor takes and saves it, and not the number written
        // in the file.
        return Join(problems) + "; the editor reads " + std::to_string(mode == 0 ? 0 : 1) + "," + std::to_string(red) +
               "," + std::to_string(yellow);
    }
    case Syntax::Colour: {
        const Numbers numbers = ReadNumbers(text);
        std::vector<std::string> problems = NumberProblems(numbers, 3, "red, green, blue");
        // Works on the 64-bit values of the strict reading, before anything wraps. 300 keeps its
        // low 8 bits and becomes 44, and -1 becomes 255. The first component out of range is
        // enough for the message.
        for (long long component : numbers.values) {
            if (component < 0 || component > 255) {
                problems.push_back("the component " + std::to_string(component) +
                                   " lies outside 0..255 and wraps (the editor keeps its low 8 bits)");
                break;
            }
        }
        if (problems.empty())
            return std::nullopt;
        return Join(problems) + "; the editor reads " + ColourText(ParseColor(value));
    }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Icons.

struct PictureSize {
    // Sides in 64 bits, because a PNG header can declare a width beyond the range of a signed
    // 32-bit integer and it must still compare as too large.
    long long width = 0;
    long long height = 0;
};

// These four readers do not test the index, so the caller must first make sure that the bytes are
// there, as DeclaredSize does with its size tests.
unsigned Be16(const std::vector<std::uint8_t>& b, std::size_t i) { return (b[i] << 8) | b[i + 1]; }
unsigned long Be32(const std::vector<std::uint8_t>& b, std::size_t i)
{
    // The top byte is widened before the shift; shifted as an int, a byte of 128 or more would run
    // into the sign bit.
    return (static_cast<unsigned long>(b[i]) << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3];
}
unsigned Le16(const std::vector<std::uint8_t>& b, std::size_t i) { return b[i] | (b[i + 1] << 8); }
long Le32(const std::vector<std::uint8_t>& b, std::size_t i)
{
    // Put together unsigned and then taken as signed 32 bits, so that a negative BMP height comes
    // out negative even where long has 64 bits.
    return static_cast<std::int32_t>(b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) |
                                     (static_cast<std::uint32_t>(b[i + 3]) << 24));
}

// The size a PNG, GIF, BMP or JPEG file declares in its header, to tell "too large" from
// "damaged" when the loader refuses a file.
std::optional<PictureSize> DeclaredSize(const std::vector<std::uint8_t>& b)
{
    // The width and height sit at bytes 16 to 23 of a PNG, which is why 24 bytes are needed. Each
    // branch asks for just the bytes it reads.
    if (b.size() >= 24 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        return PictureSize{static_cast<long long>(Be32(b, 16)), static_cast<long long>(Be32(b, 20))};
    if (b.size() >= 10 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F')
        return PictureSize{Le16(b, 6), Le16(b, 8)};
    if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        // A negative height marks a BMP whose rows run from the top down, so its size is the
        // absolute value. It is widened before the sign changes, because the lowest 32-bit number
        // has no positive counterpart.
        const long height = Le32(b, 22);
        return PictureSize{Le32(b, 18), height < 0 ? -static_cast<long long>(height) : height};
    }
    if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        // Walks the JPEG segments from the one after the two-byte start marker until it meets a
        // frame header, which holds the height at offset 5 and the width at offset 7. The loop's
        // bound keeps these bytes within the data read.
        std::size_t i = 2;
        while (i + 9 < b.size() && b[i] == 0xFF) {
            const unsigned marker = b[i + 1];
            // The markers C0 to CF open a frame, except C4, C8 and CC, which serve other purposes;
            // taking one of those for a frame would read table data as a size.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                return PictureSize{Be16(b, i + 7), Be16(b, i + 5)};
            // A segment's length counts its own two bytes but not the marker's, hence the extra 2.
            // Even a length of 0 moves the index on, so damaged data cannot keep the loop running.
            i += 2 + Be16(b, i + 2);
        }
    }
    return std::nullopt;
}

// At most limit bytes from the start of a file (all of a skin: the reader takes it whole too),
// through the one reader of outside files: a FIFO or a device gives nothing instead of a hang.
std::vector<std::uint8_t> ReadHead(const std::string& hostPath, std::size_t limit)
{
    const kernel::FileContent file = kernel::ReadRegularFile(hostPath, limit, true);
    return std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end());
}

// A name in the same folder that differs only in letter case.
std::string CaseTwin(const std::filesystem::path& hostPath)
{
    // Passing an error code makes a folder that cannot be opened an empty listing instead of an
    // exception, so the result is then empty, as it is when no twin exists.
    std::error_code error;
    const std::u16string wanted = wide::FromUtf8(hostPath.filename().string());
    for (const auto& entry : std::filesystem::directory_iterator(hostPath.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        // The exact name is excluded, as only a name in different letter case explains why the
        // file was not found.
        if (name != hostPath.filename().string() && SameText(wide::FromUtf8(name), wanted))
            return name;
    }
    return "";
}

// ---------------------------------------------------------------------------------------------

class Checker {
public:
    // An object serves one run: Finish moves the findings out of it, and the state that the checks
    // set is not reset. The public functions make a new one for each call.
    Checker(const std::string& hostPath, const CheckOptions& options) : hostPath_(hostPath), options_(options) {}
    Checker(CVantelSkin* document, const std::string& hostPath, const CheckOptions& options)
        : hostPath_(hostPath), options_(options), document_(document)
    {
    }

    // The steps that can fail come first and return a report holding only an error. Findings are
    // produced only once the skin has been opened, so a report from here has either an error or a
    // list of findings that may be empty.
    CheckReport Run()
    {
        if (document_)
            return RunOnDocument();
        CheckReport report;
        std::string error;
        if (!FindDevicePath(&report))
            return report;
        const std::string failure = OpenFailure(hostPath_);
        if (!failure.empty()) {
            report.error = hostPath_ + ": " + failure;
            return report;
        }
        std::unique_ptr<CVantelSkin> skin(OpenSkin(hostPath_, &error));
        if (!skin) {
            report.error = error.empty() ? hostPath_ + ": cannot be read" : error;
            return report;
        }
        // The profile's system font is the face that the item fonts start from.
        gdi::SetScreenScale(options_.screen == Screen::Qvga ? 1 : 2);
        std::vector<std::uint8_t> bytes = ReadHead(hostPath_, std::size_t{64} << 20);
        // UTF-8 text is checked as the UTF-16 the editor reads it as (and saves).
        const SkinEncoding encoding =
            SkinEncodingOf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // Kept for CheckEncoding, which tells the author about the conversion. It has to be noted
        // here because the bytes are replaced just below and no longer show what the file was.
        fromUtf8_ = encoding == SkinEncoding::Utf8 || encoding == SkinEncoding::Utf8Marked;
        if (fromUtf8_) {
            const SkinBytes text =
                DecodeSkinBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            // The UTF-16 little-endian mark comes first, so the converted text looks like a file
            // saved in the form the device reads, and CheckEncoding cannot mistake it for 8-bit
            // text.
            bytes = {0xFF, 0xFE};
            for (char16_t unit : text.units) {
                bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
            }
        }
        // Pairs the bytes into units, low byte first, so 0x41 0x00 becomes "A". The halved size
        // drops an odd last byte, and a byte-order mark stays in as the first unit.
        std::u16string units(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        // The tree and the scan are made from the same bytes. They have to be, because the section
        // number of a problem line is used as the index of a child in the tree.
        std::unique_ptr<IniNode> tree(ParseIniText(units.data(), units.size()));
        scan_ = ScanIniText(bytes);

        // Has to come before CheckSections: it sets wrongEncoding_, which ReportLine reads to
        // leave out the noise before the first section.
        CheckEncoding(bytes, tree.get());
        CheckSections(tree.get(), skin.get());
        return Finish();
    }

private:
    // The device path of the skin, whose folder holds its icons; false with the report's error.
    bool FindDevicePath(CheckReport* report)
    {
        std::string error;
        const std::optional<std::u16string> device = DevicePathOf(hostPath_, &error);
        if (!device) {
            report->error = error;
            return false;
        }
        // Used later to find the folder of the icons, so both ways of running set it before any
        // section is checked.
        devicePath_ = *device;
        return true;
    }

    // The document's saved text stands in for the file: the same tree, the same keys.
    CheckReport RunOnDocument()
    {
        CheckReport report;
        if (!FindDevicePath(&report))
            return report;
        gdi::SetScreenScale(options_.screen == Screen::Qvga ? 1 : 2);
        // From here on only this text counts. The tree, the scan and the rebuilt skin all come
        // from it, and the document itself is not read again. There is no call to CheckEncoding,
        // since the text never was a file.
        const std::u16string units = SkinText(document_);
        std::unique_ptr<IniNode> tree(ParseIniText(units.data(), units.size()));
        std::vector<std::uint8_t> bytes;
        bytes.reserve(units.size() * 2);
        for (char16_t unit : units) {
            bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        scan_ = ScanIniText(bytes);
        // The document as its saved text makes it, so the findings are those of the file a save
        // writes: values the save does not keep are not judged.
        const std::size_t slash = devicePath_.rfind(u'\\');
        // Keeps the backslash at the end, so an icon's name can be added directly; a path without
        // a backslash gives an empty folder.
        const std::u16string folder = slash == std::u16string::npos ? u"" : devicePath_.substr(0, slash + 1);
        std::unique_ptr<CVantelSkin> saved(SkinFromText(units, reinterpret_cast<const WCHAR*>(folder.c_str())));
        if (!tree || !saved) {
            report.error = hostPath_ + ": the document cannot be checked";
            return report;
        }
        CheckSections(tree.get(), saved.get());
        return Finish();
    }

    // Orders the findings by group alone. The sort is stable, so within a section they keep the
    // order in which the checks added them. The texts are moved out, which leaves the checker
    // empty.
    CheckReport Finish()
    {
        CheckReport report;
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [group, finding] : findings_)
            report.findings.push_back(std::move(finding));
        return report;
    }

    // Section findings use the section's index from 0 up as their group. With -1 and the largest
    // int around that range, findings about the file come first and those about missing sections
    // last.
    static constexpr int kFileGroup = -1;
    static constexpr int kMissingGroup = INT_MAX;

    void Add(int group, const char* code, std::string section, std::string key, std::string message)
    {
        findings_.push_back({group, Finding{std::move(section), std::move(key), std::move(message), code}});
    }

    void CheckEncoding(const std::vector<std::uint8_t>& bytes, IniNode* tree)
    {
        if (fromUtf8_)
            Add(kFileGroup, "utf8-text", "", "",
                "the file is UTF-8 text: the editor reads it and saves it as UTF-16 little-endian, the only form "
                "the device reads");
        // A section that was found proves that the text could be read, so the guesses about the
        // encoding below are made only for a tree without one.
        if (IniNode::ChildCount(tree) > 0)
            return;
        const bool bigEndian = bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
        // UTF-16 text in Latin letters has a zero byte in each such letter, so bytes with neither
        // the little-endian mark nor a single zero are taken for 8-bit text. A big-endian file can
        // pass this test as well, which is why its mark is looked at first below.
        const bool eightBit = !bytes.empty() && !(bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) &&
                              std::find(bytes.begin(), bytes.end(), 0) == bytes.end();
        // For a file in another encoding, what the reader took for text before a section is noise.
        wrongEncoding_ = bigEndian || eightBit;
        if (bigEndian)
            Add(kFileGroup, "wrong-encoding", "", "",
                "the file is UTF-16 big-endian; the editor reads UTF-16 little-endian and finds no section");
        else if (eightBit)
            Add(kFileGroup, "wrong-encoding", "", "",
                "the file is not UTF-16 little-endian text (8-bit text?); the editor finds no section in it");
        else if (bytes.empty())
            Add(kFileGroup, "empty-file", "", "", "the file is empty");
        else
            Add(kFileGroup, "no-section", "", "", "the file holds no section the editor can find");
    }

    const SectionSpec* SpecOf(const WCHAR* name)
    {
        for (const SectionSpec& spec : Sections())
            if (SameText(name, spec.name))
                return &spec;
        return nullptr;
    }

    // Runs the checks section by section. Problem lines that belong to no section come first, then
    // each section with its own lines and keys, then the sections that are missing, and last the
    // size of the whole picture. The order of the calls sets only the order within a group, as
    // Finish sorts by group.
    void CheckSections(IniNode* tree, CVantelSkin* skin)
    {
        for (const ScannedLine& problem : scan_.problems)
            if (problem.section < 0 || problem.problem == LineProblem::LoneCarriageReturn)
                ReportLine(problem, nullptr, "");

        // Each section's dropped lines, found once: a search of every line per section made a file
        // of many sections quadratic.
        std::vector<std::vector<const ScannedLine*>> linesOf(static_cast<std::size_t>(IniNode::ChildCount(tree)));
        // A line whose section number has no child in the tree is left out, which also keeps the
        // index in range. Lone carriage returns were reported in the loop above and would
        // otherwise appear twice.
        for (const ScannedLine& problem : scan_.problems)
            if (problem.section >= 0 && static_cast<std::size_t>(problem.section) < linesOf.size() &&
                problem.problem != LineProblem::LoneCarriageReturn)
                linesOf[static_cast<std::size_t>(problem.section)].push_back(&problem);

        std::vector<const SectionSpec*> seen;
        for (int i = 0; i < IniNode::ChildCount(tree); ++i) {
            IniNode* section = tree->ChildAt(i);
            const std::string name = U8(section->name);
            const SectionSpec* spec = SpecOf(section->name);
            // True only for a known section met for the first time. The spec's address stands for
            // the section, so [General] after [general] counts as a repetition.
            const bool first = spec && std::find(seen.begin(), seen.end(), spec) == seen.end();
            if (!spec) {
                std::string hint;
                const std::u16string trimmed = Trimmed(section->name);
                std::vector<std::u16string_view> names;
                for (const SectionSpec& s : Sections())
                    names.push_back(s.name);
                // When the name without its blanks is a known section, the blanks are the whole
                // mistake and the hint says so. Otherwise the name is compared for a near miss, so
                // "generl" still leads to "general".
                if (trimmed != section->name && SpecOf(trimmed.c_str()))
                    hint = "; spaces and line breaks count in section names: did you mean [" + U8(trimmed) + "]?";
                else
                    hint = Suggest(section->name, names);
                Add(i, "unknown-section", name, "", "section the editor does not read; dropped on save" + hint);
            } else if (!first) {
                Add(i, "repeated-section", name, "",
                    "repeated section; the editor reads only the first [" + U8(spec->name) +
                        "] and drops this one on save");
            } else {
                seen.push_back(spec);
            }
            // Problem lines are reported for unknown and repeated sections too, but with a null
            // spec. The message then makes no claim about a default, since the editor does not
            // take the key from such a section.
            for (const ScannedLine* problem : linesOf[static_cast<std::size_t>(i)])
                ReportLine(*problem, first ? spec : nullptr, name);
            // Keys and geometry are checked only where the editor reads them. In a repeated or
            // unknown section such findings would be about values that the save drops anyway.
            if (first) {
                CheckKeys(i, section, *spec);
                if (spec->kind == SectionKind::Item)
                    CheckItem(i, spec->item, name, section, StyleOfKind(skin, spec->item));
                if (section->NameIs(u"general"))
                    CheckMargin(i, skin);
            }
        }
        for (const SectionSpec& spec : Sections())
            if (std::find(seen.begin(), seen.end(), &spec) == seen.end())
                Add(kMissingGroup, "missing-section", U8(spec.name), "", spec.missing);
        CheckDrawable(skin);
    }

    static const KeySpec* KeySpecOf(const SectionSpec& section, std::u16string_view key)
    {
        for (const KeySpec& spec : KeysOf(section.kind))
            if (SameText(key, spec.name))
                return &spec;
        return nullptr;
    }

    // Keys of the section that a dropped line names: their loss is told by that line's finding.
    bool DroppedInSection(int index, std::u16string_view key) const
    {
        // A line with a second "=" or one that was cut is still read, though with another value,
        // so its key is not lost. The other problems that name a key cost the whole line, and a
        // missing-key finding would then report the same loss again.
        for (const ScannedLine& problem : scan_.problems)
            if (problem.section == index && SameText(problem.key, key) &&
                problem.problem != LineProblem::SecondEquals && problem.problem != LineProblem::Cut)
                return true;
        return false;
    }

    // Goes through the keys in file order and then asks which expected ones never came. An unknown
    // or repeated key leaves the loop early, so just the first value of each known key is checked,
    // as that is the one the editor reads.
    void CheckKeys(int index, IniNode* section, const SectionSpec& spec)
    {
        const std::string sectionName = U8(section->name);
        std::vector<const KeySpec*> seen;
        for (int j = 0; j < section->ChildCount(); ++j) {
            IniNode* entry = section->ChildAt(j);
            const std::string key = U8(entry->name);
            const KeySpec* keySpec = KeySpecOf(spec, entry->name);
            if (!keySpec) {
                // Palette names are looked for even in sections that do not take them, to tell a
                // key in the wrong place from a misspelt one.
                bool palette = false;
                for (const std::u16string& name : PaletteKeys())
                    palette |= SameText(entry->name, name);
                std::vector<std::u16string_view> names;
                for (const KeySpec& k : KeysOf(spec.kind))
                    names.push_back(k.name);
                if (palette && spec.kind != SectionKind::Indicators)
                    Add(index, "misplaced-palette-key", sectionName, key,
                        "palette keys are read only from [indicators]; dropped on save");
                else
                    Add(index, "unknown-key", sectionName, key,
                        "key the editor does not read in [" + U8(spec.name) + "]; dropped on save" +
                            Suggest(entry->name, names));
                continue;
            }
            // Compares specs and not names, so "LABEL" after "Label" is found to be a repetition
            // despite its letter case.
            if (std::find(seen.begin(), seen.end(), keySpec) != seen.end()) {
                Add(index, "repeated-key", sectionName, key,
                    "repeated key; the editor reads the first " + U8(keySpec->name) + " and drops this one on save");
                continue;
            }
            seen.push_back(keySpec);
            if (std::optional<std::string> problem = CheckValue(*keySpec, entry->value))
                Add(index, "bad-value", sectionName, key, Quote(entry->value) + ": " + *problem);
        }
        // Three conditions have to hold: every save writes the key, no entry of the section named
        // it, and no dropped line did either.
        for (const KeySpec& keySpec : KeysOf(spec.kind))
            if (keySpec.missing && std::find(seen.begin(), seen.end(), &keySpec) == seen.end() &&
                !DroppedInSection(index, keySpec.name))
                Add(index, "missing-key", sectionName, U8(keySpec.name),
                    std::string("missing; the editor uses ") + keySpec.missing);
    }

    // What the editor does without the key of a dropped line.
    static std::string WithoutIt(const SectionSpec* spec, std::u16string_view key)
    {
        // Has three outcomes: nothing for an unknown key or a section without a spec, the default
        // in words for a key that every save writes, and "absent" for an optional key.
        const KeySpec* keySpec = spec ? KeySpecOf(*spec, key) : nullptr;
        if (!keySpec)
            return "";
        return keySpec->missing ? std::string("; the editor uses ") + keySpec->missing
                                : "; the editor reads it as absent";
    }

    void ReportLine(const ScannedLine& problem, const SectionSpec* spec, const std::string& section)
    {
        const std::string at = "line " + std::to_string(problem.line) + ": ";
        const std::string key = U8(problem.key);
        // A label is free text in which "=" and "[" are natural, so it gets its own codes and
        // words. This holds only in item sections, because the indicators section has a key of the
        // same name that holds a colour.
        const bool label = spec && spec->kind == SectionKind::Item && SameText(problem.key, u"Label");
        const int group = problem.section < 0 ? kFileGroup : problem.section;
        switch (problem.problem) {
        case LineProblem::TextBeforeFirstSection:
            // In a file of another encoding this text is only the misread content, and
            // CheckEncoding has already given the cause.
            if (wrongEncoding_)
                break;
            Add(group, "text-before-section", "", "",
                at + "text before the first section is not read: " + Quote(problem.text));
            break;
        case LineProblem::NoEquals:
            Add(group, "line-without-equals", section, "", at + Quote(problem.text) + " has no \"=\" and is not read");
            break;
        case LineProblem::EmptyKey:
            Add(group, "line-without-key", section, "", at + Quote(problem.text) + " has no key and is not read");
            break;
        case LineProblem::EmptyValue:
            Add(group, "empty-value", section, key,
                at + "the value is empty, so the line is not read" + WithoutIt(spec, problem.key));
            break;
        case LineProblem::SecondEquals: {
            // Takes what follows the last "=", as the editor does: "Label=a=b" yields "b", and the
            // part between the two signs is lost.
            const std::u16string value = problem.text.substr(problem.text.rfind(u'=') + 1);
            if (label)
                Add(group, "label-holds-equals", section, key,
                    at + "the label holds \"=\", which the file format cannot store; the editor reads the label as " +
                        Quote(value));
            else
                Add(group, "second-equals", section, key,
                    at + "a second \"=\" in " + Quote(problem.text) + "; the editor reads only " + Quote(value) +
                        ", the text after the last one");
            break;
        }
        case LineProblem::BracketInLine:
            if (label)
                Add(group, "label-holds-bracket", section, key,
                    at +
                        "the label holds \"[\", which the file format cannot store; the editor drops the line and "
                        "reads a section from the \"[\" on" +
                        WithoutIt(spec, problem.key));
            else
                Add(group, "bracket-in-line", section, key,
                    at + "the \"[\" in " + Quote(problem.text) + " opens a section there; the editor drops the line" +
                        WithoutIt(spec, problem.key));
            break;
        case LineProblem::LastLineWithoutBreak:
            Add(group, "no-final-line-break", section, key,
                at + "the last line has no line break and is not read" + WithoutIt(spec, problem.key));
            break;
        case LineProblem::UnclosedHeader:
            Add(group, "unclosed-section-header", section, "",
                at + "a \"[\" without \"]\": the rest of the file becomes a section name and is not read");
            break;
        case LineProblem::HeaderSpansLines:
            Add(group, "header-spans-lines", section, "",
                at + "the section header " + Quote(problem.text) + " runs over a line break (its \"]\" is missing)");
            break;
        case LineProblem::LoneCarriageReturn:
            Add(kFileGroup, "carriage-return-line-ends", "", "",
                at + "lines end in a carriage return alone; the editor splits lines at line feeds only, so it reads "
                     "no entry there");
            break;
        case LineProblem::Cut:
            Add(group, "line-cut", section, key, at + "longer than 299 characters; the editor cuts it there");
            break;
        }
    }

    // A shown piece of an item. The key is the one that places the piece, so a finding about its
    // position points to the line the author has to change.
    struct Part {
        const char* name;
        const char* key;
        RECT rect;
    };

    // The margin places the items one below another; the renderer refuses a stack beyond its
    // picture limit, so a margin that alone takes it there is a finding.
    void CheckMargin(int index, CVantelSkin* skin)
    {
        SkinItems items(skin, options_.screen);
        const StackLayout withMargin = LayOutStack(items, skin->margin, options_.screen);
        // Lays the items out a second time with no margin. The margin is to blame only if the
        // items fit without it; if they do not, their own rectangles are the cause and
        // CheckDrawable reports the picture.
        if (withMargin.fits || !LayOutStack(items, RECT{0, 0, 0, 0}, options_.screen).fits)
            return;
        const RECT& m = skin->margin;
        Add(index, "margin-too-large", "general", "margin",
            "the margin " + std::to_string(m.left) + "," + std::to_string(m.top) + "," + std::to_string(m.right) + "," +
                std::to_string(m.bottom) + " stacks the six items into a picture of " +
                std::to_string(withMargin.width) + " x " + std::to_string(withMargin.height) + " pixels, beyond the " +
                std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide) +
                " that garbwise-render draws; the Today screen is " + std::to_string(TodayWidth(options_.screen)) +
                " pixels wide");
    }

    void CheckItem(int index, int kind, const std::string& section, IniNode* node, ItemStyle* style)
    {
        if (!style)
            return;
        // Asks the tree whether the file has the key at all, so a count that does not come from
        // the file is not held against the author.
        if (style->iconStates < 1 && IniNode::FindValue(node, u"IconStates"))
            Add(index, "bad-icon-states", section, "IconStates",
                "IconStates is " + std::to_string(style->iconStates) +
                    ": an icon picture holds at least one state (the editor writes 1)");
        const int screenWidth = TodayWidth(options_.screen);
        const int screenHeight = options_.screen == Screen::Qvga ? 320 : 640;
        if (style->GetLabelVisible() && !style->GetLabel())
            Add(index, "label-without-text", section, "LabelVisible",
                "the label is shown but there is no Label text: nothing is drawn, yet its rectangle counts in the "
                "item's bounds");
        CheckIcon(index, section, style, screenWidth, screenHeight);

        std::vector<Part> parts;
        // An icon that did not load has no size and so takes no part in the geometry checks;
        // CheckIcon has already said why.
        if (style->iconVisible && style->GetIcon() && style->GetIcon()->width > 0) {
            int x = 0, y = 0;
            style->GetIconPos(&x, &y);
            // Its far corner taken in 64 bits: a position near the 32-bit limit would wrap.
            const std::int64_t right = std::int64_t{x} + style->GetIcon()->width;
            // At x 2147483640 an icon 16 pixels wide would end at 2147483656, beyond the largest
            // int. GetIconRect is therefore asked for only after both corners have passed the test
            // below.
            const std::int64_t bottom = std::int64_t{y} + style->GetIcon()->height;
            if (right > INT_MAX || bottom > INT_MAX)
                Add(index, "icon-position-too-far", section, "IconPos",
                    "the icon at " + std::to_string(x) + "," + std::to_string(y) + " reaches beyond the largest " +
                        "coordinate (2147483647): it lies outside the item, beyond the " + std::to_string(screenWidth) +
                        "-pixel Today screen");
            else
                parts.push_back({"the icon", "IconPos", style->GetIconRect()});
        }
        if (style->GetIndicatorVisible())
            parts.push_back({"the bar", "IndicatorRect", style->indicatorRect});
        if (style->GetTextVisible())
            parts.push_back({"the value text", "TextRect", style->textRect});
        if (style->GetLabelVisible() && style->GetLabel())
            parts.push_back({"the label", "LabelRect", style->labelRect});

        // Only parts with an area go on to the overlap test, since an empty rectangle covers
        // nothing and its place has no meaning.
        std::vector<Part> solid;
        for (const Part& part : parts) {
            const RECT& r = part.rect;
            if (IsRectEmpty(&r)) {
                // An empty rectangle is reported only if the file gives one. If the key is absent,
                // the default is empty and the missing-key finding already covers it.
                if (IniNode::FindValue(node, reinterpret_cast<const WCHAR*>(wide::FromUtf8(part.key).c_str())))
                    Add(index, "empty-part", section, part.key,
                        std::string(part.name) + " is shown but its rectangle " + RectText(r) + " holds no pixel");
                continue;
            }
            solid.push_back(part);
            std::vector<std::string> where;
            if (r.left < 0)
                where.push_back("left of the item's origin (x " + std::to_string(r.left) + ")");
            if (r.top < 0)
                where.push_back("above the item's origin (y " + std::to_string(r.top) + "), into the item above");
            // A right edge equal to the screen's width passes, because a RECT does not include its
            // right edge: the last pixel column is one less.
            if (r.right > screenWidth)
                where.push_back("beyond the " + std::to_string(screenWidth) + "-pixel Today screen (right edge " +
                                std::to_string(r.right) + ")");
            if (!where.empty())
                Add(index, "part-outside-item", section, part.key,
                    std::string(part.name) + " (" + RectText(r) + ") lies outside the item: it reaches " + Join(where));
        }
        CheckTextFit(index, kind, section, style);
        CheckContrast(index, section, style);
        // Takes each pair once. The finding goes under the later part in the order icon, bar,
        // value text, label, and names the earlier one.
        for (std::size_t a = 0; a < solid.size(); ++a) {
            for (std::size_t b = a + 1; b < solid.size(); ++b) {
                // Receives the shared area. Parts that only touch at an edge share no pixel and
                // cause no finding, while 0,0,20,20 and 15,0,40,20 share 5 x 20. The sizes are
                // subtracted in 64 bits, as a rectangle may span nearly the whole int range.
                RECT common;
                if (!IntersectRect(&common, &solid[a].rect, &solid[b].rect))
                    continue;
                Add(index, "parts-overlap", section, solid[b].key,
                    std::string(solid[b].name) + " (" + RectText(solid[b].rect) + ") overlaps " + solid[a].name + " (" +
                        solid[a].key + " " + RectText(solid[a].rect) + ") by " +
                        std::to_string(std::int64_t{common.right} - common.left) + " x " +
                        std::to_string(std::int64_t{common.bottom} - common.top) + " pixels");
            }
        }
    }

    // A text must stand out from what is behind it: the body of every bar palette it overlaps (the
    // filled zones and the empty gray alike, as the bar moves), or the Today screen's white.
    void CheckContrast(int index, const std::string& section, ItemStyle* style)
    {
        struct Text {
            const char* name;
            const char* key;
            bool shown;
            RECT rect;
            COLORREF colour;
        };
        // The label needs at least one character as well as being shown, because an empty label
        // draws nothing that could be hard to read.
        const Text texts[] = {
            {"the value text", "TextColor", style->GetTextVisible(), style->textRect, style->textColor},
            {"the label", "LabelColor", style->GetLabelVisible() && style->GetLabel() && style->GetLabel()[0],
             style->labelRect, style->labelColor},
        };
        for (const Text& text : texts) {
            if (!text.shown || IsRectEmpty(&text.rect))
                continue;
            RECT common;
            // Only the answer is used here, not the shared rectangle: a text that touches the bar
            // by one pixel is judged against the bar's colours.
            const bool onBar = style->GetIndicatorVisible() && !IsRectEmpty(&style->indicatorRect) &&
                               IntersectRect(&common, &text.rect, &style->indicatorRect);
            std::vector<std::pair<COLORREF, std::string>> behind;
            PtrArray* zones = style->GetZones();
            if (onBar && zones) {
                for (int i = 0; i < zones->count; ++i)
                    if (const auto* palette = static_cast<const CGlassRect*>(zones->items[i]))
                        behind.push_back({palette->Color3, "the bar's colour " + ColourText(palette->Color3)});
            }
            // White is used when the text is off the bar, and also when the bar has no palette to
            // compare with, so there is at least one colour to judge against.
            if (behind.empty())
                behind.push_back({RGB(255, 255, 255), "the Today screen's white"});
            // 21 is the highest ratio possible, black against white: (1 + 0.05) / (0 + 0.05). Any
            // lower ratio replaces it, so a text that fails the test below has the name of its
            // worst background.
            double worst = 21.0;
            std::string against;
            for (const auto& [colour, name] : behind) {
                const double ratio = ContrastRatio(text.colour, colour);
                if (ratio < worst) {
                    worst = ratio;
                    against = name;
                }
            }
            if (worst >= kLeastContrast)
                continue;
            char ratio[16];
            std::snprintf(ratio, sizeof ratio, "%.1f", worst);
            Add(index, "low-contrast", section, text.key,
                std::string(text.name) + " in " + ColourText(text.colour) + " has a contrast of " + ratio +
                    ":1 against " + against + " behind it; a text reads well from 3:1");
        }
    }

    static constexpr double kLeastContrast = 3.0;

    // The contrast ratio of two colours, from their relative luminance in sRGB.
    static double ContrastRatio(COLORREF a, COLORREF b)
    {
        // Each channel is taken out of its gamma curve before the weighted sum, since the ratio
        // compares light and not stored numbers. The weights add up to 1, so white gives 1 and
        // black 0. A grey of 128 gives about 0.216, which against white is 1.05 / 0.266, a ratio
        // of about 3.9.
        const auto luminance = [](COLORREF c) {
            const auto channel = [](int v) {
                const double x = v / 255.0;
                return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
        };
        const double la = luminance(a);
        const double lb = luminance(b);
        // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
        // on both sides also keeps black from causing a division by zero.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

    // garbwise-render and the editor's sheet draw the six items stacked with the margin; beyond
    // the picture limit the renderer refuses the skin.
    void CheckDrawable(CVantelSkin* skin)
    {
        SkinItems items(skin, options_.screen);
        // Judges the items and the margin together, whatever the cause. A margin that is too large
        // therefore gives this finding besides the one from CheckMargin, which names the key to
        // change.
        const StackLayout layout = LayOutStack(items, skin->margin, options_.screen);
        if (layout.fits)
            return;
        Add(kFileGroup, kRenderRefusesCode, "", "",
            "garbwise-render refuses this skin: its six items stack into a picture of " +
                std::to_string(layout.width * PixelZoom(options_.screen)) + " x " +
                std::to_string(layout.height * PixelZoom(options_.screen)) + " pixels, beyond the limit of " +
                std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide) +
                " (the parts outside their item are listed)");
    }

    // Texts the device will cut: a rectangle shorter than the ink of its font's line, or
    // narrower than the widest text the part shows.
    void CheckTextFit(int index, int kind, const std::string& section, ItemStyle* style)
    {
        // The value text is tried with each text its kind can show, the label with its single one.
        // Hidden parts, empty rectangles and a label without characters are skipped, as nothing of
        // them can be cut.
        std::vector<TextFinding> found;
        if (style->GetTextVisible() && !IsRectEmpty(&style->textRect))
            found = TextFitFindings("TextRect", style->textRect, style->textBold, ValueTexts(kind));
        if (style->GetLabelVisible() && style->GetLabel() && style->GetLabel()[0] && !IsRectEmpty(&style->labelRect))
            for (TextFinding& f :
                 TextFitFindings("LabelRect", style->labelRect, style->labelBold, {std::u16string(style->GetLabel())}))
                found.push_back(std::move(f));
        // The key is the first word of the message, so these messages must begin with the name of
        // the rectangle passed in, "TextRect" or "LabelRect", followed by a blank. Rewording them
        // would file the findings under a wrong key.
        for (const TextFinding& f : found)
            Add(index, f.code, section, f.message.substr(0, f.message.find(' ')), f.message);
    }

    // Looks for the first reason why the icon does not show and stops there, from the path to the
    // file and then the picture. The order matters: each later message takes for granted that the
    // earlier causes are ruled out.
    void CheckIcon(int index, const std::string& section, ItemStyle* style, int screenWidth, int screenHeight)
    {
        const WCHAR* iconFile = style->GetIconFile();
        if (!iconFile)
            return;
        const std::string name = Quote(iconFile);
        const std::size_t slash = devicePath_.rfind(u'\\');
        const std::u16string folder = slash == std::u16string::npos ? u"" : devicePath_.substr(0, slash + 1);
        const std::u16string iconPath = folder + iconFile;
        // The limit of 260 includes the closing zero, so a path of 259 characters still fits and
        // one of 260 does not.
        if (iconPath.size() >= MAX_PATH) {
            Add(index, "icon-path-too-long", section, "IconFile",
                "the icon's path " + name + " makes " + std::to_string(iconPath.size()) +
                    " characters with the skin's folder; the editor's path buffer holds 259, so it shows no icon");
            return;
        }
        const std::filesystem::path host = kernel::HostPath(reinterpret_cast<const WCHAR*>(iconPath.c_str()));
        struct stat info {};
        // Only errors other than "does not exist" end here. A missing file needs the closer look
        // below, as a dangling link gives the same error.
        if (stat(host.c_str(), &info) != 0 && errno != ENOENT) {
            // A loop of links, a folder that cannot be searched: the host's reason, not a guess.
            Add(index, "icon-unreadable", section, "IconFile",
                "the icon file " + name + " cannot be opened: " + std::string(std::strerror(errno)));
            return;
        }
        // lstat looks at the link and stat at its target, so success of the first with failure of
        // the second means that the link is there and its target is not.
        if (lstat(host.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && stat(host.c_str(), &info) != 0) {
            Add(index, "icon-dangling-link", section, "IconFile",
                "the icon file " + name + " is a link that leads to no file");
            return;
        }
        // Needed again even if the first call succeeded, because lstat has filled info with the
        // link itself. The folder and file tests below must see the target, or a link to a good
        // picture would be refused.
        if (stat(host.c_str(), &info) != 0) {
            std::string twin = CaseTwin(host);
            Add(index, "icon-not-found", section, "IconFile",
                "the icon file " + name + " is not found" +
                    (twin.empty() ? std::string()
                                  : " (there is " + Quote(wide::FromUtf8(twin)) +
                                        ": the device's file system ignores letter case, this one does not)"));
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            Add(index, "icon-is-folder", section, "IconFile", "the icon file " + name + " is a folder, not a picture");
            return;
        }
        if (!S_ISREG(info.st_mode)) {
            Add(index, "icon-not-a-file", section, "IconFile",
                "the icon file " + name +
                    " is not a regular file (a device, a FIFO or a socket): the editor shows no icon");
            return;
        }
        // At this point the path leads to a regular file, so an icon without a size means that the
        // loader refused its content.
        IIcon* icon = style->GetIcon();
        if (!icon || icon->width <= 0 || icon->height <= 0) {
            // The first megabyte is read for the size in the header; the pixels are not needed to
            // tell a picture that is too large from one that is damaged.
            const std::optional<PictureSize> size = DeclaredSize(ReadHead(host, std::size_t{1} << 20));
            // The product is reached only when both sides are at most 4096, so it cannot overflow.
            // 4096 x 4096 with 4 bytes a pixel is exactly 64 MB and passes.
            if (size && (size->width > 4096 || size->height > 4096 || size->width * size->height * 4 > (64LL << 20)))
                Add(index, "icon-too-large-to-load", section, "IconFile",
                    "the icon " + name + " is too large to load: " + std::to_string(size->width) + " x " +
                        std::to_string(size->height) + " pixels, beyond the loader's 4096 x 4096 (64 MB of pixels)");
            else
                Add(index, "icon-not-a-picture", section, "IconFile",
                    "the icon " + name + " is not a picture the editor can load (PNG, JPEG, GIF or BMP)");
            return;
        }
        if (icon->width > screenWidth || icon->height > screenHeight)
            Add(index, "icon-larger-than-screen", section, "IconFile",
                "the icon " + name + " is too large: " + std::to_string(icon->width) + " x " +
                    std::to_string(icon->height) + " pixels, more than the " + std::to_string(screenWidth) + " x " +
                    std::to_string(screenHeight) + " screen can show");
    }

    std::string hostPath_;
    CheckOptions options_;
    CVantelSkin* document_ = nullptr; // borrowed; null when the file is checked
    std::u16string devicePath_;
    // Set before CheckSections runs, from the same text as the tree, so that its section numbers
    // match the tree's children.
    ScanResult scan_;
    // Stays false for a document, as only CheckEncoding sets it and that runs for files alone.
    bool wrongEncoding_ = false;
    bool fromUtf8_ = false; // checked as the UTF-16 text the editor makes of it
    // Each finding with its group, in the order found. The group serves only to sort and does not
    // reach the report.
    std::vector<std::pair<int, Finding>> findings_;
};

} // namespace

CheckReport CheckSkin(const std::string& hostPath, const CheckOptions& options)
{
    return Checker(hostPath, options).Run();
}

// Checks the document as a save would write it, not the file on disk; the path serves to find the
// icons' folder and to name the skin in errors. The document stays the caller's, and a null one
// gives a report with an error.
CheckReport CheckDocument(CVantelSkin* document, const std::string& skinHostPath, const CheckOptions& options)
{
    if (!document) {
        CheckReport report;
        report.error = "no skin";
        return report;
    }
    return Checker(document, skinHostPath, options).Run();
}

// Works from the section's name in the finding, with letter case ignored, because a finding keeps
// the spelling used in the file. Findings about the whole file, the general and indicators
// sections or an unknown section give -1.
int FindingItemKind(const Finding& finding)
{
    const std::u16string name = wide::FromUtf8(finding.section);
    for (const skinformat::Section& section : skinformat::Sections())
        if (section.kind == SectionKind::Item && wide::EqualNoCase(name, section.name))
            return section.item;
    return -1;
}

// Maps a finding to the part of the item it concerns, or to -1 if it belongs to no item or names
// no key, as with a missing section.
int FindingPart(const Finding& finding)
{
    if (FindingItemKind(finding) < 0)
        return -1;
    // Each key belongs to the part it shapes or colours.
    static const struct {
        const char16_t* key;
        // 0 is the icon, 1 the bar, 2 the value text and 3 the label, the same order in which
        // CheckItem collects the parts.
        int part;
    } kParts[] = {
        {u"IconFile", 0},      {u"IconPos", 0},        {u"IconStates", 0},   {u"IndicatorVisible", 1},
        {u"IndicatorRect", 1}, {u"IndicatorZones", 1}, {u"TextVisible", 2},  {u"TextRect", 2},
        {u"TextBold", 2},      {u"TextColor", 2},      {u"LabelVisible", 3}, {u"LabelRect", 3},
        {u"Label", 3},         {u"LabelBold", 3},      {u"LabelColor", 3},
    };
    const std::u16string key = wide::FromUtf8(finding.key);
    for (const auto& entry : kParts)
        if (wide::EqualNoCase(key, entry.key))
            return entry.part;
    // Palette keys colour the bar.
    return key.empty() ? -1 : 1;
}

} // namespace tools
