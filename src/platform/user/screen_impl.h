// Inside the window layer: the emulated device screen. It is a scene at device resolution that
// holds the title bar (the caption of the top dialog and its Done button), the top-level windows
// in their stacking order and the soft-key bar of the top dialog. The desktop frame shows it
// magnified; screenshots and tests render it at device resolution.
#pragma once

#include <QGraphicsScene>
#include <QImage>
#include <QRect>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/window_impl.h"

class QGraphicsProxyWidget;
class QGraphicsRectItem;

namespace user {

struct SoftKey {
    int command = 0;
    std::u16string text;
};

// What the shell was asked for a top-level window (SHInitDialog, SHCreateMenuBar).
struct ShellState {
    bool fullScreen = false;
    bool doneButton = false;
    bool hasMenuBar = false;
    std::vector<SoftKey> softKeys;
};

class TitleBar;
class SoftKeyBar;

class Screen {
public:
    static Screen& Get();

    int Width() const;
    int Height() const;
    int CaptionHeight() const;
    int MenuBarHeight() const;
    QGraphicsScene* Scene() { return &scene_; }

    // Top-level windows, bottom first. Adding puts the window on top and embeds its widget.
    void Add(Window* window);
    void Remove(Window* window);
    const std::vector<Window*>& Stack() const { return stack_; }
    Window* Top() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The topmost window that asked the shell for full screen, or null.
    Window* TopFullScreen() const;
    // Moves a top-level window, in screen pixels.
    void Place(Window* window, int x, int y, int width, int height);

    // The title bar's Done button (empty without one) and the soft keys shown, in screen pixels.
    QRect DoneRect() const;
    std::vector<std::pair<SoftKey, QRect>> SoftKeys() const;

    ShellState& StateOf(Window* window);
    void ShellChanged();

    // The screen at device resolution, as it is shown.
    QImage Render();
    // The same into a picture the caller keeps: it is reused while its size and format fit, so
    // that repainting the screen takes no new memory.
    void RenderInto(QImage* image);
    // How many times the scene was rendered (tests count them per action).
    long long RenderCount() const { return renders_; }
    // Repaints every window (the device's figures changed).
    void InvalidateAll();
    // Called whenever something on the screen may have changed its pixels.
    void SetChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }
    void NotifyChanged()
    {
        if (changed_)
            changed_();
    }

private:
    Screen();
    void Restack();
    // Lays the bars out for the current screen profile (which changes only while no window
    // is open: tests run both profiles in one process).
    void LayOutProfile();
    int scale_ = 0;

    QGraphicsScene scene_;
    std::vector<Window*> stack_;
    std::vector<std::pair<Window*, ShellState>> shell_;
    std::vector<std::pair<Window*, QGraphicsProxyWidget*>> proxies_;
    QGraphicsRectItem* shield_ = nullptr;
    TitleBar* titleBar_ = nullptr;
    SoftKeyBar* softKeys_ = nullptr;
    QGraphicsProxyWidget* titleBarItem_ = nullptr;
    QGraphicsProxyWidget* softKeysItem_ = nullptr;
    std::function<void()> changed_;
    long long renders_ = 0;
};

} // namespace user
