// The per-user socket of running editors, FindWindowW and SetForegroundWindow across processes.
#include "platform/user/instance.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/crt/wide.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"

namespace user {
namespace {

QLocalServer* server = nullptr;
RequestHandler requestHandler;
int idleLimitMs = 10000;
int startLock = -1; // the lock file beside the socket while this start holds it
std::string fallbackBase = "/tmp";

// Stands for the main window of another editor: only FindWindowW hands it out and only
// SetForegroundWindow takes it.
struct RemoteEditor : Window {
    RemoteEditor() : Window(Params()) {}
    static CreateParams Params()
    {
        CreateParams params;
        params.className = u"Dialog";
        params.text = u"Vantel Garbwise";
        return params;
    }
};

RemoteEditor& Remote()
{
    static RemoteEditor* remote = new RemoteEditor; // lives as long as the process
    return *remote;
}

// The request line: the class and the title of the window asked for.
std::string FindRequest(LPCWSTR className, LPCWSTR windowName)
{
    return "find " + wide::ToUtf8(className ? className : u"") + "\t" + wide::ToUtf8(windowName ? windowName : u"");
}

bool WindowMatches(const Window* w, LPCWSTR className, LPCWSTR windowName)
{
    if (className && !wide::EqualNoCase(w->className, className))
        return false;
    return !windowName || w->Text() == std::u16string_view(windowName);
}

Window* FindLocal(LPCWSTR className, LPCWSTR windowName)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    for (Window* w : Screen::Get().Stack()) {
        if (WindowMatches(w, className, windowName))
            return w;
    }
    return nullptr;
}

std::string FindAnswer(const std::string& argument)
{
    const std::size_t tab = argument.find('\t');
    const std::u16string cls = wide::FromUtf8(argument.substr(0, tab));
    const std::u16string title = tab == std::string::npos ? std::u16string() : wide::FromUtf8(argument.substr(tab + 1));
    return FindLocal(cls.c_str(), title.c_str()) ? "yes" : "no";
}

bool SocketAddress(const std::string& path, sockaddr_un* address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

// True when an editor accepts connections on the socket at path.
bool SomeoneAnswers(const std::string& path)
{
    sockaddr_un address;
    if (!SocketAddress(path, &address))
        return false;
    Descriptor socket_{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    return socket_.fd >= 0 && connect(socket_.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}

// One connection of another start: its bytes until the request line, then the answer.
class Connection : public InstanceReply {
public:
    explicit Connection(QLocalSocket* peer) : peer_(peer) {}
    void Asking() override
    {
        if (!peer_ || finished_ || asked_)
            return;
        asked_ = true;
        peer_->write("asking\n");
        peer_->flush();
    }
    void Finish(const std::string& answer) override
    {
        if (finished_)
            return;
        finished_ = true;
        if (!peer_)
            return;
        peer_->write((answer + "\n").c_str());
        peer_->flush();
        peer_->disconnectFromServer();
    }
    // Takes what arrived; answers the request once its line is complete.
    void Read(const std::shared_ptr<Connection>& self, QTimer* idle)
    {
        if (!peer_ || requested_) {
            if (peer_)
                peer_->readAll(); // one request per connection; the rest is not read
            return;
        }
        framer_.Add(peer_->readAll().toStdString());
        if (framer_.Bad()) {
            peer_->abort();
            return;
        }
        const std::optional<std::string> line = framer_.NextLine();
        if (!line)
            return;
        // From here on the connection waits for the editor (and perhaps its user), not idle.
        requested_ = true;
        idle->stop();
        const InstanceRequest request = ParseInstanceRequest(*line);
        Guarded("a request of another start", [&] {
            if (!request.error.empty())
                Finish("error " + request.error);
            else if (request.verb == "find")
                Finish(FindAnswer(request.argument));
            else if (requestHandler)
                requestHandler(request, self);
            else
                Finish("error not understood");
        });
    }

private:
    QPointer<QLocalSocket> peer_;
    RequestFramer framer_;
    bool requested_ = false;
    bool asked_ = false;
    bool finished_ = false;
};

void Accept()
{
    while (QLocalSocket* peer = server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>(peer);
        QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        // A connection that sends no complete request in time is closed: held connections
        // would otherwise pile up without end.
        auto* idle = new QTimer(peer);
        idle->setSingleShot(true);
        QObject::connect(idle, &QTimer::timeout, peer, [peer] { peer->abort(); });
        idle->start(idleLimitMs);
        QObject::connect(peer, &QLocalSocket::readyRead, peer,
                         [connection, idle] { connection->Read(connection, idle); });
    }
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

} // namespace

InstanceRequest ParseInstanceRequest(std::string_view line)
{
    InstanceRequest request;
    const std::size_t space = line.find(' ');
    request.verb = std::string(line.substr(0, space));
    if (space != std::string_view::npos)
        request.argument = std::string(line.substr(space + 1));
    const bool find = request.verb == "find";
    for (const unsigned char c : line) {
        if (IsControl(c) && !(find && c == '\t')) {
            request.error = "a request cannot hold a control character";
            return request;
        }
    }
    if (find) {
        if (request.argument.find('\t') == std::string::npos)
            request.error = "not understood";
    } else if (request.verb == "open" || request.verb == "screenshot") {
        if (request.argument.empty() || request.argument[0] != '/')
            request.error = "not an absolute path";
    } else if (request.verb == "raise" || request.verb == "geometry" || request.verb == "windows" ||
               request.verb == "panel" || request.verb == "problems") {
        if (space != std::string_view::npos)
            request.error = "not understood";
    } else {
        request.error = "not understood";
    }
    return request;
}

void RequestFramer::Add(std::string_view bytes)
{
    if (bad_)
        return;
    pending_.append(bytes);
    // A line may be as long as the limit; anything longer without its end is refused.
    const std::size_t end = pending_.find('\n');
    if ((end == std::string::npos ? pending_.size() : end) > kRequestLimit + 1)
        bad_ = true;
}

std::optional<std::string> RequestFramer::NextLine()
{
    if (bad_)
        return std::nullopt;
    const std::size_t end = pending_.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > kRequestLimit) {
        bad_ = true;
        return std::nullopt;
    }
    return line;
}

std::string ReadableRegularFileProblem(const std::string& hostPath)
{
    // A device or FIFO is never opened (opening some devices does something); the type is
    // checked again on the opened file, so nothing can be swapped in between.
    struct stat info {};
    if (stat(hostPath.c_str(), &info) != 0)
        return std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    Descriptor file{open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0)
        return std::strerror(errno);
    if (fstat(file.fd, &info) != 0)
        return std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    return {};
}

std::string InstanceSocketPath(std::string* problem)
{
    std::string path;
    if (const char* given = std::getenv("GARBWISE_INSTANCE_SOCKET"); given && *given) {
        path = given;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        path = std::string(runtime) + "/garbwise-instance";
    } else {
        // Anyone may make this folder first: it is ours only when nobody else could have put
        // anything into it.
        const std::string folder = fallbackBase + "/garbwise-" + std::to_string(getuid());
        mkdir(folder.c_str(), 0700);
        struct stat info {};
        std::string why;
        if (lstat(folder.c_str(), &info) != 0)
            why = std::strerror(errno);
        else if (S_ISLNK(info.st_mode))
            why = "a link, not a folder";
        else if (!S_ISDIR(info.st_mode))
            why = "not a folder";
        else if (info.st_uid != getuid())
            why = "owned by another user";
        else if ((info.st_mode & 07777) != 0700)
            why = "open to other users (its mode is not 0700)";
        if (!why.empty()) {
            if (problem)
                *problem = folder + " is " + why;
            return {};
        }
        path = folder + "/instance";
    }
    sockaddr_un address;
    if (!SocketAddress(path, &address)) {
        if (problem)
            *problem = "the socket path " + path + " is too long for a socket address (" + std::to_string(path.size()) +
                       " bytes, at most " + std::to_string(sizeof(address.sun_path) - 1) + ")";
        return {};
    }
    return path;
}

void SetFallbackBase(const std::string& folder) { fallbackBase = folder; }

bool LockStart()
{
    if (startLock >= 0)
        return true;
    const std::string path = InstanceSocketPath();
    if (path.empty())
        return false;
    const int fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Another start holds the lock until it listens; one that hangs before does not keep this
    // one waiting for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
            close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    startLock = fd;
    return true;
}

void UnlockStart()
{
    if (startLock >= 0) {
        close(startLock);
        startLock = -1;
    }
}

bool ListenForOtherStarts(RequestHandler handler)
{
    requestHandler = std::move(handler);
    if (server) {
        UnlockStart();
        return true;
    }
    std::string problem;
    const std::string path = InstanceSocketPath(&problem);
    const auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "garbwise: other starts cannot reach this editor: %s\n", why.c_str());
        UnlockStart();
        return false;
    };
    if (path.empty())
        return refuse(problem);
    // An editor that answers keeps its socket; only one left behind by an editor that ended is
    // removed. (The server would replace whatever is there, so this is decided first; the start
    // lock keeps another start from coming between.)
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode))
            return refuse(path + " exists and is not a socket");
        if (SomeoneAnswers(path))
            return refuse("another editor answers on " + path);
        unlink(path.c_str());
    }
    auto made = std::make_unique<QLocalServer>();
    made->setSocketOptions(QLocalServer::UserAccessOption);
    if (!made->listen(QString::fromStdString(path)))
        return refuse(path + ": " + made->errorString().toStdString());
    server = made.release();
    QObject::connect(server, &QLocalServer::newConnection, server, Accept);
    UnlockStart();
    return true;
}

