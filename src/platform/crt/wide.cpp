#include "platform/crt/wide.h"

#include "platform/crt/fold_table.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <algorithm>
#include <iterator>

std::size_t wcslen(const WCHAR* text)
{
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

int wcscmp(const WCHAR* a, const WCHAR* b)
{
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (!*a)
            return 0;
    }
}

int wcsncmp(const WCHAR* a, const WCHAR* b, std::size_t count)
{
    for (; count > 0; --count, ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (!*a)
            return 0;
    }
    return 0;
}

namespace wide {

WCHAR FoldCase(WCHAR unit)
{
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? static_cast<WCHAR>(unit + 32) : unit;
    // Surrogate halves and every unit outside the table's runs fold to themselves.
    const auto* end = std::end(fold::kRuns);
    const auto* run =
        std::upper_bound(std::begin(fold::kRuns), end, unit, [](WCHAR u, const fold::Run& r) { return u < r.first; });
    if (run == std::begin(fold::kRuns))
        return unit;
    --run;
    if (unit > run->last || (unit - run->first) % run->stride != 0)
        return unit;
    return static_cast<WCHAR>(unit + run->delta);
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

} // namespace wide

int _wcsnicmp(const WCHAR* a, const WCHAR* b, std::size_t count)
{
    for (; count > 0; --count, ++a, ++b) {
        WCHAR fa = wide::FoldCase(*a);
        WCHAR fb = wide::FoldCase(*b);
        if (fa != fb)
            return fa < fb ? -1 : 1;
        if (!fa)
            return 0;
    }
    return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) { return _wcsnicmp(a, b, SIZE_MAX); }

const WCHAR* wcsstr(const WCHAR* text, const WCHAR* part)
{
    if (!*part)
        return text;
    for (; *text; ++text) {
        const WCHAR* t = text;
        const WCHAR* p = part;
        while (*t && *p && *t == *p) {
            ++t;
            ++p;
        }
        if (!*p)
            return text;
    }
    return nullptr;
}

WCHAR* wcsstr(WCHAR* text, const WCHAR* part)
{
    return const_cast<WCHAR*>(wcsstr(const_cast<const WCHAR*>(text), part));
}

const WCHAR* wcschr(const WCHAR* text, WCHAR unit)
{
    for (;; ++text) {
        if (*text == unit)
            return text;
        if (!*text)
            return nullptr;
    }
}

WCHAR* wcschr(WCHAR* text, WCHAR unit) { return const_cast<WCHAR*>(wcschr(const_cast<const WCHAR*>(text), unit)); }

const WCHAR* wcsrchr(const WCHAR* text, WCHAR unit)
{
    const WCHAR* last = nullptr;
    for (;; ++text) {
        if (*text == unit)
            last = text;
        if (!*text)
            return last;
    }
}

WCHAR* wcsrchr(WCHAR* text, WCHAR unit) { return const_cast<WCHAR*>(wcsrchr(const_cast<const WCHAR*>(text), unit)); }

namespace {

bool IsSpace(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int DigitValue(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return 99;
}

} // namespace

LONG wcstol(const WCHAR* text, WCHAR** end, int base)
{
    const WCHAR* p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        ++p;
    }
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == u'0' ? 8 : 10;
    }
    if (base < 2 || base > 36) {
        if (end)
            *end = const_cast<WCHAR*>(text);
        return 0;
    }
    const WCHAR* digits = p;
    // Accumulate in 64 bits and stop growing once past the 32-bit range: the device's long saturates.
    std::int64_t value = 0;
    bool overflow = false;
    for (; DigitValue(*p) < base; ++p) {
        if (!overflow) {
            value = value * base + DigitValue(*p);
            if (value > static_cast<std::int64_t>(INT32_MAX) + 1)
                overflow = true;
        }
    }
    if (end)
        *end = const_cast<WCHAR*>(p == digits ? text : p);
    if (p == digits)
        return 0;
    if (negative)
        return overflow || value > static_cast<std::int64_t>(INT32_MAX) + 1 ? INT32_MIN : static_cast<LONG>(-value);
    return overflow || value > INT32_MAX ? INT32_MAX : static_cast<LONG>(value);
}

int _wtoi(const WCHAR* text) { return static_cast<int>(wcstol(text, nullptr, 10)); }

WCHAR* wcstok(WCHAR* text, const WCHAR* delimiters, WCHAR** context)
{
    WCHAR* p = text ? text : *context;
    if (!p)
        return nullptr;
    while (*p && wcschr(delimiters, *p))
        ++p;
    if (!*p) {
        *context = p;
        return nullptr;
    }
    WCHAR* token = p;
    while (*p && !wcschr(delimiters, *p))
        ++p;
    if (*p)
        *p++ = 0;
    *context = p;
    return token;
}

