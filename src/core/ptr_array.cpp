#include "core/ptr_array.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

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

void DestroyEntryArray(PtrArray* array)
{
    if (!array)
        return;
    for (int i = 0; i < array->count; ++i) {
        auto* entry = static_cast<SkinEntry*>(array->items[i]);
        if (!entry)
            continue;
        FreeText(entry->name);
        FreeText(entry->path);
        delete entry;
    }
    array->ReleaseStorage();
}
