#pragma once
// The tests' one fail-at-call-N loop over the platform layer's fault hook
// (platform/fault_injection.h): an operation is run once cleanly to count
// its file calls, then again with the 1st, 2nd, ... of them failing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/fault_injection.h"

namespace rq::testing {

// The number of counted file calls `operation` makes when none fails.
inline long countFileCalls(const std::function<void()>& operation) {
    fault::disarm();  // disarmed, the hook still counts
    operation();
    return fault::callsSinceArm();
}

// Runs `attempt(n)` for n = first .. last with the n-th counted file call
// from the attempt's start failing with errno `err`, once or from then on.
// The hook is disarmed after every attempt, also when it throws.
inline void forEachFailingCall(long first, long last, int err, fault::Mode mode,
                               const std::function<void(long n)>& attempt) {
    for (long n = first; n <= last; ++n) {
        SCOPED_TRACE("file call " + std::to_string(n) + " fails");
        fault::arm(n, err, mode);
        try {
            attempt(n);
        } catch (...) {
            fault::disarm();
            throw;
        }
        fault::disarm();
    }
}

}  // namespace rq::testing
