#pragma once
// The platform layer's file calls. Each one first asks the fault hook
// (fault_injection.h) whether it should fail, so tests can make any single
// call fail. Calls made only to clean up after a failure (closing and removing
// a temporary file) go straight to the system instead: a test that makes every
// call fail from some point on must still find no temporary file left behind.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace rq::sys {

int open(const char* path, int flags, mode_t mode = 0);
// mkostemps: the X's end `suffixLength` bytes before the pattern's end.
int mkostemps(char* pattern, int suffixLength, int flags);
ssize_t read(int fd, void* buf, size_t n);
ssize_t pread(int fd, void* buf, size_t n, off_t offset);
ssize_t write(int fd, const void* buf, size_t n);
int fsync(int fd);
int close(int fd);
int rename(const char* from, const char* to);
int fchmod(int fd, mode_t mode);
// fcntl(F_OFD_SETLK) with a lock over the whole file.
int lockWholeFile(int fd, short type);

// Writes all of `n` bytes, going on after short writes. Returns 0, or -1
// with errno set.
int writeFull(int fd, const char* buf, size_t n);

// Lock failures that mean "this file system keeps no locks" rather than
// "someone else holds one"; the file is then used without a lock.
inline bool locksUnsupported(int err) { return err == EINVAL || err == ENOLCK || err == EOPNOTSUPP; }

// Root passes every permission check, so the file rules that go by the mode
// bits alone (a file nobody may read or write) ask this first.
inline bool runningAsRoot() { return ::geteuid() == 0; }

// Closes a descriptor on scope exit unless released. The close is a
// reader's: its result tells nothing.
class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace rq::sys
