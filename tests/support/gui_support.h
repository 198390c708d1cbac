// Helpers for tests of windows on Qt's offscreen platform: running code inside a modal loop,
// waiting for the event loop, and real mouse input through the device frame's view.
#pragma once

#include <functional>

#include "platform/wintypes.h"

class QWidget;
class QPoint;

namespace guitest {

// Makes the widget application (offscreen under tests); false when none can be had.
bool Application();
// Runs action from the event loop after ms milliseconds: inside whatever modal loop runs then.
void Later(std::function<void()> action, int ms = 0);
// Turns the event loop until done() holds, at most timeoutMs. Answers done().
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000);
// Shows the screen in an active desktop window, as the device frame does, so that the controls
// of its windows can take the keyboard focus.
void ShowScreen();
// The widget behind a window handle.
QWidget* WidgetOf(HWND window);

} // namespace guitest
