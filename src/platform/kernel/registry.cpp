// The registry calls over the per-user registry file.
#include "platform/kernel/registry.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "platform/crt/wide.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"

namespace {

constexpr std::u16string_view kCurrentUser = u"HKEY_CURRENT_USER";
constexpr std::u16string_view kBacklightKey = u"HKEY_CURRENT_USER\\ControlPanel\\Backlight";
// A registry export of a device is a few kilobytes; a larger file is read this far.
constexpr std::size_t kMaxFileSize = 16u * 1024u * 1024u;

// A key opened by RegOpenKeyExW: a snapshot of its values at the time of opening.
struct OpenKey {
    std::u16string path; // folded
    std::vector<kernel::RegistryValue> values;
};

std::mutex registryLock;
std::set<OpenKey*> openKeys;

// The last file read, kept until the file changes.
struct Cached {
    std::string path;
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::shared_ptr<const kernel::RegistryTree> tree;
};
Cached cache;

// The file's tree, parsed again only when the file changed. Caller holds registryLock.
std::shared_ptr<const kernel::RegistryTree> FileTree()
{
    std::string path = kernel::RegistryFilePath();
    static const auto empty = std::make_shared<const kernel::RegistryTree>();
    struct stat info {};
    // Regular files only (the reader below checks again on what it opens): a FIFO or device in
    // its place must not block or flood the editor.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        cache = Cached{path, false, 0, 0, 0, {}, empty};
        return empty;
    }
    if (cache.tree && cache.present && cache.path == path && cache.device == info.st_dev &&
        cache.inode == info.st_ino && cache.size == info.st_size && cache.modified.tv_sec == info.st_mtim.tv_sec &&
        cache.modified.tv_nsec == info.st_mtim.tv_nsec)
        return cache.tree;
    const kernel::FileContent file = kernel::ReadRegularFile(path, kMaxFileSize, true);
    if (file.error != ERROR_SUCCESS) {
        cache = Cached{path, false, 0, 0, 0, {}, empty};
        return empty;
    }
    auto tree = std::make_shared<const kernel::RegistryTree>(
        kernel::ParseRegistryText(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size()));
    cache = Cached{path,
                   true,
                   static_cast<dev_t>(file.device),
                   static_cast<ino_t>(file.inode),
                   static_cast<off_t>(file.size),
                   {static_cast<time_t>(file.modifiedSeconds), static_cast<long>(file.modifiedNanoseconds)},
                   tree};
    return tree;
}

// The values of a key as the device reports them now: the file's, with the simulated backlight
// key standing in for the file's one. Nothing when the key does not exist.
std::optional<std::vector<kernel::RegistryValue>> KeyValues(const std::u16string& folded)
{
    static const std::u16string backlight = kernel::FoldRegistryPath(kBacklightKey);
    kernel::SimulatedDevice& device = kernel::Device();
    kernel::BacklightMode mode = device.Backlight();
    if (mode != kernel::BacklightMode::Host) {
        if (folded == backlight) {
            if (mode == kernel::BacklightMode::Absent)
                return std::nullopt;
            std::vector<kernel::RegistryValue> values;
            for (const auto& [name, number] : device.BacklightValues()) {
                kernel::RegistryValue value{name, REG_DWORD, {}};
                for (int shift = 0; shift < 32; shift += 8)
                    value.data.push_back(static_cast<BYTE>(number >> shift));
                values.push_back(std::move(value));
            }
            return values;
        }
        if (folded.starts_with(backlight + u'\\'))
            return std::nullopt; // the simulated key has no subkeys
    }
    // HKEY_CURRENT_USER always exists, and so do the parents of a simulated backlight key.
    bool exists = folded == kernel::FoldRegistryPath(kCurrentUser) ||
                  (mode == kernel::BacklightMode::Values && backlight.starts_with(folded + u'\\'));
    std::shared_ptr<const kernel::RegistryTree> tree = FileTree();
    const kernel::RegistryKey* key = tree->Find(folded);
    if (!key) {
        if (exists)
            return std::vector<kernel::RegistryValue>{};
        return std::nullopt;
    }
    return key->values;
}

// Folded full path of an open handle; nothing for a handle that is not a key.
std::optional<std::u16string> HandlePath(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return kernel::FoldRegistryPath(kCurrentUser);
    auto* open = reinterpret_cast<OpenKey*>(key);
    if (!openKeys.count(open))
        return std::nullopt;
    return open->path;
}

} // namespace

namespace kernel {

std::string RegistryFilePath()
{
    if (const char* path = std::getenv("GARBWISE_REGISTRY"); path && *path)
        return path;
    // XDG: a relative XDG_CONFIG_HOME is to be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/garbwise/registry.reg";
    return kernel::HomeFolder() + "/.config/garbwise/registry.reg";
}

} // namespace kernel

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM /*access*/, HKEY* result)
{
    if (!result)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    std::lock_guard<std::mutex> guard(registryLock);
    std::optional<std::u16string> base = HandlePath(key);
    if (!base)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    std::u16string path = *base;
    if (subKey && *subKey) {
        std::u16string_view sub(subKey);
        if (sub.front() == u'\\')
            return static_cast<LONG>(ERROR_BAD_PATHNAME);
        if (sub.back() == u'\\')
            sub.remove_suffix(1);
        if (sub.empty() || sub.find(u"\\\\") != std::u16string_view::npos)
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        path += u'\\';
        path += kernel::FoldRegistryPath(sub);
    }
    std::optional<std::vector<kernel::RegistryValue>> values = KeyValues(path);
    if (!values)
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    auto* open = new OpenKey{std::move(path), std::move(*values)};
    openKeys.insert(open);
    *result = reinterpret_cast<HKEY>(open);
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD dataSize)
{
    if (reserved || (data && !dataSize))
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(registryLock);
    const std::vector<kernel::RegistryValue>* values = nullptr;
    std::optional<std::vector<kernel::RegistryValue>> rootValues;
    if (key == HKEY_CURRENT_USER) {
        rootValues = KeyValues(kernel::FoldRegistryPath(kCurrentUser));
        values = &*rootValues;
    } else {
        auto* open = reinterpret_cast<OpenKey*>(key);
        if (!openKeys.count(open))
            return static_cast<LONG>(ERROR_INVALID_HANDLE);
        values = &open->values;
    }
    std::u16string wanted = kernel::FoldRegistryPath(valueName ? std::u16string_view(valueName) : u"");
    const kernel::RegistryValue* found = nullptr;
    for (const kernel::RegistryValue& value : *values)
        if (kernel::FoldRegistryPath(value.name) == wanted)
            found = &value;
    if (!found)
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    if (type)
        *type = found->type;
    auto needed = static_cast<DWORD>(found->data.size());
    if (!data) {
        if (dataSize)
            *dataSize = needed;
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    if (*dataSize < needed) {
        *dataSize = needed;
        return static_cast<LONG>(ERROR_MORE_DATA);
    }
    if (needed)
        std::memcpy(data, found->data.data(), needed);
    *dataSize = needed;
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return static_cast<LONG>(ERROR_SUCCESS);
    std::lock_guard<std::mutex> guard(registryLock);
    auto* open = reinterpret_cast<OpenKey*>(key);
    if (!openKeys.erase(open))
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    delete open;
    return static_cast<LONG>(ERROR_SUCCESS);
}
