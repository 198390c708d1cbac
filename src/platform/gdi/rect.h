// The device's rectangle helpers. A rectangle excludes its right and bottom edges; one whose
// width or height is zero or less is empty.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

// Sums and differences of coordinates read from files (each anywhere in the 32-bit range) are
// taken in 64 bits and saturate at the 32-bit limits, so a hostile file gives a far edge, never
// a wrapped one.
constexpr LONG SaturatedLong(std::int64_t value)
{
    return value > 0x7FFFFFFF ? 0x7FFFFFFF : value < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : static_cast<LONG>(value);
}
constexpr LONG SaturatedAdd(LONG a, LONG b) { return SaturatedLong(std::int64_t{a} + b); }
constexpr LONG SaturatedSub(LONG a, LONG b) { return SaturatedLong(std::int64_t{a} - b); }

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT destination, const RECT* source);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
// An empty rectangle adds nothing; both empty gives the empty rectangle (and FALSE).
BOOL UnionRect(LPRECT destination, const RECT* a, const RECT* b);
// No overlap gives the empty rectangle (and FALSE).
BOOL IntersectRect(LPRECT destination, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
