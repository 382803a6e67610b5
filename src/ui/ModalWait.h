#pragma once
// A long piece of work run off the user-interface thread while the windows
// stay painted: the busy cursor shows, user input to every window is
// swallowed (no second command can start), and a window closed meanwhile
// closes once the work is over. The caller blocks until the work ends, so a
// command's steps keep their order and its results are applied on the
// user-interface thread after the call.
#include <functional>

namespace rq::ui {

// Runs `work` on a worker thread. `tick`, when given, runs on this thread
// every few dozen milliseconds while the work goes on, and once after it
// (for progress). An exception that leaves `work` is thrown again here.
// If the application is told to quit meanwhile, the call waits for the work
// to end without painting.
void runModal(const std::function<void()>& work, const std::function<void()>& tick = {});

// True while a runModal() call is waiting.
bool modalWaitActive();

// Test hook: runs on the worker thread before each piece of work (lets a
// test hold the work until the window has shown it can paint).
void setModalWorkHook(std::function<void()> hook);

}  // namespace rq::ui
