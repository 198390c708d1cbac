// Helpers for tests of windows on Qt's offscreen platform: running code inside a modal loop,
// waiting for the event loop, and real mouse input through the device frame's view.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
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
// The widget behind a window handle.
QWidget* WidgetOf(HWND window);
// The screen shown in an active desktop window, as the device frame shows it, so that the
// controls take the keyboard focus (a focused list draws its selection).
void ShowScreen();

// A test of windows: the application at its set-up; at its tear-down a failure when a window
// of the test outlives it, then a reset of the window layer so that the next test starts clean.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::size_t windowsBefore_ = 0;
};

} // namespace guitest
