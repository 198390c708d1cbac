// Files, folder search and the module name, as the device's kernel offers them.
// Paths use backslashes; a path starting with a backslash is absolute. The layer turns
// backslashes into slashes for the host, so a host name holding a backslash cannot be reached.
#pragma once

#include <cstddef>
#include <string>

#include "platform/wintypes.h"

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_BAD_PATHNAME = 161;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_BAD_FILE_TYPE = 222;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;
inline constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
inline constexpr DWORD ERROR_FILE_READ_ONLY = 6009;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
};

struct SECURITY_ATTRIBUTES;

DWORD GetLastError();
void SetLastError(DWORD error);

// Opens regular files only: devices, pipes and sockets are refused (ERROR_ACCESS_DENIED).
// Share modes are taken for what the device promises: the host has no mandatory locks.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security, DWORD creation,
                   DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE object);
BOOL DeleteFileW(LPCWSTR path);
// Renames atomically on the same file system; with MOVEFILE_REPLACE_EXISTING the target is replaced.
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
DWORD GetFileAttributesW(LPCWSTR path);
BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* security);
// Copies a regular file. The copy is written beside the target and put in place whole, so a
// target never holds half a copy; with failIfExists an existing target is kept and the call
// fails with ERROR_FILE_EXISTS. The copy gets the host's default permissions (writable by its
// owner), not those of the source.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);

// Folder search: a pattern "folder\*.*" (or "folder\*") lists the folder; other patterns match
// names with * and ?. The host's "." and ".." are never returned; names starting with "." carry
// FILE_ATTRIBUTE_HIDDEN. Only the name and the attributes are filled: sizes and times stay 0,
// since nothing reads them and leaving them out spares a stat of every entry.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* found);
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* found);
BOOL FindClose(HANDLE search);

// The program's own path with backslashes. A null module, or kernel::ProgramInstance(), means
// the running program.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

namespace kernel {

// The device's error code for a host errno value.
DWORD ErrorFromErrno(int error);

// The user's home folder on the host, the one rule for every lookup: $HOME when it is an
// absolute path (an empty or relative one counts as unset), else the password entry's, else "/".
std::string HomeFolder();
// The editor's per-user data folder on the host: $GARBWISE_HOME (a relative value taken from the
// current folder), else $XDG_DATA_HOME/garbwise, else ~/.local/share/garbwise (a relative
// XDG_DATA_HOME is ignored, as XDG asks).
std::string UserDataFolder();
// Makes every missing folder of an absolute host path; true when the whole path is a folder.
bool MakeFolders(const std::string& hostPath);

// Device path to host path: backslashes become slashes.
std::string HostPath(LPCWSTR path);
// Host path to device path: slashes become backslashes.
std::u16string DevicePath(const std::string& hostPath);

// Why a file call failed, in a few words for a message ("the disk is full").
std::string DescribeError(DWORD error);

// Replaces the content of the file at a host path in one step: at every moment the path holds
// either the old or the new complete content. The bytes go to a new temporary file beside the
// final target (a dot name with the process id and a random part, created exclusively), which
// is written, flushed to the disk and renamed over the target; on any failure the temporary
// file is removed and the old file stays. Links are followed to their target, so the link
// stays; the old file's mode, and its owner and group where allowed, are kept. A file with
// several hard links is rewritten in place instead (after its room is reserved), so every name
// keeps the new content. Refused without touching anything: a target that is a folder, a
// device, a FIFO or a socket, a dangling link or a loop of links, and a file without any write
// permission bit (the device's read-only attribute, which binds root too).
// Temporaries of this pattern in the folder whose process no longer runs (a save killed
// between its write and its rename) are removed first, when they are the user's own.
// Answers ERROR_SUCCESS or the device's error code, and sets the last error.
DWORD ReplaceFileContent(const std::string& hostPath, const void* data, std::size_t size);

// Reads a whole regular file of at most limit bytes. The open never blocks (a FIFO has no
// writer to wait for) and its type is checked on the open descriptor, so nothing can be
// swapped in between; folders, devices, FIFOs and sockets are refused. Every reader of files
// from outside (skins, icons, profiles, the registry file) goes through here. With head set, a
// longer file gives its first limit bytes instead of ERROR_FILE_TOO_LARGE.
struct FileContent {
    DWORD error = ERROR_SUCCESS; // ERROR_FILE_TOO_LARGE beyond the limit, ERROR_BAD_FILE_TYPE
    std::string bytes;
    // Identity of what was read, for callers that cache it.
    unsigned long long device = 0, inode = 0, size = 0;
    long long modifiedSeconds = 0, modifiedNanoseconds = 0;
};
FileContent ReadRegularFile(const std::string& hostPath, std::size_t limit, bool head = false);

// The identity of a folder (file system and inode), or false when it cannot be found.
bool FolderIdentity(LPCWSTR path, unsigned long long* device, unsigned long long* inode);
// The identity of the folder that a search from FindFirstFileW lists, taken from the folder it
// opened (so the same folder whatever links the pattern went through); false for a handle that
// names no search, or when the host would not tell.
bool SearchFolderIdentity(HANDLE search, unsigned long long* device, unsigned long long* inode);
// How many results the search holds in all, the first one included; 0 for a handle that names
// no search.
std::size_t SearchResultCount(HANDLE search);

// Writes all bytes to a host descriptor, under the simulated full disk below; answers 0 or errno.
int WriteAll(int fd, const void* data, std::size_t size);

// Test hook: the next writes fail once more than limit bytes have been written in all
// (a full disk), until ClearWriteFailure. The failing WriteFile answers FALSE with
// ERROR_HANDLE_DISK_FULL.
void SimulateWriteFailureAfter(std::size_t limit);
void ClearWriteFailure();

// The instance handle that the start-up code hands to WinMain.
HINSTANCE ProgramInstance();

// Overrides the answer of GetModuleFileNameW (tests run the start-up from a scratch folder).
void SetModuleFileNameOverride(const std::u16string& path);
void ClearModuleFileNameOverride();

} // namespace kernel
