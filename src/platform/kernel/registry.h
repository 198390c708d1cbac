// The device's registry, read-only, over a per-user file in the registry-export text form:
//   $GARBWISE_REGISTRY, else $XDG_CONFIG_HOME/garbwise/registry.reg, else
//   ~/.config/garbwise/registry.reg.
// Only HKEY_CURRENT_USER is served. A missing file is an empty registry. The file is read again
// whenever it changes, so edits show at the next RegOpenKeyExW. The simulated device
// (platform/kernel/device.h) may stand in for the key ControlPanel\Backlight.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/wintypes.h"

using REGSAM = DWORD;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr DWORD ERROR_MORE_DATA = 234;

// Keys open for reading whatever access is asked (the editor asks KEY_READ):
// nothing is ever refused for its access mask, and nothing can be written.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
// A null or empty name reads the key's default value (written @= in the file).
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD dataSize);
LONG RegCloseKey(HKEY key);

namespace kernel {

struct RegistryValue {
    std::u16string name; // empty for the default value
    DWORD type = REG_NONE;
    std::vector<BYTE> data; // REG_SZ: UTF-16LE with its terminator
};

struct RegistryKey {
    std::u16string path; // full path as first written, e.g. HKEY_CURRENT_USER\ControlPanel
    std::vector<RegistryValue> values;

    const RegistryValue* Find(std::u16string_view name) const; // without regard to case
    void Set(RegistryValue value);                             // replaces a value of that name
    void Remove(std::u16string_view name);
};

// Keys by their full path folded to lower case. Every parent of a key is a key too.
struct RegistryTree {
    std::map<std::u16string, RegistryKey> keys;

    const RegistryKey* Find(std::u16string_view path) const; // without regard to case
    RegistryKey& Add(std::u16string_view path);              // with its parents
    void Remove(std::u16string_view path);                   // with its subkeys
};

// Bytes of a registry file to its tree: a pure function for tests and fuzzing.
// Reads UTF-16LE (with or without its mark) and UTF-8 (bytes that are not UTF-8 read as
// Latin-1), CR LF, LF or CR lines. The first line must be "Windows Registry Editor Version 5.00"
// or "REGEDIT4", else the tree is empty. Sections [path] and [-path], values "name" or @ with
// "text", dword:, hex:, hex(n): (continued by a trailing backslash) and - (removal); lines
// starting with ';' are comments. A damaged line is skipped; values after a damaged section
// line belong to no key until the next sound one.
RegistryTree ParseRegistryText(const std::uint8_t* bytes, std::size_t size);
inline RegistryTree ParseRegistryText(const std::vector<std::uint8_t>& bytes)
{
    return ParseRegistryText(bytes.data(), bytes.size());
}

// The host path of the registry file in use now.
std::string RegistryFilePath();

// Full path folded to lower case: the key of RegistryTree::keys.
std::u16string FoldRegistryPath(std::u16string_view path);

} // namespace kernel
