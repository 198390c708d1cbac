// Following a host file: a QFileSystemWatcher on the file and on its folder. The folder is
// watched too because a file replaced by a rename, or removed and written again, is dropped by
// the watcher and must be taken up again under its name.
#include "platform/user/file_watch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <map>
#include <memory>

#include "platform/kernel/files.h"
#include "platform/user/window.h"

namespace user {
namespace {

class Watch {
public:
    Watch(int id, HWND window, const QString& file, UINT message)
        : id_(id), window_(window), file_(file), message_(message)
    {
        settle_.setSingleShot(true);
        settle_.setInterval(kFileWatchSettleMs);
        QObject::connect(&settle_, &QTimer::timeout, [this] {
            // A window that went away meanwhile simply gets nothing (PostMessageW drops it).
            PostMessageW(window_, message_, static_cast<WPARAM>(id_), 0);
        });
        QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, [this](const QString&) { Changed(); });
        QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, [this](const QString&) {
            // Any entry of the folder may have changed; only the watched name matters, but
            // whether it was replaced cannot be told from here, so its content is checked by
            // the receiver.
            if (QFileInfo::exists(file_) || watching_)
                Changed();
        });
        const QString folder = QFileInfo(file_).absolutePath();
        folderWatched_ = watcher_.addPath(folder);
        Follow();
    }

    bool Watching() const { return folderWatched_ || watching_; }

private:
    void Changed()
    {
        Follow();
        settle_.start();
    }
    // Takes the file up again under its name after a rename over it or a re-creation.
    void Follow()
    {
        watching_ = watcher_.files().contains(file_);
        if (!watching_ && QFileInfo::exists(file_))
            watching_ = watcher_.addPath(file_);
    }

    int id_;
    HWND window_;
    QString file_;
    UINT message_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    bool folderWatched_ = false;
    bool watching_ = false;
};

std::map<int, std::unique_ptr<Watch>>& Watches()
{
    static std::map<int, std::unique_ptr<Watch>> watches;
    return watches;
}

} // namespace

int WatchFile(HWND window, LPCWSTR devicePath, UINT message)
{
    if (!devicePath || !*devicePath)
        return 0;
    static int lastId = 0;
    const QString file = QString::fromStdString(kernel::HostPath(devicePath));
    auto watch = std::make_unique<Watch>(lastId + 1, window, QFileInfo(file).absoluteFilePath(), message);
    if (!watch->Watching())
        return 0;
    Watches()[++lastId] = std::move(watch);
    return lastId;
}

void StopWatchingFile(int id) { Watches().erase(id); }

} // namespace user
