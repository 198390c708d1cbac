// The per-user socket of running editors, FindWindowW and SetForegroundWindow across processes.
#include "platform/user/instance.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/crt/wide.h"
#include "platform/user/screen_impl.h"
#include "platform/user/window_impl.h"

namespace user {
namespace {

QLocalServer* server = nullptr;
std::function<std::string(const std::string&)> requestHandler;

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

std::string Answer(const std::string& request)
{
    // Finding is answered here; every other request goes to the handler of the running editor.
    if (request.rfind("find ", 0) == 0) {
        const std::string rest = request.substr(5);
        const std::size_t tab = rest.find('\t');
        const std::u16string cls = wide::FromUtf8(rest.substr(0, tab));
        const std::u16string title = tab == std::string::npos ? std::u16string() : wide::FromUtf8(rest.substr(tab + 1));
        return FindLocal(cls.c_str(), title.c_str()) ? "yes" : "no";
    }
    return requestHandler ? requestHandler(request) : "error not understood";
}

} // namespace

std::string InstanceSocketPath()
{
    if (const char* path = std::getenv("GARBWISE_INSTANCE_SOCKET"); path && *path)
        return path;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return std::string(runtime) + "/garbwise-instance";
    const std::string folder = "/tmp/garbwise-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    return folder + "/instance";
}

bool ListenForOtherStarts(std::function<std::string(const std::string&)> handler)
{
    requestHandler = std::move(handler);
    if (server)
        return true;
    const QString path = QString::fromStdString(InstanceSocketPath());
    server = new QLocalServer;
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        // A socket left by an editor that ended without removing it.
        QLocalServer::removeServer(path);
        if (!server->listen(path)) {
            delete server;
            server = nullptr;
            return false;
        }
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [] {
        while (QLocalSocket* peer = server->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer] {
                if (!peer->canReadLine()) {
                    // A peer that sends more than a line's worth without an end is cut off.
                    if (peer->bytesAvailable() > 8192)
                        peer->abort();
                    return;
                }
                const std::string request = peer->readLine(8192).trimmed().toStdString();
                const std::string answer = Guarded("a request of another start", [&] { return Answer(request); });
                peer->write((answer + "\n").c_str());
                peer->flush();
                peer->disconnectFromServer();
            });
        }
    });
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

bool AskRunningEditor(const std::string& request, std::string* answer, int timeoutMs)
{
    const std::string path = InstanceSocketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    auto closer = std::unique_ptr<int, void (*)(int*)>(new int(fd), [](int* f) {
        close(*f);
        delete f;
    });
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return false;
    const std::string line = request + "\n";
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return false;
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[512];
    while (reply.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(n));
        if (reply.size() > 8192)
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
