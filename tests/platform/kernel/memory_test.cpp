#include "platform/kernel/memory.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/kernel/device.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

constexpr std::uint64_t kMB = 1024 * 1024;
constexpr std::uint64_t kGB = 1024 * kMB;

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override { kernel::Device().Reset(); }
    void TearDown() override
    {
        kernel::ClearMemInfoPath();
        kernel::Device().Reset();
    }
    void FakeMemInfo(const std::string& text)
    {
        std::ofstream(dir / "meminfo") << text;
        kernel::SetMemInfoPath((dir / "meminfo").string());
    }
    MEMORYSTATUS Read()
    {
        MEMORYSTATUS status{};
        status.dwLength = sizeof status;
        GlobalMemoryStatus(&status);
        return status;
    }
    ScratchDir dir;
};

TEST(FitFigures, ScalesOnlyBeyondThirtyTwoBits)
{
    struct Case {
        std::uint64_t total, free;
        DWORD wantTotal, wantFree;
        // clang-format off
    } cases[] = {
        {64 * kMB, 16 * kMB, 64 * kMB, 16 * kMB},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {16 * kGB, 8 * kGB, 0xFFFFFFFFu, 0x7FFFFFFFu},
        // half stays half
        {16 * kGB, 0, 0xFFFFFFFFu, 0},
        {16 * kGB, 16 * kGB, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {1ull << 62, 1ull << 60, 0xFFFFFFFFu, 0x3FFFFFFFu},
        // no overflow in the scaling
        {0, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        kernel::Figures32 fit = kernel::FitFigures(c.total, c.free);
        EXPECT_EQ(fit.total, c.wantTotal) << c.total << " " << c.free;
        EXPECT_EQ(fit.free, c.wantFree) << c.total << " " << c.free;
    }
}

TEST_F(MemoryTest, PhysicalMemoryFromMemInfo)
{
    FakeMemInfo("MemTotal:          65536 kB\nMemFree:            1024 kB\nMemAvailable:      16384 kB\n"
                "SwapTotal:         32768 kB\nSwapFree:          32768 kB\n");
    MEMORYSTATUS status = Read();
    EXPECT_EQ(status.dwLength, 32u);
    EXPECT_EQ(status.dwTotalPhys, 64 * kMB);
    EXPECT_EQ(status.dwAvailPhys, 16 * kMB);
    EXPECT_EQ(status.dwMemoryLoad, 75u);
    EXPECT_EQ(status.dwTotalPageFile, 32 * kMB);
    EXPECT_EQ(status.dwAvailPageFile, 32 * kMB);
    EXPECT_EQ(status.dwTotalVirtual, 32 * kMB);

    // A host of 16 GB keeps its proportion in the 32-bit fields.
    FakeMemInfo("MemTotal:       16777216 kB\nMemAvailable:    4194304 kB\n");
    status = Read();
    EXPECT_EQ(status.dwTotalPhys, 0xFFFFFFFFu);
    EXPECT_EQ(status.dwAvailPhys, 0x3FFFFFFFu);
    EXPECT_EQ(status.dwMemoryLoad, 75u);

    // Kernels without MemAvailable: free memory and the caches.
    FakeMemInfo("MemTotal: 102400 kB\nMemFree: 10240 kB\nBuffers: 1024 kB\nCached: 9216 kB\n");
    EXPECT_EQ(Read().dwAvailPhys, 20 * kMB);

    // An unreadable file reads as no memory rather than failing.
    kernel::SetMemInfoPath((dir / "missing").string());
    status = Read();
    EXPECT_EQ(status.dwTotalPhys, 0u);
    EXPECT_EQ(status.dwMemoryLoad, 0u);
}

TEST_F(MemoryTest, SimulatedMemoryStoreAndCards)
{
    kernel::SimulatedDevice& device = kernel::Device();
    device.SetMemory(kernel::SimulatedAmount{64 * kMB, 30 * kMB});
    MEMORYSTATUS memory = Read();
    EXPECT_EQ(memory.dwTotalPhys, 64 * kMB);
    EXPECT_EQ(memory.dwAvailPhys, 30 * kMB);

    device.SetStore(kernel::SimulatedAmount{128 * kMB, 100 * kMB});
    STORE_INFORMATION store{};
    EXPECT_TRUE(GetStoreInformation(&store));
    EXPECT_EQ(store.dwStoreSize, 128 * kMB);
    EXPECT_EQ(store.dwFreeSize, 100 * kMB);
    ULARGE_INTEGER free{}, total{}, totalFree{};
    EXPECT_TRUE(GetDiskFreeSpaceExW(nullptr, &free, &total, &totalFree));
    EXPECT_EQ(total.QuadPart, 128 * kMB);

    device.SetCard(u"\\Storage Card\\", kernel::SimulatedCard{true, 2 * kGB, 1500 * kMB});
    struct Case {
        const char16_t* path;
        bool found;
        // clang-format off
    } cases[] = {
        {u"\\Storage Card", true},
        {u"\\storage card\\", true},
        {u"\\STORAGE CARD\\Music\\a", true},
        {u"/Storage Card/Music", true},
        {u"\\Storage Cards", false},
        {u"\\Storage", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        free.QuadPart = total.QuadPart = 0;
        BOOL ok = GetDiskFreeSpaceExW(c.path, &free, &total, nullptr);
        EXPECT_EQ(ok != FALSE, c.found) << testsupport::U8(c.path);
        if (c.found) {
            EXPECT_EQ(free.QuadPart, 1500 * kMB);
            EXPECT_EQ(total.QuadPart, 2 * kGB); // 64-bit outputs: no scaling
        } else {
            EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
        }
    }
    // A nested card answers for its own folder, the outer one for the rest.
    device.SetCard(u"\\Storage Card\\Inner", kernel::SimulatedCard{true, kGB, kMB});
    EXPECT_TRUE(GetDiskFreeSpaceExW(u"\\Storage Card\\Inner\\x", &free, nullptr, nullptr));
    EXPECT_EQ(free.QuadPart, kMB);

    device.SetCard(u"\\storage card", kernel::SimulatedCard{false, 0, 0});
    EXPECT_FALSE(GetDiskFreeSpaceExW(u"\\Storage Card", &free, &total, &totalFree));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(device.Cards().size(), 2u);
}

TEST_F(MemoryTest, DiskFreeSpaceOfAMissingPathFails)
{
    std::u16string missing = dir.DevicePath("no such folder");
    ULARGE_INTEGER free{}, total{}, totalFree{};
    EXPECT_FALSE(GetDiskFreeSpaceExW(missing.c_str(), &free, &total, &totalFree));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Each output may be left out.
    EXPECT_TRUE(GetDiskFreeSpaceExW(dir.DevicePath().c_str(), nullptr, nullptr, nullptr));
}

std::uint64_t MemInfoField(const std::string& name)
{
    std::ifstream file("/proc/meminfo");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t value = 0;
        if (fields >> key >> value && key == name + ":")
            return value * 1024;
    }
    return 0;
}

// Total and free as df reports them, in bytes.
bool DiskFree(const fs::path& path, std::uint64_t* total, std::uint64_t* available)
{
    std::string command = "df -B1 --output=size,avail '" + path.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char header[256], line[256];
    bool ok = fgets(header, sizeof header, pipe) && fgets(line, sizeof line, pipe) &&
              std::sscanf(line, "%lu %lu", total, available) == 2;
    pclose(pipe);
    return ok;
}

// Free figures move while the test runs: within a sixteenth of the total is agreement.
void ExpectNear(std::uint64_t ours, std::uint64_t theirs, std::uint64_t total)
{
    std::uint64_t slack = total / 16;
    EXPECT_LE(ours, theirs + slack);
    EXPECT_GE(ours + slack, theirs);
}

TEST(HostFigures, AgreeWithTheHost)
{
    kernel::Device().Reset();
    kernel::ClearMemInfoPath();

    MEMORYSTATUS memory{};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatus(&memory);
    std::uint64_t total = MemInfoField("MemTotal"), available = MemInfoField("MemAvailable");
    kernel::Figures32 want = kernel::FitFigures(total, available);
    EXPECT_EQ(memory.dwTotalPhys, want.total);
    ExpectNear(memory.dwAvailPhys, want.free, want.total);

    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home);
    std::uint64_t diskTotal = 0, diskAvailable = 0;
    ASSERT_TRUE(DiskFree(home, &diskTotal, &diskAvailable));
    STORE_INFORMATION store{};
    ASSERT_TRUE(GetStoreInformation(&store));
    kernel::Figures32 wantStore = kernel::FitFigures(diskTotal, diskAvailable);
    EXPECT_EQ(store.dwStoreSize, wantStore.total);
    ExpectNear(store.dwFreeSize, wantStore.free, wantStore.total);

    ScratchDir dir;
    ASSERT_TRUE(DiskFree(dir.path(), &diskTotal, &diskAvailable));
    ULARGE_INTEGER free{}, size{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(dir.DevicePath().c_str(), &free, &size, nullptr));
    EXPECT_EQ(size.QuadPart, diskTotal);
    ExpectNear(free.QuadPart, diskAvailable, diskTotal);
}

} // namespace
