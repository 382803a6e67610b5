/*
 * Routes the exit signals through one process-wide pipe, made by the first SignalExit and left
 * open for later ones. The pipe and notifier exist before the handlers go in, and the destructor
 * restores the default actions before dropping the notifier.
 */
#include "app/SignalExit.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rq {

namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void onExitSignal(int) {
    // write can change errno, which the interrupted code may be about to check.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a pending request; nothing is lost.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SignalExit::SignalExit(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;  // no pipe: the signals keep their default action
    }
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buffer[64];
        // Empties the pipe, so three waiting bytes give one onSignal_ call; O_NONBLOCK makes the
        // last read fail instead of hanging the event loop.
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {}
        if (onSignal_) onSignal_();
    });
    struct sigaction action {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
}

SignalExit::~SignalExit() {
    // Without a notifier the constructor installed no handlers, so there are none to reset.
    if (!notifier_) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
    notifier_.reset();
}

}  // namespace rq
