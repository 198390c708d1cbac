/*
 * Answers the device's questions about memory, the store and disk space from the simulated device
 * where it gives figures, and otherwise from the host. Host figures come from the meminfo file and
 * statvfs, each through a shared cache keyed by path, so repeated calls within a second reuse one
 * reading. Byte counts stay 64-bit until FitFigures squeezes them into the 32-bit fields of the
 * memory and store calls; GetDiskFreeSpaceExW hands them out unscaled. Failures of statvfs travel
 * up through errno, which the public calls turn into the last error.
 */
#include "platform/kernel/memory.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/kernel/host_figures.h"

namespace {

// 32 MiB, reported as both the total and the available virtual memory, whatever the host has.
constexpr DWORD kProcessSlot = 32u * 1024u * 1024u;

std::mutex memInfoLock;
std::string memInfoPath = "/proc/meminfo";

// Returns a copy made under the lock, so the caller can use the path while SetMemInfoPath replaces
// it.
std::string MemInfoPath()
{
    std::lock_guard<std::mutex> guard(memInfoLock);
    return memInfoPath;
}

struct MemInfo {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    std::uint64_t swapTotal = 0;
    std::uint64_t swapFree = 0;
};

// Lines "Name:   12345 kB"; figures in bytes. Asked for at every paint, so parsed by hand.
MemInfo ReadMemInfo(const std::string& path)
{
    // Unset differs from 0 here: a MemAvailable of 0 is kept, and only an absent one falls back to
    // the sum below.
    std::optional<std::uint64_t> total, available, memFree, buffers, cached, swapTotal, swapFree;
    struct Field {
        std::string_view name;
        std::optional<std::uint64_t>* value;
    } const fields[] = {{"MemTotal", &total},   {"MemAvailable", &available}, {"MemFree", &memFree},
                        {"Buffers", &buffers},  {"Cached", &cached},          {"SwapTotal", &swapTotal},
                        {"SwapFree", &swapFree}};
    // The read's error is not examined: fields that were not found end up as 0.
    const std::string text = kernel::ReadRegularFile(path, 1 << 20, true).bytes;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a newline has end at npos; emptying rest then ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = line.substr(0, colon);
        for (const Field& field : fields) {
            if (name != field.name)
                continue;
            std::size_t i = colon + 1;
            while (i < line.size() && line[i] == ' ')
                ++i;
            std::uint64_t value = 0;
            bool digits = false;
            for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
                value = value * 10 + static_cast<std::uint64_t>(line[i] - '0');
                digits = true;
            }
            // "MemTotal:   2048 kB" gives 2048 * 1024 = 2097152; a line without digits leaves its
            // field unset.
            if (digits)
                *field.value = line.substr(i).find("kB") != std::string_view::npos ? value * 1024 : value;
        }
    }
    MemInfo info;
    info.total = total.value_or(0);
    // Kernels before 3.14 have no MemAvailable: free memory plus what caches would give back.
    info.available = available.value_or(memFree.value_or(0) + buffers.value_or(0) + cached.value_or(0));
    info.swapTotal = swapTotal.value_or(0);
    info.swapFree = swapFree.value_or(0);
    return info;
}

kernel::SharedHostFigure<MemInfo> hostMemory;

MemInfo HostMemInfo()
{
    const std::string path = MemInfoPath();
    // The path is the cache key, so a changed path is never answered with figures read from the
    // former one.
    return hostMemory.Get(path, [&] { return ReadMemInfo(path); });
}

struct Space {
    std::uint64_t total;
    std::uint64_t available; // to an unprivileged caller
    std::uint64_t free;      // including the blocks kept for the superuser
};

// A file system's figures, or the errno of the failure (0 when read).
struct SpaceAnswer {
    Space space{};
    int error = 0;
};

kernel::SharedHostFigure<SpaceAnswer> hostSpace;

bool HostSpace(const std::string& path, Space* space)
{
    // Failures are cached like successes, so the errno is stored in the answer: a call served from
    // the cache makes no system call that would set it.
    const SpaceAnswer answer = hostSpace.Get(path, [&] {
        SpaceAnswer read;
        struct statvfs figures {};
        if (statvfs(path.c_str(), &figures) != 0) {
            read.error = errno;
            return read;
        }
        // Block counts are in units of f_frsize; f_bsize stands in when that is 0. With a unit of
        // 4096, 1000 blocks make 4096000 bytes.
        std::uint64_t unit = figures.f_frsize ? figures.f_frsize : figures.f_bsize;
        read.space.total = static_cast<std::uint64_t>(figures.f_blocks) * unit;
        read.space.available = static_cast<std::uint64_t>(figures.f_bavail) * unit;
        read.space.free = static_cast<std::uint64_t>(figures.f_bfree) * unit;
        return read;
    });
    if (answer.error) {
        errno = answer.error;
        return false;
    }
    *space = answer.space;
    return true;
}

