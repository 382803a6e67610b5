#pragma once
// The tests' one guard against a hang: a call that blocks (a FIFO opened for
// reading, a device read forever) must fail its test, not stop the run
// until ctest kills it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace rq::testing {

// Ends the whole run with a message: a call that never returns cannot be
// joined or unwound.
[[noreturn]] inline void giveUp(const std::string& what) {
    std::fprintf(stderr, "FATAL: %s did not come back\n", what.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

// Calls `onTimeout` from a second thread unless the guard is destroyed
// within `limit`; the guarded code runs on the calling thread (a window's
// thread, where Qt needs it).
class HangGuard {
public:
    HangGuard(std::chrono::seconds limit, std::function<void()> onTimeout)
        : thread_([this, limit, onTimeout = std::move(onTimeout)] {
              std::unique_lock lock(mutex_);
              if (!cv_.wait_for(lock, limit, [this] { return done_; })) onTimeout();
          }) {}
    ~HangGuard() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// How long a guarded call may take before it counts as hung. Not a speed
// check: the calls guarded return at once or never, and the limit is far
// beyond anything a loaded machine adds.
inline constexpr std::chrono::seconds kHangLimit{300};

// Runs `body` and fails the test when it never comes back (still running
// after kHangLimit): `unblock` then gets a stuck call going again (a writer
// opening a FIFO); without one the run ends.
inline void doesNotHang(const std::function<void()>& body, const std::function<void()>& unblock = {}) {
    std::atomic<bool> hung{false};
    {
        HangGuard guard(kHangLimit, [&] {
            hung = true;
            if (!unblock) giveUp("a guarded call");
            unblock();
        });
        body();
    }
    if (hung) ADD_FAILURE() << "hung: still running after " << kHangLimit.count() << " s";
}

}  // namespace rq::testing
