// The wide-text run-time of the device, on UTF-16 text (WCHAR = char16_t).
// These overload the C library's wchar_t names; the editor calls them unqualified.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

std::size_t wcslen(const WCHAR* text);
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, std::size_t count);
// Compares without regard to letter case, folding letters beyond ASCII too.
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, std::size_t count);
const WCHAR* wcsstr(const WCHAR* text, const WCHAR* part);
WCHAR* wcsstr(WCHAR* text, const WCHAR* part);
const WCHAR* wcschr(const WCHAR* text, WCHAR unit);
WCHAR* wcschr(WCHAR* text, WCHAR unit);
const WCHAR* wcsrchr(const WCHAR* text, WCHAR unit);
WCHAR* wcsrchr(WCHAR* text, WCHAR unit);

// Decimal (or base 2..36, or 0 for C prefixes) conversion: leading white space, optional sign,
// digits up to the first other unit. Out-of-range values saturate at the 32-bit limits, as on
// the device, whose long is 32 bits.
LONG wcstol(const WCHAR* text, WCHAR** end, int base);
int _wtoi(const WCHAR* text);

// Splits at any unit of delimiters; runs of delimiters count as one and empty tokens are skipped.
// context keeps the position between calls (pass text on the first call, null afterwards).
WCHAR* wcstok(WCHAR* text, const WCHAR* delimiters, WCHAR** context);

// Copy with a limit: at most count - 1 units and always a terminator (when count > 0).
// Answers S_OK, or STRSAFE_E_INSUFFICIENT_BUFFER when the text was cut.
inline constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
HRESULT StringCchCopyW(WCHAR* destination, std::size_t count, const WCHAR* source);
HRESULT StringCchCatW(WCHAR* destination, std::size_t count, const WCHAR* source);

// Formatting into a buffer of count units, always terminated, never written beyond.
// Conversions: %d %i %u %x %X %c %s (WCHAR text; null prints "(null)") %% and %f with an optional
// precision (%.1f, %.2f), with optional flags '-', '0', width and the 'l' length prefix.
// Answers the number of units written, or -1 when the text had to be cut.
int swprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...);
int vswprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, std::va_list args);

namespace wide {

// Conversions at the edge of the layer (host file names, Qt, output). A byte that is not part
// of valid UTF-8 becomes the lone surrogate U+DC80..U+DCFF and goes back to the same byte, so
// host names that are not UTF-8 survive the trip; other lone surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::string ToUtf8(const WCHAR* text);
std::u16string FromUtf8(std::string_view text);
// Lower case of one UTF-16 unit, beyond ASCII too.
WCHAR FoldCase(WCHAR unit);
// Equal without regard to letter case, unit by unit (embedded terminators included).
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

} // namespace wide
