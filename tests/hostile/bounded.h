// Runs a probe in a child process of its own, with a time bound: a probe that hangs (a FIFO
// opened blocking, a scan that never ends) fails its case instead of hanging the suite. The
// child leads a process group, so programs it starts are stopped with it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace hostile {

// What a probe answers: empty when every expectation held, else what went wrong; a text that
// starts with "skip: " skips the case (a mount that is not allowed here).
using Probe = std::function<std::string(const std::filesystem::path& scratch)>;

struct Outcome {
    bool finished = false; // false: the bound ran out and the probe was stopped
    std::string message;
};

Outcome RunBounded(const Probe& probe, const std::filesystem::path& scratch, int seconds);

// Mounts a tmpfs of the given size on folder; false when this machine does not allow it.
bool MountTmpfs(const std::filesystem::path& folder, std::size_t bytes, std::string* why);

} // namespace hostile