void StopListening()
{
    if (server) {
        server->close();
        delete server;
        server = nullptr;
    }
}

void SetIdleLimit(int milliseconds) { idleLimitMs = milliseconds; }

bool AskRunningEditor(const std::string& request, std::string* answer, int timeoutMs)
{
    sockaddr_un address;
    if (!SocketAddress(InstanceSocketPath(), &address))
        return false;
    Descriptor socket_{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    const int fd = socket_.fd;
    if (fd < 0)
        return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return false;
    const std::string line = request + "\n";
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return false;
    std::string reply;
    bool waitingForUser = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[512];
    for (;;) {
        const std::size_t end = reply.find('\n');
        if (end != std::string::npos) {
            const std::string first = reply.substr(0, end);
            if (first != "asking")
                break;
            // The editor asks its user: that takes as long as it takes.
            waitingForUser = true;
            reply.erase(0, end + 1);
            continue;
        }
        int wait = -1;
        if (!waitingForUser) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            wait = static_cast<int>(left.count());
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(n));
        if (reply.size() > kRequestLimit)
            return false;
    }
    if (reply.empty())
        return false;
    if (answer)
        *answer = reply.substr(0, reply.find('\n'));
    return true;
}

} // namespace user

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    if (user::Window* local = user::FindLocal(className, windowName))
        return local->Handle();
    std::string answer;
    if (user::AskRunningEditor(user::FindRequest(className, windowName), &answer, 2000) && answer == "yes")
        return user::Remote().Handle();
    return nullptr;
}

BOOL SetForegroundWindow(HWND handle)
{
    user::Window* window = user::WindowOf(handle);
    if (!window)
        return FALSE;
    if (window == &user::Remote()) {
        std::string answer;
        return user::AskRunningEditor("raise", &answer) && answer == "ok" ? TRUE : FALSE;
    }
    if (user::CurrentScreenHost().raise)
        user::CurrentScreenHost().raise();
    return TRUE;
}
