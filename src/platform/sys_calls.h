#pragma once
// The platform layer's file calls. Each one first asks the fault hook
// (fault_injection.h) whether it should fail, so tests can make any single
// call fail. Calls made only to clean up after a failure (closing and removing
// a temporary file) go straight to the system instead: a test that makes every
// call fail from some point on must still find no temporary file left behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace rq::sys {

int open(const char* path, int flags, mode_t mode = 0);
int mkostemp(char* pattern, int flags);
ssize_t read(int fd, void* buf, size_t n);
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

}  // namespace rq::sys
