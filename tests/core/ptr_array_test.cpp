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
    // The catalogue's own entries hold their texts in their block, beside entries made with new.
    const std::u16string redPath = u"\\skins\\red.skin.ini";
    SkinEntry* red = NewSkinEntry(u"red.skin.ini", 3, redPath.c_str(), redPath.size());
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(std::u16string(red->name), u"red");
    EXPECT_EQ(std::u16string(red->path), redPath);
    entries->Push(red);
    SkinEntry* unnamed = NewSkinEntry(u".skin.ini", 0, redPath.c_str(), 7);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->name, nullptr);                      // an empty name is none, as DupText gives
    EXPECT_EQ(std::u16string(unnamed->path), u"\\skins\\"); // the units asked for, terminated
    entries->Push(unnamed);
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
