#include "platform/interrupt.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace rq {

namespace {
// The handler may run on any of the process's threads (the file reads and
// writes have threads of their own), so the flag is a lock-free atomic:
// safe in a handler and seen by every thread.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onSignal(int sig) { caught.store(sig); }
}  // namespace

void catchInterrupts() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int interruptSignal() { return caught.load(); }

void forgetInterrupt() { caught.store(0); }

}  // namespace rq
