// The one way our files reach the disk, and the one way files from outside are read.
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <ctime>
#include <cstdio>
#include <string>

#include "platform/crt/wide.h"
#include "platform/kernel/files.h"

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path leads to through any links, or false with an error: a dangling link or a
// loop of links leads nowhere. A missing path (not a link) is the new file itself.
bool FinalTarget(const std::string& path, std::string* target, struct stat* info, bool* exists, DWORD* error)
{
    std::string here = path;
    for (int hop = 0; hop < 40; ++hop) {
        if (lstat(here.c_str(), info) != 0) {
            if (errno == ENOENT && hop > 0) {
                *error = ERROR_CANT_RESOLVE_FILENAME;
                return false;
            }
            if (errno != ENOENT) {
                *error = kernel::ErrorFromErrno(errno);
                return false;
            }
            *exists = false;
            *target = here;
            return true;
        }
        if (!S_ISLNK(info->st_mode)) {
            *exists = true;
            *target = here;
            return true;
        }
        char buffer[PATH_MAX];
        const ssize_t length = readlink(here.c_str(), buffer, sizeof buffer);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
            *error = ERROR_CANT_RESOLVE_FILENAME;
            return false;
        }
        std::string next(buffer, static_cast<std::size_t>(length));
        here = next[0] == '/' ? next : FolderOf(here) + "/" + next;
    }
    *error = ERROR_CANT_RESOLVE_FILENAME;
    return false;
}

// Refuses what a save must not replace.
DWORD CheckReplaceable(const std::string& target, const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return ERROR_DIRECTORY;
    if (!S_ISREG(info.st_mode))
        return ERROR_BAD_FILE_TYPE;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return ERROR_FILE_READ_ONLY;
    // A file the user may not write is not replaced behind its owner's back, even though the
    // folder would allow the rename.
    if (access(target.c_str(), W_OK) != 0)
        return errno == EROFS ? ERROR_FILE_READ_ONLY : ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

std::string RandomPart()
{
    unsigned long long value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        value =
            static_cast<unsigned long long>(now.tv_nsec) * 2654435761ull ^ static_cast<unsigned long long>(now.tv_sec);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", value);
    return text;
}

// The temporaries of ReplaceFileContent: ".garbwise-<pid>-<16 hex digits>.tmp".
constexpr char kTemporaryPrefix[] = ".garbwise-";
constexpr char kTemporarySuffix[] = ".tmp";

// The process id of a temporary's name, or 0 when the name is not one.
pid_t TemporaryOwner(const char* name)
{
    const std::string text = name;
    const std::size_t prefix = sizeof kTemporaryPrefix - 1;
    const std::size_t suffix = sizeof kTemporarySuffix - 1;
    if (text.size() < prefix + 1 + 1 + 16 + suffix || text.compare(0, prefix, kTemporaryPrefix) != 0 ||
        text.compare(text.size() - suffix, suffix, kTemporarySuffix) != 0)
        return 0;
    const std::size_t dash = text.size() - suffix - 16 - 1;
    if (text[dash] != '-' || dash <= prefix || dash - prefix > 10)
        return 0;
    long long pid = 0;
    for (std::size_t i = prefix; i < dash; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        pid = pid * 10 + (text[i] - '0');
    }
    for (std::size_t i = dash + 1; i < dash + 17; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return 0;
    }
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// A save killed between its write and its rename leaves its temporary behind. Removed here: the
// user's own regular files of the pattern whose process is gone (a process of another user, or
// of another pid namespace sharing the folder, answers EPERM and is left alone).
void RemoveStaleTemporaries(const std::string& folder)
{
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    const int folderFd = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        const pid_t owner = TemporaryOwner(entry->d_name);
        if (owner == 0 || owner == getpid())
            continue;
        struct stat info {};
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != geteuid())
            continue;
        if (kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        unlinkat(folderFd, entry->d_name, 0);
    }
    closedir(listing);
}

DWORD Fail(DWORD error)
{
    SetLastError(error);
    return error;
}

// Reads bytes from the start of the file, or writes them there, whole.
bool WholeAtStart(int fd, std::string& bytes, bool write)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write ? pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done))
                                : pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A file with several names keeps them all: it is written in place, after the room for the new
// content is reserved, so a full disk fails before the first byte changes; a write that fails
// anyway puts the old content back. (A kill in the middle cannot be undone: only a file with a
// single name is replaced atomically.)
DWORD RewriteInPlace(const std::string& target, const struct stat& info, const void* data, std::size_t size)
{
    const int fd = open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return kernel::ErrorFromErrno(errno);
    struct stat opened {};
    int error = 0;
    if (fstat(fd, &opened) != 0 || opened.st_ino != info.st_ino || opened.st_dev != info.st_dev ||
        !S_ISREG(opened.st_mode)) {
        close(fd);
        return ERROR_BAD_FILE_TYPE;
    }
    std::string old(static_cast<std::size_t>(opened.st_size), '\0');
    if (!WholeAtStart(fd, old, false)) {
        close(fd);
        return ERROR_WRITE_FAULT;
    }
    if (size > static_cast<std::size_t>(opened.st_size)) {
        error = posix_fallocate(fd, 0, static_cast<off_t>(size));
        if (error != 0) {
            if (ftruncate(fd, opened.st_size) != 0) {
                // The old size could not be restored either; the error below says why.
            }
            close(fd);
            return kernel::ErrorFromErrno(error);
        }
    }
    error = kernel::WriteAll(fd, data, size);
    if (error == 0 && ftruncate(fd, static_cast<off_t>(size)) != 0)
        error = errno;
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (error != 0) {
        // Best effort: the old bytes fit where they were (a simulated full disk is the disk's
        // state, not the old content's, so they go past it).
        if (WholeAtStart(fd, old, true) && ftruncate(fd, opened.st_size) == 0)
            fsync(fd);
    }
    if (close(fd) != 0 && error == 0)
        error = errno;
    return kernel::ErrorFromErrno(error);
}

} // namespace

