// The one container of the editor: a growable array of object pointers in insertion order.
// It owns its slot storage, never its elements; holders dispose of the elements with one of the
// Destroy... forms below and then free the array object themselves.
#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/wintypes.h"

struct PtrArray {
    PtrArray() = default;
    // Frees the slot storage only (like ReleaseStorage); the elements are the holder's affair.
    ~PtrArray();
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;

    // Takes storage for capacity slots; on exhaustion the array has no storage, counts as
    // capacity 0 and error is set, so that the first Push tries to grow again.
    void Init(UINT initialCapacity);
    // Appends the pointer. Answers 0 when stored, 1 when the storage had to grow and could not;
    // the pointer is then not stored and the caller still owns the object.
    int Push(void* object);
    // Adds growStep slots, or half the capacity when that is more, keeping the elements in
    // order; sets error when it cannot.
    void Grow();
    // Frees the slot storage; elements are not touched. The array is empty afterwards.
    void ReleaseStorage();

    UINT capacity = 0;
    int count = 0;          // slots in use, 0 <= count <= capacity; read directly by users
    UINT growStep = 5;      // the least growth
    DWORD error = 0;        // 1 once obtaining storage failed; cleared only by Init
    void** items = nullptr; // elements 0 .. count-1; read directly by users
};

// new PtrArray set up with the given capacity (every holder uses 10). Null when even the
// array object cannot be obtained.
PtrArray* NewPtrArray(UINT capacity);

class IniNode;

struct SkinEntryBlock;

// One catalogue entry of an installed skin. Either both texts come from DupText (released with
// FreeText) and the entry is made with new (released with delete), or a SkinEntryPool made the
// entry with its texts in one of its blocks.
struct SkinEntry {
    WCHAR* name;                     // the skin's name as the menu shows it
    WCHAR* path;                     // full path of the .skin.ini file
    SkinEntryBlock* block = nullptr; // made by a SkinEntryPool: the block holding it and its texts
};

// Makes catalogue entries with their texts in shared blocks: a scan of thousands of skins takes
// a few dozen allocations instead of one or three per skin. A block goes when its last entry
// has been released and no pool fills it any longer, so entries outlive their pool. Entries of
// one block are released on one thread at a time, as the editor's single thread does.
class SkinEntryPool {
public:
    SkinEntryPool() = default;
    ~SkinEntryPool();
    SkinEntryPool(const SkinEntryPool&) = delete;
    SkinEntryPool& operator=(const SkinEntryPool&) = delete;

    // An entry holding copies of the given units of name and path, each terminated. An empty
    // name is stored as none, as DupText stores it. Null on exhaustion.
    SkinEntry* Make(const WCHAR* name, std::size_t nameLength, const WCHAR* path, std::size_t pathLength);

private:
    SkinEntryBlock* block_ = nullptr; // the block being filled; the pool holds one reference
    std::size_t nextSize_ = 4096;     // bytes of the next block: small catalogues stay small
};

// Releases the entry and its texts, however it was made; null is ignored.
void DeleteSkinEntry(SkinEntry* entry);

// Each disposal form releases every non-null element 0 .. count-1 and then the slot storage;
// the array object itself stays for its holder to free. A null array is ignored.

// Elements are IniNode objects (made with new): each is deleted with its whole subtree.
void DestroyNodeArray(PtrArray* array);
// Elements are SkinEntry records (made with new or by a SkinEntryPool): their two texts and the
// entry are released.
void DestroyEntryArray(PtrArray* array);
// Elements are polymorphic objects made with new as T or a class derived from it; T must have
// a virtual destructor, so each element is released through it.
template <class T>
void DestroyObjectArray(PtrArray* array)
{
    static_assert(std::has_virtual_destructor_v<T>, "elements are released through a virtual destructor");
    if (!array)
        return;
    for (int i = 0; i < array->count; ++i)
        delete static_cast<T*>(array->items[i]);
    array->ReleaseStorage();
}
