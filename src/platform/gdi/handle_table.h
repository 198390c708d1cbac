// Handles of the drawing layer: a slot of a table and the slot's generation, which grows each
// time its object goes. A handle of a deleted object is refused and never names the object made
// next in its place (which may have the same address). The kind of table is part of the
// handle, so that a DC's handle never names a bitmap (BitBlt takes either as its source).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace gdi {

enum class HandleKind : std::uint32_t { Object = 1, Context = 2, Icon = 3 };

template <typename T, HandleKind Kind>
class HandleTable {
public:
    void* Add(T* item)
    {
        std::uint32_t index;
        if (!vacant_.empty()) {
            index = vacant_.front();
            vacant_.pop_front();
        } else {
            index = static_cast<std::uint32_t>(entries_.size());
            entries_.push_back({});
        }
        entries_[index].item = item;
        ++count_;
        const std::uint64_t value = (static_cast<std::uint64_t>(entries_[index].generation) << 32) |
                                    (static_cast<std::uint64_t>(Kind) << kKindShift) | (index + 1);
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
    }
    void Remove(const void* handle)
    {
        std::uint32_t index = 0;
        if (!Decode(handle, &index))
            return;
        entries_[index].item = nullptr;
        ++entries_[index].generation;
        vacant_.push_back(index);
        --count_;
    }
    T* Find(const void* handle) const
    {
        std::uint32_t index = 0;
        return Decode(handle, &index) ? entries_[index].item : nullptr;
    }
    std::size_t Count() const { return count_; }
    template <typename F>
    void ForEach(F f) const
    {
        for (const Entry& entry : entries_)
            if (entry.item)
                f(entry.item);
    }

private:
    static constexpr int kKindShift = 28;
    struct Entry {
        T* item = nullptr;
        std::uint32_t generation = 1;
    };
    bool Decode(const void* handle, std::uint32_t* index) const
    {
        const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
        const auto low = static_cast<std::uint32_t>(value & 0xFFFFFFFFu);
        if ((low >> kKindShift) != static_cast<std::uint32_t>(Kind))
            return false;
        const std::uint32_t slot = low & ((1u << kKindShift) - 1);
        if (slot == 0 || slot > entries_.size())
            return false;
        const Entry& entry = entries_[slot - 1];
        if (!entry.item || entry.generation != static_cast<std::uint32_t>(value >> 32))
            return false;
        *index = slot - 1;
        return true;
    }
    std::vector<Entry> entries_;
    std::deque<std::uint32_t> vacant_;
    std::size_t count_ = 0;
};

} // namespace gdi
