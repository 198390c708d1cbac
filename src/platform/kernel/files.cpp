/*
 * Carries out Win32 file calls on POSIX descriptors. HostPath turns a path into UTF-8 with forward
 * slashes, the POSIX call runs, and a failing errno is mapped to a Win32 code kept per thread for
 * GetLastError. CreateFileW hands out a tagged heap object that owns the descriptor; the handle
 * calls check the tag first, and CloseHandle ends the object's life. A simulated disk limit,
 * shared by the whole process, governs kernel::WriteAll and WriteFile, but not CopyFileW, which
 * has its own write loop and builds a temporary file before the target name appears.
 */
#include "platform/kernel/files.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/crt/wide.h"

namespace {

// One per thread, so a failure on one thread does not overwrite the code another is about to read.
// ReadFile and WriteFile leave it alone on success: look at the return value first.
thread_local DWORD lastError = ERROR_SUCCESS;

// Behind a file HANDLE. The tag tells a file handle from any other pointer passed in.
struct FileHandle {
    static constexpr std::uint32_t kTag = 0x46494C45; // "FILE"
    std::uint32_t tag = kTag;
    // Owned by this object from CreateFileW until CloseHandle closes it.
    int fd = -1;
};

// Answers null for a null, invalid or foreign handle, which callers turn into
// ERROR_INVALID_HANDLE. The tag is read through the pointer, so a foreign pointer must still point
// to readable memory.
FileHandle* AsFile(HANDLE handle)
{
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    auto* file = static_cast<FileHandle*>(handle);
    return file->tag == FileHandle::kTag ? file : nullptr;
}

// Simulated full disk for tests.
std::atomic<bool> failWrites{false};
// Counts bytes over every file together, not per file; it matters only while failWrites is set.
std::atomic<std::size_t> writeLimit{0};
// Also grows while no limit is set, which is why SimulateWriteFailureAfter starts it again from 0.
std::atomic<std::size_t> bytesWritten{0};

// How many of size bytes the simulated disk still takes.
std::size_t SimulatedRoom(std::size_t size)
{
    if (!failWrites)
        return size;
    const std::size_t used = bytesWritten;
    // The comparison keeps the unsigned subtraction from wrapping once the limit is reached. With
    // a limit of 100 and 60 bytes used, a request for 50 gets 40; with 100 used it gets 0.
    const std::size_t room = used < writeLimit ? writeLimit - used : 0;
    return room < size ? room : size;
}

} // namespace

namespace kernel {

// Answers 0 or an errno value, not a Win32 code; ErrorFromErrno translates it. On a simulated full
// disk the part that fits is really written before ENOSPC is returned, as a real disk may leave a
// partial file.
int WriteAll(int fd, const void* data, std::size_t size)
{
    const std::size_t allowed = SimulatedRoom(size);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < allowed) {
        const ssize_t n = ::write(fd, bytes + done, allowed - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += static_cast<std::size_t>(n);
    }
    bytesWritten += done;
    return allowed < size ? ENOSPC : 0;
}

// Looks at the number alone, so ENOENT always becomes "file not found" here; OpenError tells a
// missing folder apart. An errno without a case, such as EXDEV from a rename across file systems,
// ends as ERROR_WRITE_FAULT.
DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EEXIST:
    case ENOTEMPTY:
        return ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_HANDLE_DISK_FULL;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    default:
        return ERROR_WRITE_FAULT;
    }
}

std::string HomeFolder()
{
    // An empty or relative HOME is taken as unset: a relative one would follow the current folder.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // The entry's strings lie in the local buffer; returning std::string copies the folder out
    // before the buffer goes. A successful call may still find no entry, hence the separate test
    // of found.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/";
}

