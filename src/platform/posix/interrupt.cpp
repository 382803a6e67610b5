#include "platform/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace rq {

namespace {
volatile std::sig_atomic_t caught = 0;

extern "C" void onSignal(int sig) { caught = sig; }
}  // namespace

void catchInterrupts() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int interruptSignal() { return caught; }

void forgetInterrupt() { caught = 0; }

}  // namespace rq
