#pragma once
// Single-instance guard.
//
// On POSIX systems: an exclusive flock on a lock file in a folder that
// depends on the user alone: /run/user/<uid> when it is the user's own
// private folder, else the 0700 folder /tmp/rowquill-<uid> (checked to be
// owned by the user and not a link). No environment variable moves it: a
// copy started from a session with XDG_RUNTIME_DIR or TMPDIR set and one
// started without must meet at the same lock. Created and locked in one
// step, so two copies started at the same moment cannot both pass. The
// kernel frees the lock when the process ends in any way.
//
// On Windows: the named mutex of that name (win32/instance_lock.cpp).
#include <string>

namespace rq {

#ifndef _WIN32
// Where the lock folder is looked for; fixed for the program, moved by tests.
struct LockPlaces {
    std::string userRuntimeBase = "/run/user";  // holds <uid>/
    std::string temporaryFolder = "/tmp";       // holds rowquill-<uid>/
};
#endif

class InstanceLock {
public:
    // Tries to take the lock named `name`. held() tells whether it was taken.
#ifdef _WIN32
    explicit InstanceLock(const std::string& name);
#else
    explicit InstanceLock(const std::string& name, const LockPlaces& places = {});
#endif
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False only when another process holds the lock: the start is refused.
    // When no safe lock can be had at all (no usable runtime folder, the
    // lock file or the mutex cannot be made), the copy runs unguarded rather
    // than not at all; held() is then true and guarded() false.
    bool held() const noexcept { return guarded() || unguarded_; }
#ifdef _WIN32
    bool guarded() const noexcept { return handle_ != nullptr; }
#else
    bool guarded() const noexcept { return fd_ >= 0; }
#endif
    // The lock file's path, or on Windows the mutex's name (for tests and
    // messages); empty when unguarded.
    const std::string& path() const noexcept { return path_; }

#ifndef _WIN32
    // The folder the lock file goes in, with its trailing "/"; empty when
    // none is safe to use. See the constructor for the rules.
    static std::string runtimeFolder(const LockPlaces& places = {});
#endif

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool unguarded_ = false;
    std::string path_;
};

}  // namespace rq
