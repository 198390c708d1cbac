#include "core/ptr_array.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include <sanitizer/asan_interface.h>

#include "core/ini.h"
#include "core/text.h"

PtrArray::~PtrArray() { ReleaseStorage(); }

void PtrArray::Init(UINT initialCapacity)
{
    ReleaseStorage();
    growStep = 5;
    count = 0;
    error = 0;
    // count is signed 32-bit, so more slots than it can number are never asked for.
    items = initialCapacity <= static_cast<UINT>(INT_MAX) ? new (std::nothrow) void*[initialCapacity] : nullptr;
    if (items) {
        capacity = initialCapacity;
    } else {
        capacity = 0;
        error = 1;
    }
}

void PtrArray::Grow()
{
    // At least the grow step, and half the capacity once that is more: storage grows in
    // proportion, so filling an array of n elements copies O(n) pointers in all, not O(n^2).
    const UINT step = std::max(growStep, capacity / 2);
    if (capacity > static_cast<UINT>(INT_MAX) - step) {
        error = 1;
        return;
    }
    UINT larger = capacity + step;
    void** storage = new (std::nothrow) void*[larger];
    if (!storage) {
        error = 1;
        return;
    }
    if (count > 0)
        std::memcpy(storage, items, static_cast<std::size_t>(count) * sizeof(void*));
    delete[] items;
    items = storage;
    capacity = larger;
}

int PtrArray::Push(void* object)
{
    if (static_cast<UINT>(count) == capacity) {
        DWORD before = error;
        error = 0;
        Grow();
        bool failed = error != 0;
        error = before | error;
        if (failed)
            return 1;
    }
    items[count++] = object;
    return 0;
}

void PtrArray::ReleaseStorage()
{
    delete[] items;
    items = nullptr;
    capacity = 0;
    count = 0;
}

PtrArray* NewPtrArray(UINT capacity)
{
    auto* array = new (std::nothrow) PtrArray;
    if (array)
        array->Init(capacity);
    return array;
}

void DestroyNodeArray(PtrArray* array)
{
    if (!array)
        return;
    for (int i = 0; i < array->count; ++i)
        delete static_cast<IniNode*>(array->items[i]);
    array->ReleaseStorage();
}

struct SkinEntryBlock {
    std::size_t references; // entries made in it and not yet released, and one while a pool fills it
    std::size_t size;       // bytes of the block, this header included
    std::size_t used;       // bytes handed out, this header included
};

namespace {

constexpr std::size_t kLargestEntryBlock = 64 * 1024;
// Longer than any path the device can name; keeps the size arithmetic far from overflow.
constexpr std::size_t kLongestEntryText = 1 << 16;

constexpr std::size_t RoundToEntry(std::size_t bytes)
{
    return (bytes + alignof(SkinEntry) - 1) / alignof(SkinEntry) * alignof(SkinEntry);
}

void ReleaseBlock(SkinEntryBlock* block)
{
    if (--block->references == 0) {
        block->~SkinEntryBlock();
        ::operator delete(block);
    }
}

} // namespace

SkinEntryPool::~SkinEntryPool()
{
    if (block_)
        ReleaseBlock(block_);
}

SkinEntry* SkinEntryPool::Make(const WCHAR* name, std::size_t nameLength, const WCHAR* path, std::size_t pathLength)
{
    if (nameLength > kLongestEntryText || pathLength > kLongestEntryText)
        return nullptr;
    // The entry, then path and name with their terminators; WCHAR needs no more alignment than
    // the entry's end gives, and the next entry starts aligned.
    const std::size_t units = pathLength + 1 + (nameLength ? nameLength + 1 : 0);
    const std::size_t bytes = RoundToEntry(sizeof(SkinEntry) + units * sizeof(WCHAR));
    constexpr std::size_t header = RoundToEntry(sizeof(SkinEntryBlock));
    if (!block_ || block_->size - block_->used < bytes) {
        const std::size_t size = std::max(nextSize_, header + bytes);
        void* memory = ::operator new(size, std::nothrow);
        if (!memory)
            return nullptr;
        if (block_)
            ReleaseBlock(block_);
        block_ = new (memory) SkinEntryBlock{1, size, header};
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(memory) + header, size - header);
        nextSize_ = std::min(nextSize_ * 2, kLargestEntryBlock);
    }
    char* at = reinterpret_cast<char*>(block_) + block_->used;
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
    block_->used += bytes;
    ++block_->references;
    auto* texts = reinterpret_cast<WCHAR*>(at + sizeof(SkinEntry));
    std::copy(path, path + pathLength, texts);
    texts[pathLength] = 0;
    WCHAR* nameCopy = nullptr;
    if (nameLength) {
        nameCopy = texts + pathLength + 1;
        std::copy(name, name + nameLength, nameCopy);
        nameCopy[nameLength] = 0;
    }
    return new (at) SkinEntry{nameCopy, texts, block_};
}

void DeleteSkinEntry(SkinEntry* entry)
{
    if (!entry)
        return;
    if (SkinEntryBlock* block = entry->block) {
        // The sanitizer build then catches a use of the released entry while its block lives on.
        entry->~SkinEntry();
        ASAN_POISON_MEMORY_REGION(entry, sizeof(SkinEntry));
        ReleaseBlock(block);
        return;
    }
    FreeText(entry->name);
    FreeText(entry->path);
    delete entry;
}

void DestroyEntryArray(PtrArray* array)
{
    if (!array)
        return;
    for (int i = 0; i < array->count; ++i)
        DeleteSkinEntry(static_cast<SkinEntry*>(array->items[i]));
    array->ReleaseStorage();
}
