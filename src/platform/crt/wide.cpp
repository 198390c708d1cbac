#include "platform/crt/wide.h"

#include <QString>

#include "platform/crt/fold_table.h"

#include <climits>
#include <cstdio>
#include <cstring>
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
            n = std::snprintf(body, sizeof body, spec.plus ? "%+.*f" : "%.*f", precision, value);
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

std::string ToUtf8(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

std::string ToUtf8(const WCHAR* text) { return text ? ToUtf8(std::u16string_view(text)) : std::string(); }

std::u16string FromUtf8(std::string_view text)
{
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

} // namespace wide
