/*
 * Counts calls in atomics shared by all threads: arm() sets the position that fails, and check()
 * advances the counter before comparing, so unarmed calls count too.
 */
#include "platform/fault_injection.h"

#include <atomic>

namespace rq::fault {
namespace {

std::atomic<long> calls{0};
std::atomic<long> failAt{0};  // 0: not armed
std::atomic<int> failErrno{0};
std::atomic<bool> sticky{false};
std::atomic<bool> noThreads{false};

}  // namespace

void arm(long n, int err, Mode mode) {
    failErrno = err;
    sticky = mode == Mode::FromThenOn;
    calls = 0;
    // Stored last, so a check() that reads the new position also reads the new error and mode.
    failAt = n;
}

void disarm() {
    failAt = 0;
    calls = 0;
}

long callsSinceArm() { return calls.load(); }

void refuseThreads(bool refuse) { noThreads = refuse; }

bool threadsRefused() { return noThreads.load(); }

int check() {
    const long n = ++calls;
    const long at = failAt.load();
    if (at <= 0) return 0;
    if (n == at || (sticky.load() && n > at)) return failErrno.load();
    return 0;
}

}  // namespace rq::fault
