#pragma once
// Turns the end-of-session signals (SIGTERM, SIGHUP, SIGINT) into a call on
// the user-interface thread, so a session that ends runs the same exit
// processing as closing the window. The handler only writes a byte into a
// pipe; a socket notifier reads it in the event loop.
#include <functional>
#include <memory>

class QSocketNotifier;

namespace rq {

class SignalExit {
public:
    explicit SignalExit(std::function<void()> onSignal);
    ~SignalExit();
    SignalExit(const SignalExit&) = delete;
    SignalExit& operator=(const SignalExit&) = delete;

private:
    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace rq
