#include "platform/posix/sys_calls.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/fault_injection.h"

namespace rq::sys {
namespace {

// True when the fault hook says this call fails; errno is then set.
bool injected() {
    const int err = fault::check();
    if (err == 0) return false;
    errno = err;
    return true;
}

}  // namespace

int open(const char* path, int flags, mode_t mode) {
    if (injected()) return -1;
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int mkostemps(char* pattern, int suffixLength, int flags) {
    if (injected()) return -1;
    return ::mkostemps(pattern, suffixLength, flags);
}

ssize_t read(int fd, void* buf, size_t n) {
    if (injected()) return -1;
    ssize_t got;
    do {
        got = ::read(fd, buf, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
    if (injected()) return -1;
    ssize_t got;
    do {
        got = ::pread(fd, buf, n, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

ssize_t write(int fd, const void* buf, size_t n) {
    if (injected()) return -1;
    ssize_t put;
    do {
        put = ::write(fd, buf, n);
    } while (put < 0 && errno == EINTR);
    return put;
}

int fsync(int fd) {
    if (injected()) return -1;
    int r;
    do {
        r = ::fsync(fd);
    } while (r < 0 && errno == EINTR);
    return r;
}

// close() is not retried on EINTR: on Linux the descriptor is gone either way.
int close(int fd) {
    if (injected()) {
        const int err = errno;
        ::close(fd);  // an injected failure must not leak the descriptor
        errno = err;
        return -1;
    }
    return ::close(fd);
}

int rename(const char* from, const char* to) {
    if (injected()) return -1;
    return ::rename(from, to);
}

int fchmod(int fd, mode_t mode) {
    if (injected()) return -1;
    return ::fchmod(fd, mode);
}

int lockWholeFile(int fd, short type) {
    if (injected()) return -1;
    struct flock lk {};
    lk.l_type = type;
    lk.l_whence = SEEK_SET;
    lk.l_start = 0;
    lk.l_len = 0;  // to the end of the file, however it grows
    return ::fcntl(fd, F_OFD_SETLK, &lk);
}

// At most 1 MiB per call. The page cache sizes a file's folios by the
// length of the write: 1 MiB writes make 1 MiB folios, 2 MiB and longer
// ones whole 2 MiB blocks of free memory. A virtual machine that reports
// free memory to its host hands back exactly such blocks, so each one then
// faults in again, on the host's side, while the kernel copies into it:
// 721 MiB into an ext4 file took 0.12 s of system time in 1 MiB writes and
// 0.19 to 0.95 s in 2 or 4 MiB ones. Smaller calls cost nothing that shows.
int writeFull(int fd, const char* buf, size_t n) {
    constexpr size_t kMaxCall = size_t{1} << 20;
    while (n > 0) {
        const ssize_t put = write(fd, buf, n < kMaxCall ? n : kMaxCall);
        if (put < 0) return -1;
        if (put == 0) {  // no progress and no error: treat as a full device
            errno = ENOSPC;
            return -1;
        }
        buf += put;
        n -= static_cast<size_t>(put);
    }
    return 0;
}

}  // namespace rq::sys
