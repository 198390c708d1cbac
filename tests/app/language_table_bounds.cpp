// The language table's bounds, judged by an allocator that guards the end of every array: a
// store one slot past the table lands in the guard, which the array's release then finds
// damaged. A normal build cannot see such a store otherwise, since the allocator's rounding
// usually leaves room for it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/module_folder.h"
#include "app/res_factory.h"
#include "platform/kernel/files.h"
#include "support/test_support.h"

namespace {

// Every array block: [its size, padded to 16][the caller's bytes][16 guard bytes]. The guard
// holds zeros, as the allocator's spare bytes mostly do: a slot read there is empty, so code
// that releases a slot's old text before storing into it fails the check rather than crashing.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0;

std::atomic<int> damagedArrays{0};

void* GuardedAlloc(std::size_t size) noexcept
{
    if (size > SIZE_MAX - kHeader - kGuard)
        return nullptr;
    auto* base = static_cast<unsigned char*>(std::malloc(kHeader + size + kGuard));
    if (!base)
        return nullptr;
    std::memcpy(base, &size, sizeof size);
    std::memset(base + kHeader + size, kGuardByte, kGuard);
    return base + kHeader;
}

void GuardedFree(void* block) noexcept
{
    if (!block)
        return;
    auto* base = static_cast<unsigned char*>(block) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, base, sizeof size);
    for (std::size_t i = 0; i < kGuard; ++i)
        if (base[kHeader + size + i] != kGuardByte) {
            ++damagedArrays;
            break;
        }
    std::free(base);
}

} // namespace

void* operator new[](std::size_t size)
{
    if (void* block = GuardedAlloc(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return GuardedAlloc(size); }
void operator delete[](void* block) noexcept { GuardedFree(block); }
void operator delete[](void* block, std::size_t) noexcept { GuardedFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { GuardedFree(block); }

namespace {

TEST(GuardedArrays, AStoreBeyondTheEndIsFound)
{
    const int before = damagedArrays;
    auto* slots = new int[4]();
    delete[] slots;
    EXPECT_EQ(damagedArrays, before);
    slots = new int[4]();
    // Past the end, into the guard: done through a pointer the compiler cannot see through.
    int* volatile end = slots + 4;
    *end = 1;
    delete[] slots;
    EXPECT_EQ(damagedArrays, before + 1);
}

// Keys at the table's size and beyond are ignored: no slot past the end is written.
TEST(LanguageTableBounds, KeysFromTheTableSizeOnLeaveItsNeighboursAlone)
{
    testsupport::ScratchDir dir;
    kernel::SetModuleFileNameOverride(dir.DevicePath() + u"garbwise");
    SetModuleFolder(kernel::ProgramInstance());
    struct Case {
        int highestIndex;
        const char16_t* entries;
    };
    const Case cases[] = {
        {31, u"31=last\r\n32=out\r\n33=out\r\n"}, // the start-up table of 32 slots
        {0, u"0=only\r\n1=out\r\n"},
        {4, u"4=last\r\n5=out\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highestIndex);
        testsupport::WriteUtf16(dir / "english.lang.txt",
                                std::u16string(u"[common]\r\n") + c.entries + u"[config]\r\n" + c.entries);
        const int before = damagedArrays;
        CResFactory* factory = CResFactory::GetInstance();
        factory->LoadStrings(u"english.lang.txt", c.highestIndex, true);
        EXPECT_NE(factory->GetString(c.highestIndex), nullptr);
        EXPECT_NE(std::u16string(factory->GetString(c.highestIndex)), u"");
        EXPECT_EQ(factory->GetString(c.highestIndex + 1), nullptr);
        delete factory; // releases the table, which checks its guard
        EXPECT_EQ(damagedArrays, before) << "a slot past the table was written";
    }
    kernel::ClearModuleFileNameOverride();
}

} // namespace
