#include "bounded.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace hostile {

Outcome RunBounded(const Probe& probe, const std::filesystem::path& scratch, int seconds)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {true, "cannot make a pipe"};
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        close(pipeFds[0]);
        std::string message;
        try {
            message = probe(scratch);
        } catch (...) {
            message = "the probe threw";
        }
        std::size_t done = 0;
        while (done < message.size()) {
            const ssize_t n = write(pipeFds[1], message.data() + done, message.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return {true, "cannot fork"};
    }
    setpgid(pid, pid);
    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool open = true;
    while (open) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd wait{pipeFds[0], POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            open = false;
        else
            outcome.message.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    if (open) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        return {false, "still running after " + std::to_string(seconds) + " s: stopped"};
    }
    waitpid(pid, &status, 0);
    // Programs the probe started and left behind go with it.
    kill(-pid, SIGKILL);
    outcome.finished = true;
    if (!WIFEXITED(status))
        outcome.message += " (the probe crashed, signal " + std::to_string(WTERMSIG(status)) + ")";
    return outcome;
}

bool MountTmpfs(const std::filesystem::path& folder, std::size_t bytes, std::string* why)
{
    std::filesystem::create_directories(folder);
    // A mount namespace of the probe's own: the mount goes when the probe ends, even when it
    // is stopped by its bound.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = std::string("a mount namespace is not allowed here: ") + std::strerror(errno);
        return false;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("garbwise-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        *why = std::string("mounting a tmpfs is not allowed here: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace hostile
