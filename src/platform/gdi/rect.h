// The device's rectangle helpers. A rectangle excludes its right and bottom edges; one whose
// width or height is zero or less is empty.
#pragma once

#include "platform/wintypes.h"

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
