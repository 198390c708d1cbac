#include "core/ptr_array.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/ini.h"
#include "core/text.h"

namespace {

// Growth adds the grow step of 5 or half the capacity, whichever is more, so that an array
// filled with n elements copies O(n) pointers in all.
TEST(PtrArray, GrowsByHalfItsCapacityAtLeastFiveKeepingOrder)
{
    PtrArray array;
    array.Init(10);
    std::vector<int> values(34);
    // capacity after each push, for pushes 1 .. 21
    std::vector<UINT> capacities;
    for (int& value : values) {
        EXPECT_EQ(array.Push(&value), 0);
        capacities.push_back(array.capacity);
    }
    EXPECT_EQ(capacities[9], 10u);  // ten fit without growing
    EXPECT_EQ(capacities[10], 15u); // the 11th grows by the step of 5
    EXPECT_EQ(capacities[14], 15u);
    EXPECT_EQ(capacities[15], 22u); // the 16th by half of 15
    EXPECT_EQ(capacities[21], 22u);
    EXPECT_EQ(capacities[22], 33u); // the 23rd by half of 22
    EXPECT_EQ(array.growStep, 5u);
    ASSERT_EQ(array.count, 34);
    for (int i = 0; i < array.count; ++i)
        EXPECT_EQ(array.items[i], &values[i]) << "index " << i;
    EXPECT_EQ(array.error, 0u);
}

TEST(PtrArray, FailedSetUpStillStoresOnceGrowingWorks)
{
    // More slots than count can number: the storage is refused, as on exhaustion.
    PtrArray array;
    array.Init(static_cast<UINT>(INT_MAX) + 1u);
    EXPECT_EQ(array.error, 1u);
    EXPECT_EQ(array.capacity, 0u);
    EXPECT_EQ(array.items, nullptr);

    // The flag stays set, yet a growth that succeeds stores the pointer.
    int value = 7;
    EXPECT_EQ(array.Push(&value), 0);
    EXPECT_EQ(array.count, 1);
    EXPECT_EQ(array.capacity, 5u);
    EXPECT_EQ(array.items[0], &value);
    EXPECT_EQ(array.error, 1u);

    array.Init(10);
    EXPECT_EQ(array.error, 0u);
    EXPECT_EQ(array.count, 0);
}

struct Counted {
    explicit Counted(int* counter) : counter(counter) {}
    virtual ~Counted() { ++*counter; }
    int* counter;
};
struct DerivedCounted : Counted {
    using Counted::Counted;
    ~DerivedCounted() override { ++*counter; }
};

TEST(PtrArray, DisposalFormsReleaseEveryElementAndSkipNulls)
{
    int destroyed = 0;
    PtrArray* objects = NewPtrArray(10);
    for (int i = 0; i < 12; ++i)
        objects->Push(i == 3 ? nullptr : i % 2 ? new DerivedCounted(&destroyed) : new Counted(&destroyed));
    DestroyObjectArray<Counted>(objects);
    // 11 objects, the 5 derived ones counted twice through the virtual destructor.
    EXPECT_EQ(destroyed, 11 + 5);
    EXPECT_EQ(objects->count, 0);
    EXPECT_EQ(objects->items, nullptr);
    delete objects;

    // Entries and nodes own texts and subtrees; the leak checker of the sanitizer build sees
    // anything left behind.
    PtrArray* entries = NewPtrArray(10);
    entries->Push(new SkinEntry{DupText(u"Blue"), DupText(u"\\skins\\blue.skin.ini")});
    entries->Push(nullptr);
    entries->Push(new SkinEntry{nullptr, DupText(u"\\skins\\x.skin.ini")});
    // The catalogue's entries come from a pool, beside entries made with new; they outlive it.
    {
        SkinEntryPool pool;
        const std::u16string longPath(300, u'p'); // a few entries fill a block
        for (int i = 0; i < 40; ++i)
            entries->Push(pool.Make(u"red.skin.ini", 3, longPath.c_str(), longPath.size()));
        SkinEntry* unnamed = pool.Make(u".skin.ini", 0, u"\\skins\\.skin.ini", 7);
        ASSERT_NE(unnamed, nullptr);
        EXPECT_EQ(unnamed->name, nullptr);                      // an empty name is none, as DupText gives
        EXPECT_EQ(std::u16string(unnamed->path), u"\\skins\\"); // the units asked for, terminated
        entries->Push(unnamed);
    }
    for (int i : {3, 40}) {
        const auto* entry = static_cast<SkinEntry*>(entries->items[i]);
        EXPECT_EQ(std::u16string(entry->name), u"red");
        EXPECT_EQ(std::u16string(entry->path), std::u16string(300, u'p'));
    }
    EXPECT_NE(static_cast<SkinEntry*>(entries->items[3])->block, static_cast<SkinEntry*>(entries->items[42])->block);
    {
        // Released before their pool is gone: the pool's block stays until then.
        SkinEntryPool pool;
        SkinEntry* first = pool.Make(u"a", 1, u"\\a.skin.ini", 11);
        SkinEntry* second = pool.Make(u"b", 1, u"\\b.skin.ini", 11);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        const SkinEntryBlock* filled = first->block;
        DeleteSkinEntry(first);
        DeleteSkinEntry(second);
        SkinEntry* third = pool.Make(u"c", 1, u"\\c.skin.ini", 11);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->block, filled); // still the pool's block, not a new one
        EXPECT_EQ(std::u16string(third->path), u"\\c.skin.ini");
        DeleteSkinEntry(third);
        DeleteSkinEntry(nullptr);
    }
    DestroyEntryArray(entries);
    EXPECT_EQ(entries->count, 0);
    delete entries;

    PtrArray* nodes = NewPtrArray(10);
    auto* section = new IniNode(u"general", true);
    section->AddChild(new IniNode(u"name", u"A"));
    nodes->Push(section);
    nodes->Push(nullptr);
    DestroyNodeArray(nodes);
    EXPECT_EQ(nodes->count, 0);
    delete nodes;

    DestroyNodeArray(nullptr);
    DestroyEntryArray(nullptr);
    DestroyObjectArray<Counted>(nullptr);
}

} // namespace
