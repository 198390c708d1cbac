// What every fuzz target shares: one scratch folder per process, where the input bytes become
// files that the readers open by path, as they do on the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// The process's scratch folder (host path, ending in '/'), made on first use and removed when
// the process ends. It lies in /dev/shm when there is one, so that the writers' flushes to disk
// cost nothing.
const std::string& ScratchFolder();

// Writes the bytes to ScratchFolder() + name (replacing the file) and answers the device path
// of the file (backslashes). Aborts when the file cannot be written: a target must never run
// on a file other than the one it meant.
std::u16string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);

// The device path of ScratchFolder() + name, without touching the file.
std::u16string ScratchDevicePath(const std::string& name);

// Removes ScratchFolder() + name if it exists.
void RemoveInput(const std::string& name);

// Splits an input into a skin and, after the separator "@@ICON@@", the bytes of an icon: the
// skin goes to in.skin.ini, the icon to i.png, i.gif, i.bmp and i.jpg beside it (removed when
// the input has none). Answers the skin's device path.
std::u16string WriteSkinWithIcon(const std::uint8_t* data, std::size_t size);

// Stops the run with a message: a property of the reader did not hold.
[[noreturn]] void Fail(const char* what);

} // namespace fuzzsupport
