// Memory, object store and disk figures of the device.
// Real figures come from the host (/proc/meminfo, statvfs); the simulated device
// (platform/kernel/device.h) overrides any of them.
// The host's figures are read at most once a second per file or folder and shared by every
// caller (platform/kernel/host_figures.h).
//
// The device's records hold 32-bit byte counts. A host figure beyond 4 GB is scaled with its
// partner so that the total reads 0xFFFFFFFF and the free part keeps its share of the total:
// the bar of a preview then shows the host's real proportion, and figures below 4 GB pass
// exactly. GetDiskFreeSpaceExW has 64-bit outputs and is never scaled.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/files.h"
#include "platform/wintypes.h"

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};
static_assert(sizeof(MEMORYSTATUS) == 32, "the device's record layout");

struct STORE_INFORMATION {
    DWORD dwStoreSize;
    DWORD dwFreeSize;
};

// Physical memory from MemTotal and MemAvailable, the page file from SwapTotal and SwapFree.
// The virtual figures are those of a device process slot (32 MB, all of it free): the host has
// no such slot.
void GlobalMemoryStatus(MEMORYSTATUS* status);

// The object store is the file system that holds the user's home folder. On failure both
// figures are 0 and the answer is FALSE.
BOOL GetStoreInformation(STORE_INFORMATION* info);

// Free and total bytes of the file system holding a folder; any output may be null. Fails
// (FALSE, GetLastError) for a path that does not exist. A null or empty path means the store.
BOOL GetDiskFreeSpaceExW(LPCWSTR directory, ULARGE_INTEGER* freeBytesAvailable, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFreeBytes);

namespace kernel {

// A 64-bit total and free pair in the device's 32-bit fields, as described above.
struct Figures32 {
    DWORD total;
    DWORD free;
};
Figures32 FitFigures(std::uint64_t total, std::uint64_t free);

// Test hook: read another file than /proc/meminfo.
void SetMemInfoPath(const std::string& path);
void ClearMemInfoPath();

} // namespace kernel
