// Window timers on Qt's timers: each one sends WM_TIMER to its window from the event loop.
#include <QTimer>
#include <map>
#include <memory>
#include <utility>

#include "platform/user/window.h"
#include "platform/user/window_impl.h"

namespace {

// Timers by window and id; a timer whose window has gone ends at its next tick.
std::map<std::pair<HWND, UINT_PTR>, std::unique_ptr<QTimer>>& Timers()
{
    static auto* timers = new std::map<std::pair<HWND, UINT_PTR>, std::unique_ptr<QTimer>>;
    return *timers;
}

} // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    if (!IsWindow(window) || procedure || id == 0 || !user::EnsureApplication())
        return 0;
    auto& timer = Timers()[{window, id}];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [window, id] {
            if (!IsWindow(window)) {
                KillTimer(window, id);
                return;
            }
            user::Guarded("a timer", [&] { SendMessageW(window, WM_TIMER, id, 0); });
        });
    }
    timer->start(static_cast<int>(elapse));
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    auto found = Timers().find({window, id});
    if (found == Timers().end())
        return FALSE;
    // The timer may be the one whose tick runs now: it goes once that tick is over.
    QTimer* timer = found->second.release();
    timer->stop();
    timer->deleteLater();
    Timers().erase(found);
    return TRUE;
}
