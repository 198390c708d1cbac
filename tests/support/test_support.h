// Helpers shared by every test program.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace testsupport {

// A fresh, empty folder for the running test, removed again by the destructor.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The folder as the device layer spells it: backslashes, ending in a backslash.
    std::u16string DevicePath() const;
    std::u16string DevicePath(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// tests/inputs/<relative>
std::filesystem::path InputPath(const std::string& relative);
// build/test-output/<relative>, with its parent folder created; mismatch pictures go here.
std::filesystem::path OutputPath(const std::string& relative);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The same, the bytes held in a string ("" for a file that cannot be read).
std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& bytes);
// Writes UTF-16LE text, with the FF FE mark when bom is set.
void WriteUtf16(const std::filesystem::path& path, const std::u16string& text, bool bom = true);
// The UTF-16LE bytes of a text, with the FF FE mark when bom is set.
std::vector<std::uint8_t> Utf16Bytes(const std::u16string& text, bool bom = true);

// Runs work in a child process: true when it returned true within the limit. A child still
// running at the limit is killed with every program it started, so that a hang or a quadratic blow-up fails the test
// that probes it instead of stalling the suite. The limits are generous: no test measures speed.
bool FinishesWithin(std::chrono::milliseconds limit, const std::function<bool()>& work);

// Host path to device path (slashes to backslashes).
std::u16string ToDevicePath(const std::filesystem::path& path);
std::u16string U16(const std::string& utf8);
std::string U8(const std::u16string& text);
std::string U8(const WCHAR* text);

} // namespace testsupport
