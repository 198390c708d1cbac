// The host's figures (the power supplies in /sys, /proc/meminfo, the free space of a file
// system) cost a folder walk or a system call each, and every paint of a preview asks for them.
// They are read at most once a second per source and the answer is shared by every caller.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace kernel {

// The host is read again at the next call of every source (tests that rewrite a fake host).
void ForgetHostFigures();
// Counts ForgetHostFigures calls, so that each shared figure sees that it is out of date.
unsigned HostFiguresGeneration();

// The last answer of a source, per key (the folder or file it reads), for a second.
template <typename T>
class SharedHostFigure {
public:
    template <typename Read>
    T Get(const std::string& key, Read read)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point now = Clock::now();
        const unsigned generation = HostFiguresGeneration();
        std::lock_guard<std::mutex> guard(lock_);
        if (generation != generation_ || entries_.size() > 64) {
            entries_.clear();
            generation_ = generation;
        }
        auto it = entries_.find(key);
        if (it == entries_.end() || now - it->second.readAt >= std::chrono::seconds(1))
            it = entries_.insert_or_assign(key, Entry{read(), now}).first;
        return it->second.value;
    }

private:
    struct Entry {
        T value;
        std::chrono::steady_clock::time_point readAt;
    };
    std::mutex lock_;
    unsigned generation_ = 0;
    std::map<std::string, Entry> entries_;
};

} // namespace kernel
