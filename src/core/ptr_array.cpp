#include "core/ptr_array.h"

#include <climits>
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
    if (capacity > static_cast<UINT>(INT_MAX) - growStep) {
        error = 1;
        return;
    }
    UINT larger = capacity + growStep;
    void** storage = new (std::nothrow) void*[larger];
    if (!storage) {
        error = 1;
        return;
    }
    for (int i = 0; i < count; ++i)
        storage[i] = items[i];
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
