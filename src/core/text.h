// Text helpers shared by every folder: the text duplicator and the readers and writer of the
// small comma-separated value syntaxes that skin files use.
//
// Memory: DupText allocates with new WCHAR[] (nothrow); everything it returns is released with
// FreeText, which is delete[] and accepts null.
//
// Number reading, shared by the parsers: the text (cut to 199 units) is split at commas, a run of
// commas counting as one and commas at the start or end skipped, so empty fields are not counted;
// each field reads as a decimal integer with leading white space skipped, an optional sign and
// digits up to the first other unit (no digits read as 0). Values beyond the 32-bit range
// saturate at its limits.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

// Null for a null or empty text; otherwise a fresh copy owned by the caller. Null also when
// storage is exhausted.
WCHAR* DupText(const WCHAR* text);
void FreeText(WCHAR* text);

// Reads up to three numbers; writes first, second and third for as many numbers as the text
// holds, the others keep their values. A null text changes nothing.
void ParseTriple(const WCHAR* text, int* first, int* second, int* third);
// "R,G,B" to a COLORREF; each component is cut to its low 8 bits (256 -> 0, -1 -> 255).
// Null or empty gives 0 (black).
COLORREF ParseColor(const WCHAR* text);
// "left,top,right,bottom": all 0 first, reading stops at the first missing number.
RECT ParseRect(const WCHAR* text);
// "x,y": both 0 first; a missing number stays 0.
POINT ParsePoint(const WCHAR* text);
// True only for a text whose first number reads as 1 ("1", " 1", "01", "1abc").
bool ParseFlag(const WCHAR* text);

// Room for the longest colour text, "255,255,255", and its terminator.
inline constexpr std::size_t kColorTextSize = 12;
// Writes "R,G,B" (the inverse of ParseColor for a COLORREF whose top byte is 0) into buffer,
// which holds count units, always terminated and never written beyond; answers buffer.
WCHAR* FormatColor(COLORREF color, WCHAR* buffer, std::size_t count);