namespace kernel {

std::string DescribeError(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return "no error";
    case ERROR_FILE_NOT_FOUND:
        return "no such file";
    case ERROR_PATH_NOT_FOUND:
        return "the folder does not exist";
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_FILE_READ_ONLY:
        return "the file is read-only";
    case ERROR_WRITE_PROTECT:
        return "the disk is read-only";
    case ERROR_HANDLE_DISK_FULL:
        return "the disk is full";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "out of memory";
    case ERROR_FILE_EXISTS:
        return "no temporary file name is free in the folder";
    case ERROR_FILENAME_EXCED_RANGE:
        return "the name is too long";
    case ERROR_BAD_FILE_TYPE:
        return "not a regular file (a device, a FIFO or a socket)";
    case ERROR_DIRECTORY:
        return "it is a folder";
    case ERROR_CANT_RESOLVE_FILENAME:
        return "the link leads to no file (a dangling link or a loop of links)";
    case ERROR_FILE_TOO_LARGE:
        return "the file is too large";
    case ERROR_INVALID_PARAMETER:
        return "invalid parameter";
    default:
        return "a read or write failed";
    }
}

DWORD ReplaceFileContent(const std::string& hostPath, const void* data, std::size_t size)
{
    if (hostPath.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string target;
    struct stat info {};
    bool exists = false;
    DWORD error = ERROR_SUCCESS;
    if (!FinalTarget(hostPath, &target, &info, &exists, &error))
        return Fail(error);
    if (exists) {
        error = CheckReplaceable(target, info);
        if (error != ERROR_SUCCESS)
            return Fail(error);
        if (info.st_nlink > 1)
            return Fail(RewriteInPlace(target, info, data, size));
    }

    const std::string folder = FolderOf(target);
    RemoveStaleTemporaries(folder);
    const std::string prefix = folder + "/" + kTemporaryPrefix + std::to_string(getpid()) + "-";
    std::string temporary;
    int fd = -1;
    // New files get the usual mode less the umask; a replaced file gets its old mode below.
    const mode_t createMode = exists ? S_IRUSR | S_IWUSR : 0666;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = prefix + RandomPart() + kTemporarySuffix;
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        // A new name that cannot be made for want of its folder: the folder is missing.
        if (fd < 0 && errno != EEXIST)
            return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    }
    if (fd < 0)
        return Fail(ERROR_FILE_EXISTS);

    int failure = WriteAll(fd, data, size);
    if (failure == 0 && exists) {
        // Owner and group where allowed (root, or a group of ours); the mode in any case, after
        // the owner, since a change of owner clears the set-id bits.
        if (fchown(fd, info.st_uid, info.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
            // Not allowed: the file becomes ours, as any new file would.
        }
        if (fchmod(fd, info.st_mode & 07777) != 0)
            failure = errno;
    }
    if (failure == 0 && fsync(fd) != 0)
        failure = errno;
    // close() reports delayed write errors (NFS, quotas).
    if (close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && rename(temporary.c_str(), target.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        unlink(temporary.c_str());
        return Fail(ErrorFromErrno(failure));
    }
    // The rename lives in the folder: flush the folder so that it survives a power cut.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    SetLastError(ERROR_SUCCESS);
    return ERROR_SUCCESS;
}

FileContent ReadRegularFile(const std::string& hostPath, std::size_t limit, bool head)
{
    FileContent content;
    const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        content.error = ErrorFromErrno(errno);
        if (errno == ENXIO) // a FIFO or socket without a peer
            content.error = ERROR_BAD_FILE_TYPE;
        return content;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0)
        content.error = ErrorFromErrno(errno);
    else if (S_ISDIR(info.st_mode))
        content.error = ERROR_DIRECTORY;
    else if (!S_ISREG(info.st_mode))
        content.error = ERROR_BAD_FILE_TYPE;
    else if (!head && static_cast<unsigned long long>(info.st_size) > limit)
        content.error = ERROR_FILE_TOO_LARGE;
    if (content.error != ERROR_SUCCESS) {
        close(fd);
        return content;
    }
    content.device = info.st_dev;
    content.inode = info.st_ino;
    content.size = static_cast<unsigned long long>(info.st_size);
    content.modifiedSeconds = info.st_mtim.tv_sec;
    content.modifiedNanoseconds = info.st_mtim.tv_nsec;
    // Reads to the end, within the limit: files under /proc and /sys tell no size, and a file
    // that grows while it is read must not run past the limit either.
    content.bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), limit));
    std::size_t done = 0;
    for (;;) {
        if (done == content.bytes.size()) {
            if (done >= limit + 1)
                break;
            content.bytes.resize(std::min<std::size_t>(limit + 1, done + 65536));
        }
        const ssize_t got = read(fd, content.bytes.data() + done, content.bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN) // nothing to wait for: a regular file never blocks
            break;
        if (got < 0) {
            content.error = ErrorFromErrno(errno);
            break;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    close(fd);
    content.bytes.resize(done);
    if (head && done > limit)
        content.bytes.resize(limit);
    else if (content.error == ERROR_SUCCESS && done > limit) {
        content.error = ERROR_FILE_TOO_LARGE;
        content.bytes.clear();
    }
    if (content.error != ERROR_SUCCESS)
        content.bytes.clear();
    return content;
}

bool FolderIdentity(LPCWSTR path, unsigned long long* device, unsigned long long* inode)
{
    struct stat info {};
    if (!path || stat(HostPath(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    *device = info.st_dev;
    *inode = info.st_ino;
    return true;
}

} // namespace kernel