std::string UserDataFolder()
{
    // GARBWISE_HOME wins, then XDG_DATA_HOME, then the home folder. Only the first may be
    // relative: it is joined to the current folder at the time of the call, so a later change of
    // folder gives another answer.
    const auto chosen = []() -> std::string {
        if (const char* home = std::getenv("GARBWISE_HOME"); home && *home) {
            if (home[0] == '/')
                return home;
            char current[PATH_MAX];
            return getcwd(current, sizeof current) ? std::string(current) + "/" + home : std::string(home);
        }
        if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
            return std::string(data) + "/garbwise";
        return HomeFolder() + "/.local/share/garbwise";
    };
    std::string folder = chosen();
    // Trailing slashes go so that callers can append "/name": "/data//" becomes "/data". The size
    // test keeps a lone "/" whole.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool MakeFolders(const std::string& hostPath)
{
    if (hostPath.empty() || hostPath[0] != '/')
        return false;
    // Makes each parent in turn, starting after the leading slash: "/a/b" makes "/a", then, with
    // no slash left, substr(0, npos) gives the whole "/a/b".
    for (std::size_t slash = hostPath.find('/', 1);; slash = hostPath.find('/', slash + 1)) {
        const std::string part = hostPath.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST was accepted above, yet it is also what mkdir says of a plain file with that name, so
    // the end of the path must prove to be a folder.
    struct stat info {};
    return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string HostPath(LPCWSTR path)
{
    // Replacing after the conversion is sound because no byte of a multi-byte UTF-8 character
    // equals a backslash. "\Storage Card\a.txt" becomes "/Storage Card/a.txt"; nothing else in the
    // path is mapped.
    std::string host = wide::ToUtf8(path);
    for (char& c : host)
        if (c == '\\')
            c = '/';
    return host;
}

// Undoes HostPath's change of slashes.
std::u16string DevicePath(const std::string& hostPath)
{
    std::u16string device = wide::FromUtf8(hostPath);
    for (char16_t& c : device)
        if (c == u'/')
            c = u'\\';
    return device;
}

void SimulateWriteFailureAfter(std::size_t limit)
{
    // The count and the limit are set before the flag, so a thread that sees the flag on also sees
    // the new limit.
    bytesWritten = 0;
    writeLimit = limit;
    failWrites = true;
}

void ClearWriteFailure() { failWrites = false; }

} // namespace kernel

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

namespace {

// Missing folders on the way give the device's "path not found" rather than "file not found".
DWORD OpenError(const std::string& host, int error)
{
    // Only ENOENT is ambiguous. For a missing "/a/b/c.txt" the answer is "file not found" when
    // "/a/b" is a folder and "path not found" otherwise.
    if (error != ENOENT)
        return kernel::ErrorFromErrno(error);
    std::size_t slash = host.find_last_of('/');
    // Without a folder part, or directly under the root, the folder needs no check.
    if (slash == std::string::npos || slash == 0)
        return ERROR_FILE_NOT_FOUND;
    struct stat info;
    std::string folder = host.substr(0, slash);
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

} // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD /*shareMode*/, SECURITY_ATTRIBUTES* /*security*/, DWORD creation,
                   DWORD /*flags*/, HANDLE /*templateFile*/)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // An access without either generic bit still opens for reading, because POSIX has no mode
    // without access.
    int mode;
    bool read = access & GENERIC_READ;
    bool write = access & GENERIC_WRITE;
    if (read && write)
        mode = O_RDWR;
    else if (write)
        mode = O_WRONLY;
    else
        mode = O_RDONLY;
    switch (creation) {
    case CREATE_NEW:
        mode |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        mode |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        mode |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        mode |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string host = kernel::HostPath(path);
    // Non-blocking open, so that a FIFO named by a skin cannot hang us before it is refused.
    int fd = open(host.c_str(), mode | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        SetLastError(OpenError(host, errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat info;
    // Checks the opened descriptor rather than the path, so the file tested is the one used. A
    // folder can be opened for reading and is refused here, with the same code that EISDIR gives
    // when opened for writing.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Back to blocking once the file is known to be regular; ReadFile and WriteFile do not retry
    // on EAGAIN.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto* file = new FileHandle;
    file->fd = fd;
    SetLastError(ERROR_SUCCESS);
    return file;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, void* /*overlapped*/)
{
    FileHandle* file = AsFile(handle);
    if (read)
        *read = 0;
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD done = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    // Goes on after short reads, so a count below toRead with TRUE means the end of the file was
    // reached; at the end itself that is TRUE with 0 bytes.
    while (done < toRead) {
        ssize_t n = ::read(file->fd, bytes + done, toRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastError(kernel::ErrorFromErrno(errno));
            // Bytes read before the error are in the buffer already, so the caller is told how
            // many.
            if (read)
                *read = done;
            return FALSE;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (read)
        *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* /*overlapped*/)
{
    FileHandle* file = AsFile(handle);
    if (written)
        *written = 0;
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The disk limit is applied once, before writing. If 40 of 50 bytes fit, 40 are written,
    // *written is 40, and the call fails with ERROR_HANDLE_DISK_FULL.
    const std::size_t room = SimulatedRoom(toWrite);
    const auto allowed = static_cast<DWORD>(room);
    const bool simulatedFull = room < toWrite;
    DWORD done = 0;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (done < allowed) {
        ssize_t n = ::write(file->fd, bytes + done, allowed - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastError(kernel::ErrorFromErrno(errno));
            if (written)
                *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    bytesWritten += done;
    if (written)
        *written = done;
    if (simulatedFull) {
        SetLastError(ERROR_HANDLE_DISK_FULL);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh)
{
    FileHandle* file = AsFile(handle);
    struct stat info;
    if (!file || fstat(file->fd, &info) != 0) {
        // fstat runs only for a valid handle, so errno has a meaning only in that case.
        SetLastError(file ? kernel::ErrorFromErrno(errno) : ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<std::uint64_t>(info.st_size);
    // A size of 5 GiB (0x140000000) gives 1 in the high half and 0x40000000 in the low half.
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    // A low half of 0xFFFFFFFF equals INVALID_FILE_SIZE; the cleared error lets a caller tell such
    // a size from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL SetEndOfFile(HANDLE handle)
{
    FileHandle* file = AsFile(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The current position becomes the size: a position before the end cuts the file, one past it
    // extends the file with zeros.
    off_t here = lseek(file->fd, 0, SEEK_CUR);
    if (here < 0 || ftruncate(file->fd, here) != 0) {
        SetLastError(kernel::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle)
{
    FileHandle* file = AsFile(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (fsync(file->fd) != 0) {
        SetLastError(kernel::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    FileHandle* file = AsFile(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // close() reports delayed write errors (NFS, full disks): a save must hear about them.
    int result = close(file->fd);
    // Saved at once, since the delete below may change errno. The handle is gone even when the
    // close failed, so it must not be closed again.
    int error = errno;
    file->tag = 0;
    delete file;
    if (result != 0) {
        SetLastError(kernel::ErrorFromErrno(error));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path)
{
    // Removes a symbolic link itself, not its target. A folder is refused with
    // ERROR_ACCESS_DENIED, whether the system says EISDIR or EPERM.
    if (!path || unlink(kernel::HostPath(path).c_str()) != 0) {
        SetLastError(path ? kernel::ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (!from || !to) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string source = kernel::HostPath(from);
    std::string target = kernel::HostPath(to);
    struct stat info;
    // lstat also finds a symbolic link whose target is missing, so such a link counts as an
    // existing name.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(target.c_str(), &info) == 0) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    // Replaces an existing target in one step, and works only within one file system.
    if (rename(source.c_str(), target.c_str()) != 0) {
        SetLastError(kernel::ErrorFromErrno(errno));
        return FALSE;
    }
    if (flags & MOVEFILE_WRITE_THROUGH) {
        // The rename itself lives in the folder: flush the folder so it survives a power cut.
        std::size_t slash = target.find_last_of('/');
        // "a.txt" gives ".", "/a.txt" gives "/", and "/x/a.txt" gives "/x".
        std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string host = kernel::HostPath(path);
    struct stat info;
    if (stat(host.c_str(), &info) != 0) {
        SetLastError(OpenError(host, errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    // The mode bits carry the read-only attribute, which binds root too; access() answers yes
    // to root for every file.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(host.c_str(), W_OK) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    std::size_t slash = host.find_last_of('/');
    std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
    // Follows the Unix custom: ".config" is hidden, while "." and ".." are the folders themselves.
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL stands alone: it is given only when no other attribute applies.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* /*security*/)
{
    // Makes the last folder only; MakeFolders also makes the parents.
    if (!path || mkdir(kernel::HostPath(path).c_str(), 0777) != 0) {
        SetLastError(path ? kernel::ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

namespace {

// Writes every byte, going on after a short write or an interruption.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    // Neither asks SimulatedRoom nor adds to bytesWritten, so copies run past the simulated limit.
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies source's bytes into the new file fd; false with errno set on a failure.
bool CopyBytes(int source, int fd)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(source, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // Flushes before CopyFileW gives the file its final name, so that a crash cannot leave
        // that name on contents not yet on disk.
        if (n == 0)
            return fsync(fd) == 0;
        if (!WriteAll(fd, buffer, static_cast<std::size_t>(n)))
            return false;
    }
}

} // namespace

// Copies into a temporary file, then renames it over the target, or links it when failIfExists is
// set. Until that last step the target is untouched, so a failed copy leaves an old target as it
// was.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists)
{
    if (!existing || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string from = kernel::HostPath(existing);
    const std::string to = kernel::HostPath(target);
    // Never blocks: a FIFO picked as the source has no writer to wait for (refused below).
    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat info;
    if (source < 0 || fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Kept before close() can change it; it is needed only when the open itself failed.
        const int error = source < 0 ? errno : 0;
        if (source >= 0)
            close(source);
        SetLastError(source < 0 ? OpenError(from, error) : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The temporary name is new (O_EXCL), in the target's folder so that the last step stays a
    // rename or a link within one file system; 0666 lets the umask decide, as for any new file.
    // It holds no part of the target's name: a copy cut short by a crash must not look like a
    // skin to the catalogue, which lists every name holding ".skin.ini".
    const std::size_t slash = to.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : to.substr(0, slash + 1);
    std::string temporary;
    int fd = -1;
    // The process id keeps processes apart; the attempt number steps past names held by another
    // thread or left by an earlier run. Only EEXIST is worth another try.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + ".~garbwise-copy" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        SetLastError(kernel::ErrorFromErrno(errno));
        close(source);
        return FALSE;
    }
    bool ok = CopyBytes(source, fd);
    // Taken before the two closes, which may overwrite errno.
    int error = ok ? 0 : errno;
    close(source);
    // The descriptor is closed in either case, but its error counts only if the copy went well, so
    // the first failure is the one reported.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // link() refuses an existing target, so no file that appeared meanwhile is replaced.
    if (ok && (failIfExists ? link(temporary.c_str(), to.c_str()) : rename(temporary.c_str(), to.c_str())) != 0) {
        ok = false;
        error = errno;
    }
    // After link() the file has two names and the temporary one must go; after a successful
    // rename() it is gone already.
    if (!ok || failIfExists)
        unlink(temporary.c_str());
    if (!ok) {
        SetLastError(kernel::ErrorFromErrno(error));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
