// A glass fill that notes every DrawRange it is asked for, in order, into a shared log, and
// optionally paints as the real fill does.
#pragma once

#include <string>
#include <vector>

#include "core/ptr_array.h"
#include "draw/glass.h"

namespace itemstest {

struct RangeCall {
    std::string palette;
    RECT rect;
    int from;
    int to;
    bool operator==(const RangeCall& other) const
    {
        return palette == other.palette && rect.left == other.rect.left && rect.top == other.rect.top &&
               rect.right == other.rect.right && rect.bottom == other.rect.bottom && from == other.from &&
               to == other.to;
    }
};

inline std::ostream& operator<<(std::ostream& out, const RangeCall& call)
{
    return out << call.palette << " [" << call.from << ", " << call.to << ") on (" << call.rect.left << ", "
               << call.rect.top << ", " << call.rect.right << ", " << call.rect.bottom << ")";
}

class RecordingPalette : public CGlassRoundRect {
public:
    RecordingPalette(std::string name, std::vector<RangeCall>* log, bool paint = false)
        : CGlassRoundRect(0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0), name_(std::move(name)), log_(log), paint_(paint)
    {
    }
    void DrawRange(HDC hdc, const RECT& rect, int from, int to) override
    {
        log_->push_back(RangeCall{name_, rect, from, to});
        if (paint_)
            CGlassRoundRect::DrawRange(hdc, rect, from, to);
    }

private:
    std::string name_;
    std::vector<RangeCall>* log_;
    bool paint_;
};

// Red, yellow, green and gray recording palettes (or the first count of them) in a new array
// that the caller releases with ReleasePalettes, unless a style takes it over.
inline PtrArray* RecordingZones(std::vector<RangeCall>* log, int count = 4)
{
    static const char* const names[] = {"Red", "Yellow", "Green", "Gray"};
    PtrArray* list = NewPtrArray(10);
    for (int i = 0; i < count; ++i)
        list->Push(new RecordingPalette(names[i], log));
    return list;
}

inline void ReleasePalettes(PtrArray* list)
{
    DestroyObjectArray<CColorMap>(list);
    delete list;
}

} // namespace itemstest
