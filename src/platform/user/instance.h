// The per-user socket of running editors: a second start finds the first one's window through
// it (FindWindowW), raises it (SetForegroundWindow) and hands it requests such as opening a
// skin or writing its screen to a picture. One request line of UTF-8 goes in; the answer is one
// line, or "asking" first while the running editor waits for its user, then the answer.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace user {

// The longest request line, without its end.
inline constexpr std::size_t kRequestLimit = 8192;

// One request of another start, as read from its line.
struct InstanceRequest {
    std::string verb;     // "find", "raise", "open", "screenshot", "geometry", "windows", "panel", "problems"
    std::string argument; // what follows the verb and one space
    std::string error;    // set when the request is refused, with the reason to answer
};

// Reads a request line (without its end). Paths of "open" and "screenshot" must be absolute;
// no request may hold a control character other than the tab between a find's two texts.
InstanceRequest ParseInstanceRequest(std::string_view line);

// Cuts what a connection sends into request lines: a line ends with "\n" (a "\r" before it is
// dropped); a line longer than kRequestLimit makes the stream bad for good.
class RequestFramer {
public:
    void Add(std::string_view bytes);
    // The next complete line, if one has arrived.
    std::optional<std::string> NextLine();
    bool Bad() const { return bad_; }

private:
    std::string pending_;
    bool bad_ = false;
};

// Why a path is no file that the editor may open: "" for a readable regular file, else the
// reason ("No such file or directory", "not a regular file", "Permission denied"). The check
// never blocks (a FIFO is opened without waiting for a writer).
std::string ReadableRegularFileProblem(const std::string& hostPath);

// The socket's path: $GARBWISE_INSTANCE_SOCKET, else $XDG_RUNTIME_DIR/garbwise-instance, else
// /tmp/garbwise-UID/instance. The last folder is used only when it is a real folder (not a link)
// of this user with mode 0700; otherwise, and when the path is too long for a socket address,
// the answer is "" and problem says why.
std::string InstanceSocketPath(std::string* problem = nullptr);
// Tests: the folder in which garbwise-UID is made in place of /tmp.
void SetFallbackBase(const std::string& folder);

// The answer to one request, given now or later (after the editor asked its user). A reply
// whose other start has gone away takes answers and drops them.
class InstanceReply {
public:
    virtual ~InstanceReply() = default;
    // Tells the other start that the editor waits for its user: it then waits without a limit.
    virtual void Asking() = 0;
    // The one answer ("ok", "error MESSAGE", ...); the connection ends with it.
    virtual void Finish(const std::string& answer) = 0;
};
using RequestHandler = std::function<void(const InstanceRequest& request, std::shared_ptr<InstanceReply> reply)>;

// Serialises starts of this user: waits (a bounded time) for the lock beside the socket, which
// is held until this start listens or ends, so that of starts at the same moment one editor
// listens and the others hand over to it. False when there is no lock to take.
bool LockStart();
// Gives the lock up early (a start that handed over).
void UnlockStart();

// Starts answering other starts of this user; "find" is answered here, every other request goes
// to the handler. A socket left by an editor that ended is replaced; one that an editor answers
// on is never removed. False, with the reason on standard error, when the socket cannot be made.
// Releases the start lock either way.
bool ListenForOtherStarts(RequestHandler handler);
void StopListening();
// How long a connection may stay without a complete request before it is closed (10 s).
void SetIdleLimit(int milliseconds);

// Sends one request to the running editor and waits for its answer: up to timeoutMs for each
// line, without a limit after "asking". False when no editor answers.
bool AskRunningEditor(const std::string& request, std::string* answer, int timeoutMs = 5000);

} // namespace user
