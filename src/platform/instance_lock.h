#pragma once
// Single-instance guard: an exclusive flock on a lock file in the user's
// runtime folder ($XDG_RUNTIME_DIR, else a 0700 folder of the user's own
// under the temporary folder ($TMPDIR or /tmp), checked to be owned by the
// user and not a link). Created and locked in one step, so two copies started at the same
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

    // False only when another process holds the lock: the start is refused.
    // When no safe lock file can be had at all (no usable runtime folder,
    // the lock file cannot be made), the copy runs unguarded rather than not
    // at all; held() is then true and guarded() false.
    bool held() const noexcept { return fd_ >= 0 || unguarded_; }
    bool guarded() const noexcept { return fd_ >= 0; }
    // The lock file's path (for tests and messages); empty when unguarded.
    const std::string& path() const noexcept { return path_; }

    // The folder the lock file goes in, with its trailing "/"; empty when
    // none is safe to use. See the constructor for the rules.
    static std::string runtimeFolder();

private:
    int fd_ = -1;
    bool unguarded_ = false;
    std::string path_;
};

}  // namespace rq
