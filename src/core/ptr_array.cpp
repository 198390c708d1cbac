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

SkinEntry* NewSkinEntry(const WCHAR* name, std::size_t nameLength, const WCHAR* path, std::size_t pathLength)
{
    // The entry, then path and name with their terminators; WCHAR needs no more alignment than
    // the entry's end gives.
    const std::size_t units = pathLength + 1 + (nameLength ? nameLength + 1 : 0);
    void* block = ::operator new(sizeof(SkinEntry) + units * sizeof(WCHAR), std::nothrow);
    if (!block)
        return nullptr;
    auto* texts = reinterpret_cast<WCHAR*>(static_cast<char*>(block) + sizeof(SkinEntry));
    std::copy(path, path + pathLength, texts);
    texts[pathLength] = 0;
    WCHAR* nameCopy = nullptr;
    if (nameLength) {
        nameCopy = texts + pathLength + 1;
        std::copy(name, name + nameLength, nameCopy);
        nameCopy[nameLength] = 0;
    }
    return new (block) SkinEntry{nameCopy, texts, true};
}

void DeleteSkinEntry(SkinEntry* entry)
{
    if (!entry)
        return;
    if (entry->textsInline) {
        entry->~SkinEntry();
        ::operator delete(entry);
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