HRESULT StringCchCopyW(WCHAR* destination, std::size_t count, const WCHAR* source)
{
    if (count == 0)
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    std::size_t i = 0;
    for (; i + 1 < count && source[i]; ++i)
        destination[i] = source[i];
    destination[i] = 0;
    return source[i] ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

HRESULT StringCchCatW(WCHAR* destination, std::size_t count, const WCHAR* source)
{
    std::size_t used = 0;
    while (used < count && destination[used])
        ++used;
    if (used == count)
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    return StringCchCopyW(destination + used, count - used, source);
}

namespace {

// Appends to a bounded buffer and remembers whether anything had to be dropped.
class Output {
public:
    Output(WCHAR* buffer, std::size_t count) : buffer_(buffer), count_(count) {}
    void Put(WCHAR unit)
    {
        if (used_ + 1 < count_)
            buffer_[used_++] = unit;
        else
            cut_ = true;
    }
    // n units at once, as many as fit.
    void PutRun(const WCHAR* text, std::size_t n)
    {
        const std::size_t room = count_ > used_ + 1 ? count_ - used_ - 1 : 0;
        const std::size_t fits = std::min(n, room);
        if (fits > 0)
            std::memcpy(buffer_ + used_, text, fits * sizeof(WCHAR));
        used_ += fits;
        cut_ = cut_ || fits < n;
    }
    void PutAscii(const char* text, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            Put(static_cast<WCHAR>(static_cast<unsigned char>(text[i])));
    }
    void Pad(int n, WCHAR unit)
    {
        for (; n > 0; --n)
            Put(unit);
    }
    int Finish()
    {
        if (count_ == 0)
            return -1;
        buffer_[used_] = 0;
        return cut_ ? -1 : static_cast<int>(used_);
    }

private:
    WCHAR* buffer_;
    std::size_t count_;
    std::size_t used_ = 0;
    bool cut_ = false;
};

struct Spec {
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    int width = 0;
    int precision = -1;
};

void PutPadded(Output& out, const Spec& spec, const char* body, std::size_t n)
{
    int pad = spec.width - static_cast<int>(n);
    if (spec.left) {
        out.PutAscii(body, n);
        out.Pad(pad, u' ');
        return;
    }
    if (spec.zero && pad > 0) {
        // Zeros go after a sign.
        std::size_t sign = (n > 0 && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
        out.PutAscii(body, sign);
        out.Pad(pad, u'0');
        out.PutAscii(body + sign, n - sign);
        return;
    }
    out.Pad(pad, u' ');
    out.PutAscii(body, n);
}

// "%.*f" as the device's run-time library writes it: a value exactly halfway between two
// results rounds away from zero (0.25 gives "0.3"), where the host's library rounds to even.
int FormatFixed(char* out, std::size_t size, double value, int precision, bool plus)
{
    int n = std::snprintf(out, size, plus ? "%+.*f" : "%.*f", precision, value);
    if (n < 0 || static_cast<std::size_t>(n) >= size || !std::isfinite(value))
        return n;
    // A tie has exactly one more digit, a 5; twenty digits more show any nonzero rest of a double
    // that large (its spacing is 2^-52 of itself at least).
    char exact[512];
    const int m = std::snprintf(exact, sizeof exact, plus ? "%+.*f" : "%.*f", precision + 20, value);
    if (m < 0 || static_cast<std::size_t>(m) >= sizeof exact)
        return n;
    const char* tail = exact + m - 20;
    if (tail[0] != '5' || std::strspn(tail + 1, "0") != 19)
        return n;
    // Keep the digits before the 5 (and no point when the precision is 0), then add one unit
    // of the last digit kept: away from zero, whatever the sign.
    std::string text(exact, static_cast<std::size_t>(m - 20 - (precision == 0 ? 1 : 0)));
    std::size_t i = text.size();
    for (; i > 0; --i) {
        char& digit = text[i - 1];
        if (digit == '.')
            continue;
        if (digit < '0' || digit > '9')
            break;
        if (digit != '9') {
            ++digit;
            break;
        }
        digit = '0';
    }
    if (i == 0 || text[i - 1] < '0' || text[i - 1] > '9')
        text.insert(i, 1, '1'); // every digit carried: "9.95" gives "10.0"
    if (text.size() >= size)
        return -1;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

} // namespace

int vswprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, std::va_list args)
{
    Output out(buffer, count);
    for (const WCHAR* f = format; *f; ++f) {
        if (*f != u'%') {
            out.Put(*f);
            continue;
        }
        ++f;
        Spec spec;
        for (;; ++f) {
            if (*f == u'-')
                spec.left = true;
            else if (*f == u'0')
                spec.zero = true;
            else if (*f == u'+')
                spec.plus = true;
            else if (*f == u' ')
                spec.space = true;
            else
                break;
        }
        if (*f == u'*') {
            spec.width = va_arg(args, int);
            ++f;
        } else {
            while (*f >= u'0' && *f <= u'9')
                spec.width = std::min(spec.width * 10 + (*f++ - u'0'), 4096);
        }
        if (*f == u'.') {
            ++f;
            spec.precision = 0;
            if (*f == u'*') {
                spec.precision = va_arg(args, int);
                ++f;
            } else {
                while (*f >= u'0' && *f <= u'9')
                    spec.precision = std::min(spec.precision * 10 + (*f++ - u'0'), 64);
            }
        }
        // The device's int and long are both 32 bits; a length prefix changes nothing.
        while (*f == u'l' || *f == u'h')
            ++f;
        char body[128];
        int n = 0;
        switch (*f) {
        case u'd':
        case u'i': {
            int value = va_arg(args, int);
            n = std::snprintf(body, sizeof body, spec.plus ? "%+d" : spec.space ? "% d" : "%d", value);
            PutPadded(out, spec, body, static_cast<std::size_t>(n));
            break;
        }
        case u'u':
            n = std::snprintf(body, sizeof body, "%u", va_arg(args, unsigned));
            PutPadded(out, spec, body, static_cast<std::size_t>(n));
            break;
        case u'x':
            n = std::snprintf(body, sizeof body, "%x", va_arg(args, unsigned));
            PutPadded(out, spec, body, static_cast<std::size_t>(n));
            break;
        case u'X':
            n = std::snprintf(body, sizeof body, "%X", va_arg(args, unsigned));
            PutPadded(out, spec, body, static_cast<std::size_t>(n));
            break;
        case u'f': {
            double value = va_arg(args, double);
            int precision = spec.precision < 0 ? 6 : spec.precision;
            n = FormatFixed(body, sizeof body, value, precision, spec.plus);
            if (n < 0 || n >= static_cast<int>(sizeof body)) {
                // Far beyond any figure the editor shows; keep it visible rather than cut silently.
                n = std::snprintf(body, sizeof body, "%.*e", precision, value);
            }
            PutPadded(out, spec, body, static_cast<std::size_t>(n));
            break;
        }
        case u'c': {
            WCHAR unit = static_cast<WCHAR>(va_arg(args, int));
            if (!spec.left)
                out.Pad(spec.width - 1, u' ');
            out.Put(unit);
            if (spec.left)
                out.Pad(spec.width - 1, u' ');
            break;
        }
        case u's': {
            const WCHAR* text = va_arg(args, const WCHAR*);
            if (!text)
                text = u"(null)";
            std::size_t len = 0;
            while (text[len] && (spec.precision < 0 || len < static_cast<std::size_t>(spec.precision)))
                ++len;
            int pad = spec.width - static_cast<int>(len);
            if (!spec.left)
                out.Pad(pad, u' ');
            out.PutRun(text, len);
            if (spec.left)
                out.Pad(pad, u' ');
            break;
        }
        case u'%':
            out.Put(u'%');
            break;
        case 0:
            --f; // a lone '%' at the end
            break;
        default:
            // Unknown conversions are copied as they stand.
            out.Put(u'%');
            out.Put(*f);
            break;
        }
    }
    return out.Finish();
}

int swprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...)
{
    std::va_list args;
    va_start(args, format);
    int n = vswprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

namespace wide {

// Host names are bytes, usually UTF-8 but not always. A byte that is not part of valid UTF-8
// becomes the lone surrogate U+DC80..U+DCFF (the escape Python uses for such names) and goes back
// to the same byte, so every host file can be listed, opened and saved under its own name.
std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out += static_cast<char>(c - 0xDC00);
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate of the text itself
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string ToUtf8(const WCHAR* text) { return text ? ToUtf8(std::u16string_view(text)) : std::string(); }

std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, encoded surrogates and values beyond U+10FFFF are not UTF-8.
        if (valid && ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                      (length == 4 && (c < 0x10000 || c > 0x10FFFF))))
            valid = false;
        if (!valid) {
            out += static_cast<char16_t>(0xDC00 + lead);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

} // namespace wide