// The store: the simulated one, or the file system of the home folder.
bool StoreSpace(Space* space)
{
    // The simulated store has a single free figure, which serves as both available and free.
    if (auto store = kernel::Device().Store()) {
        *space = {store->total, store->free, store->free};
        return true;
    }
    return HostSpace(kernel::HomeFolder(), space);
}

void Put(ULARGE_INTEGER* out, std::uint64_t value)
{
    if (out)
        out->QuadPart = value;
}

} // namespace

namespace kernel {

// Fits a pair of byte counts into 32 bits. A total that fits is kept exactly; a larger one becomes
// 0xFFFFFFFF and free shrinks in proportion, so the share of free space survives. For 8 GiB with 2
// GiB free, the result is 4294967295 and 1073741823, still a quarter.
Figures32 FitFigures(std::uint64_t total, std::uint64_t free)
{
    constexpr std::uint64_t kMax = 0xFFFFFFFFu;
    if (total <= kMax)
        return {static_cast<DWORD>(total), static_cast<DWORD>(free < kMax ? free : kMax)};
    // The product can pass 64 bits once free reaches a little over 4 GiB, hence the 128-bit step.
    // The total is above kMax here, so the division is never by 0.
    unsigned __int128 scaled = static_cast<unsigned __int128>(free) * kMax / total;
    return {static_cast<DWORD>(kMax), static_cast<DWORD>(scaled < kMax ? scaled : kMax)};
}

void SetMemInfoPath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(memInfoLock);
    memInfoPath = path;
}

void ClearMemInfoPath() { SetMemInfoPath("/proc/meminfo"); }

} // namespace kernel

void GlobalMemoryStatus(MEMORYSTATUS* status)
{
    if (!status)
        return;
    MemInfo info;
    // With simulated memory the swap figures stay 0, and so do the page file fields.
    if (auto memory = kernel::Device().Memory()) {
        info.total = memory->total;
        info.available = memory->free;
    } else {
        info = HostMemInfo();
    }
    // The load below subtracts unsigned values, which would wrap around if available exceeded
    // total.
    if (info.available > info.total)
        info.available = info.total;
    kernel::Figures32 physical = kernel::FitFigures(info.total, info.available);
    kernel::Figures32 pageFile = kernel::FitFigures(info.swapTotal, info.swapFree);

    status->dwLength = sizeof(MEMORYSTATUS);
    // Percent in use, rounded down: 1000 total with 250 available gives 75. It uses the unscaled
    // figures, and a total of 0 gives 0 instead of a division by zero.
    status->dwMemoryLoad = info.total ? static_cast<DWORD>((info.total - info.available) * 100 / info.total) : 0;
    status->dwTotalPhys = physical.total;
    status->dwAvailPhys = physical.free;
    status->dwTotalPageFile = pageFile.total;
    status->dwAvailPageFile = pageFile.free;
    status->dwTotalVirtual = kProcessSlot;
    status->dwAvailVirtual = kProcessSlot;
}

BOOL GetStoreInformation(STORE_INFORMATION* info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Space space{};
    if (!StoreSpace(&space)) {
        // errno is read before anything else can change it. Unlike GetDiskFreeSpaceExW, this call
        // also zeroes its results on failure.
        SetLastError(kernel::ErrorFromErrno(errno));
        info->dwStoreSize = 0;
        info->dwFreeSize = 0;
        return FALSE;
    }
    kernel::Figures32 store = kernel::FitFigures(space.total, space.available);
    info->dwStoreSize = store.total;
    info->dwFreeSize = store.free;
    return TRUE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, ULARGE_INTEGER* freeBytesAvailable, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFreeBytes)
{
    Space space{};
    // A null or empty directory asks about the store; otherwise a simulated card is tried before
    // the host path.
    if (!directory || !*directory) {
        if (!StoreSpace(&space)) {
            SetLastError(kernel::ErrorFromErrno(errno));
            return FALSE;
        }
    } else if (auto card = kernel::Device().CardFor(directory)) {
        if (!card->present) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        space = {card->total, card->free, card->free};
    } else if (!HostSpace(kernel::HostPath(directory), &space)) {
        int error = errno;
        SetLastError(error == ENOENT ? ERROR_PATH_NOT_FOUND : kernel::ErrorFromErrno(error));
        return FALSE;
    }
    // Each result pointer may be null, and none is written unless the figures were obtained.
    Put(freeBytesAvailable, space.available);
    Put(totalBytes, space.total);
    Put(totalFreeBytes, space.free);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
