#include "platform/gdi/rect.h"

#include <algorithm>
#include <cstdint>

namespace {

// Edges wrap at 32 bits as on the device, without overflowing int arithmetic.
LONG Add(LONG a, std::int64_t b) { return static_cast<LONG>(static_cast<std::int64_t>(a) + b); }

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT destination, const RECT* source)
{
    if (!destination || !source)
        return FALSE;
    *destination = *source;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) { return !rect || Empty(*rect); }

BOOL EqualRect(const RECT* a, const RECT* b)
{
    if (!a || !b)
        return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = RECT{Add(rect->left, dx), Add(rect->top, dy), Add(rect->right, dx), Add(rect->bottom, dy)};
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = RECT{Add(rect->left, -static_cast<std::int64_t>(dx)), Add(rect->top, -static_cast<std::int64_t>(dy)),
                 Add(rect->right, dx), Add(rect->bottom, dy)};
    return TRUE;
}

BOOL UnionRect(LPRECT destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    const RECT first = *a; // the destination may be one of the sources
    const RECT second = *b;
    if (Empty(first) && Empty(second)) {
        SetRectEmpty(destination);
        return FALSE;
    }
    if (Empty(first)) {
        *destination = second;
    } else if (Empty(second)) {
        *destination = first;
    } else {
        *destination = RECT{std::min(first.left, second.left), std::min(first.top, second.top),
                            std::max(first.right, second.right), std::max(first.bottom, second.bottom)};
    }
    return TRUE;
}

BOOL IntersectRect(LPRECT destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    if (Empty(r) || Empty(*a) || Empty(*b)) {
        SetRectEmpty(destination);
        return FALSE;
    }
    *destination = r;
    return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT point)
{
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}
