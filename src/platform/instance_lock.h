#pragma once
// Single-instance guard: an exclusive flock on a lock file in the user's
// runtime folder ($XDG_RUNTIME_DIR, else a 0700 folder of the user's own
// under the temporary folder, checked to be owned by the user and not a
// link). Created and locked in one step, so two copies started at the same
// moment cannot both pass. The kernel frees the lock when the process ends
// in any way.
#include <string>

namespace rq {

class InstanceLock {
public:
    // Tries to take the lock named `name`. held() tells whether it was taken.
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool held() const noexcept { return fd_ >= 0; }
    // The lock file's path (for tests and messages).
    const std::string& path() const noexcept { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace rq
