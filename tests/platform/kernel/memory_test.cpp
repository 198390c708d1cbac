#include "platform/kernel/memory.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/device.h"
#include "platform/kernel/host_figures.h"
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
        kernel::ForgetHostFigures();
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

// A total and a free figure, as the device reports them or as the host does (fitted the same way).
struct Figures {
    std::uint64_t total = 0;
    std::uint64_t free = 0;
};

// Free figures move while the suite runs beside builds, so ours is compared with the host's read
// just before and just after it: ours agrees when it lies between the two, within the rounding
// of the fit. A figure that fell and rose again between the two host readings can leave ours
// outside, so the three readings are taken afresh a number of times before they count as apart.
template <class Host, class Ours>
void ExpectAgreement(const char* what, Host host, Ours ours)
{
    std::string seen;
    for (int attempt = 0; attempt < 50; ++attempt) {
        Figures before, after;
        ASSERT_TRUE(host(&before)) << what;
        kernel::ForgetHostFigures(); // read now, not the figure shared for the last second
        const Figures mine = ours();
        ASSERT_TRUE(host(&after)) << what;
        const std::uint64_t slack = 1 + before.total / 4096;
        const std::uint64_t low = std::min(before.free, after.free);
        const std::uint64_t high = std::max(before.free, after.free);
        if (mine.total == before.total && mine.free + slack >= low && mine.free <= high + slack)
            return;
        seen = "ours " + std::to_string(mine.total) + " / " + std::to_string(mine.free) + ", the host's " +
               std::to_string(before.total) + " / " + std::to_string(before.free) + " then " +
               std::to_string(after.total) + " / " + std::to_string(after.free);
    }
    ADD_FAILURE() << what << ": total / free never agreed; last " << seen;
}

TEST(HostFigures, AgreeWithTheHost)
{
    kernel::Device().Reset();
    kernel::ClearMemInfoPath();

    ExpectAgreement(
        "memory",
        [](Figures* host) {
            const kernel::Figures32 fitted = kernel::FitFigures(MemInfoField("MemTotal"), MemInfoField("MemAvailable"));
            *host = {fitted.total, fitted.free};
            return host->total != 0;
        },
        [] {
            MEMORYSTATUS memory{};
            memory.dwLength = sizeof memory;
            GlobalMemoryStatus(&memory);
            return Figures{memory.dwTotalPhys, memory.dwAvailPhys};
        });

    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home);
    ExpectAgreement(
        "object store",
        [home](Figures* host) {
            std::uint64_t total = 0, available = 0;
            if (!DiskFree(home, &total, &available))
                return false;
            const kernel::Figures32 fitted = kernel::FitFigures(total, available);
            *host = {fitted.total, fitted.free};
            return true;
        },
        [] {
            STORE_INFORMATION store{};
            EXPECT_TRUE(GetStoreInformation(&store));
            return Figures{store.dwStoreSize, store.dwFreeSize};
        });

    ScratchDir dir;
    ExpectAgreement(
        "disk free space", [&dir](Figures* host) { return DiskFree(dir.path(), &host->total, &host->free); },
        [&dir] {
            ULARGE_INTEGER free{}, size{};
            EXPECT_TRUE(GetDiskFreeSpaceExW(dir.DevicePath().c_str(), &free, &size, nullptr));
            return Figures{size.QuadPart, free.QuadPart};
        });
}

} // namespace
