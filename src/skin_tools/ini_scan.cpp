/*
 * Walks the text of an INI file, as UTF-16 with the low byte first, one unit at a time and notes
 * its sections and the lines that hold a problem. A small state machine moves from the text before
 * the first section to a header and on to the body, and returns to a header at each opening
 * bracket in the body. Key, value and raw text are gathered as the units arrive and judged at the
 * line break; what is still open at the end of the text is judged by Run.
 */
#include "skin_tools/ini_scan.h"

namespace tools {

namespace {

// The reader's work buffers hold 299 units.
constexpr std::size_t kLimit = 299;

// The byte order mark counts as blank, so one at the start of a file is not reported as text
// before the first section.
bool IsBlankUnit(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == 0xFEFF; }

bool IsBlank(const std::u16string& text)
{
    for (char16_t unit : text)
        if (!IsBlankUnit(unit))
            return false;
    return true;
}

// Good for one run: Run moves the result out and does not reset the state.
class Scanner {
public:
    ScanResult Run(const std::vector<std::uint8_t>& bytes)
    {
        // An odd last byte is left out. The bytes 5B 00 make the unit 0x005B, "[".
        const std::size_t count = bytes.size() / 2;
        for (std::size_t i = 0; i < count; ++i) {
            const char16_t unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            Step(unit, i + 1 < count ? static_cast<char16_t>(bytes[2 * i + 2] | (bytes[2 * i + 3] << 8)) : 0);
        }
        // A last line without a break gets only that report; the checks of EndLine are not run on
        // it.
        switch (state_) {
        case State::Header:
            Report(headerLine_, LineProblem::UnclosedHeader, u"", u"[" + header_);
            break;
        case State::Body:
            if (!IsBlank(text_))
                Report(line_, LineProblem::LastLineWithoutBreak, key_, text_);
            break;
        case State::BeforeFirstSection:
            if (!preambleBlank_)
                Report(preambleLine_, LineProblem::TextBeforeFirstSection, u"", preamble_);
            break;
        }
        return std::move(result_);
    }

private:
    enum class State { BeforeFirstSection, Header, Body };

    void Report(int line, LineProblem problem, const std::u16string& key, const std::u16string& text)
    {
        // The section index is that of the last header closed, and -1 before the first one.
        result_.problems.push_back({line, static_cast<int>(result_.sections.size()) - 1, problem, key, text});
    }

    void Step(char16_t unit, char16_t next)
    {
        // Only the first lone carriage return is reported. One at the very end passes, because
        // next is 0 there.
        if (unit == u'\r' && next != u'\n' && next != 0 && !loneCrReported_) {
            loneCrReported_ = true;
            Report(line_, LineProblem::LoneCarriageReturn, u"", u"");
        }
        switch (state_) {
        case State::BeforeFirstSection:
            if (unit == u'[') {
                if (!preambleBlank_)
                    Report(preambleLine_, LineProblem::TextBeforeFirstSection, u"", preamble_);
                StartHeader();
            } else if (unit == u'\n') {
                ++line_;
            } else if (unit != u'\r') {
                // Whether the text so far is blank is kept as it grows: testing it whole at each
                // unit made a long blank start quadratic.
                if (preambleBlank_)
                    preambleLine_ = line_;
                preamble_ += unit;
                // Updated after the line number is noted, so preambleLine_ stops at the line of
                // the first unit that is not blank: two empty lines and then "x" give 3.
                preambleBlank_ = preambleBlank_ && IsBlankUnit(unit);
            }
            break;
        case State::Header:
            // Only "]" ends a header, so line breaks and further "[" become part of its name.
            if (unit == u']') {
                EndHeader();
            } else {
                if (unit == u'\n') {
                    ++line_;
                    spansLines_ = true;
                }
                header_ += unit;
            }
            break;
        case State::Body:
            Body(unit);
            break;
        }
    }

    void Body(char16_t unit)
    {
        switch (unit) {
        case u'\n':
            EndLine();
            ++line_;
            return;
        // A bracket opens a header even in the middle of a value: "a=b[c]" reports "a=b[" and
        // starts section "c".
        case u'[':
            if (!IsBlank(text_))
                Report(line_, LineProblem::BracketInLine, key_, text_ + u"[");
            StartHeader();
            return;
        // Each "=" starts the value afresh: "a=b=c" leaves key "a", value "c" and a count of 2,
        // which EndLine reports.
        case u'=':
            ++equals_;
            value_.clear();
            break;
        case u'\r':
            return;
        default:
            // Spaces are dropped from keys, even inside them, but kept in values, so "a= " has a
            // value of one space and is not reported as empty.
            if (equals_)
                value_ += unit;
            else if (unit != u' ')
                key_ += unit;
            break;
        }
        text_ += unit;
    }

    void StartHeader()
    {
        state_ = State::Header;
        header_.clear();
        headerLine_ = line_;
        spansLines_ = false;
        StartLine();
    }

    void EndHeader()
    {
        state_ = State::Body;
        // Added before the reports below, so that they carry this section's own index. The name is
        // cut to the limit, while the reports show it whole.
        result_.sections.push_back({header_.substr(0, kLimit), headerLine_});
        if (spansLines_)
            Report(headerLine_, LineProblem::HeaderSpansLines, u"", u"[" + header_ + u"]");
        if (header_.size() > kLimit)
            Report(headerLine_, LineProblem::Cut, u"", u"[" + header_ + u"]");
        // What follows "]" on the same line is treated as a body line of the new section.
        StartLine();
    }

    void EndLine()
    {
        // The first three problems exclude each other and what comes after them; a second "=" and
        // a cut can both be reported for one line. A value of 299 units passes and one of 300 is
        // reported.
        if (!IsBlank(text_)) {
            if (!equals_)
                Report(line_, LineProblem::NoEquals, key_, text_);
            else if (key_.empty())
                Report(line_, LineProblem::EmptyKey, key_, text_);
            else if (value_.empty())
                Report(line_, LineProblem::EmptyValue, key_, text_);
            else {
                if (equals_ > 1)
                    Report(line_, LineProblem::SecondEquals, key_, text_);
                if (key_.size() > kLimit || value_.size() > kLimit)
                    Report(line_, LineProblem::Cut, key_.substr(0, kLimit), text_);
            }
        }
        StartLine();
    }

    void StartLine()
    {
        key_.clear();
        value_.clear();
        text_.clear();
        equals_ = 0;
    }

    ScanResult result_;
    State state_ = State::BeforeFirstSection;
    // Counted from 1 and raised at each line feed in all three states, so it stays right across
    // headers that span lines.
    int line_ = 1;
    int headerLine_ = 1;
    int preambleLine_ = 1;
    bool spansLines_ = false;
    bool loneCrReported_ = false;
    bool preambleBlank_ = true; // preamble_ holds blanks only
    int equals_ = 0;
    std::u16string preamble_;
    std::u16string header_;
    std::u16string key_;
    std::u16string value_;
    // The current line as written, without carriage returns; it decides whether a line is blank
    // and is quoted in the reports.
    std::u16string text_;
};

} // namespace

ScanResult ScanIniText(const std::vector<std::uint8_t>& bytes) { return Scanner().Run(bytes); }

} // namespace tools
