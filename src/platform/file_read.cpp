#include "platform/file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

#include "platform/io_error.h"
#include "platform/link_rules.h"
#include "platform/sys_calls.h"

namespace rq {

namespace {

constexpr std::size_t kReadChunk = std::size_t{64} << 10;

// Opens a regular file for reading under a shared lock. The type is checked
// before opening so that a FIFO or a device is never opened, and again after
// (O_NONBLOCK keeps even a swapped-in FIFO from blocking the open).
int openForReading(const std::string& path) {
    checkLinksFollowable(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throwIoError(errno, IoOp::Open, path);
    if (!S_ISREG(st.st_mode)) throw EInOutError(kIoAccessDenied, path);
    // Root passes every permission check; a file nobody may read still counts
    // as closed to reading.
    if (sys::runningAsRoot() && (st.st_mode & 0444) == 0) throw EInOutError(kIoAccessDenied, path);

    const int fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throwIoError(errno, IoOp::Open, path);
    sys::FdGuard guard(fd);
    if (::fstat(fd, &st) != 0) throwIoError(errno, IoOp::Open, path);
    if (!S_ISREG(st.st_mode)) throw EInOutError(kIoAccessDenied, path);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (sys::lockWholeFile(fd, F_RDLCK) != 0 && !sys::locksUnsupported(errno))
        throwIoError(errno, IoOp::Lock, path);
    return guard.release();
}

}  // namespace

bool fileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

ByteBuffer readWholeFile(const std::string& path) { return readWholeFile(path, SIZE_MAX - 1); }

ByteBuffer readWholeFile(const std::string& path, std::size_t limit) {
    sys::FdGuard fd(openForReading(path));
    struct stat st {};
    std::size_t expected = 0;
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) expected = static_cast<std::size_t>(st.st_size);
    if (expected > limit) throw FileTooLarge(path, limit);

    // One byte more than the file's size, so that the read which finds the
    // end does not need a larger block; a file that grows meanwhile is read
    // to its new end.
    ByteBuffer buf(expected + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == buf.size()) buf.resize(std::min(std::max(used * 2, kReadChunk), limit + 1));
        const ssize_t got = sys::read(fd.get(), buf.data() + used, buf.size() - used);
        if (got < 0) throwIoError(errno, IoOp::Read, path);
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
        if (used > limit) throw FileTooLarge(path, limit);
    }
    buf.shrink(used);
    return buf;
}

LockedReadFile::LockedReadFile(std::string path) : path_(std::move(path)) {
    fd_ = openForReading(path_);
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_size > 0) sizeAtOpen_ = static_cast<std::size_t>(st.st_size);
#ifdef POSIX_FADV_SEQUENTIAL
    (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);  // only advice
#endif
}

LockedReadFile::~LockedReadFile() {
    if (fd_ >= 0) sys::close(fd_);  // reader's close: its result tells nothing
}

std::size_t LockedReadFile::read(char* buffer, std::size_t n) {
    for (;;) {
        const ssize_t got = sys::read(fd_, buffer, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throwIoError(errno, IoOp::Read, path_);
    }
}

void LockedReadFile::rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) throwIoError(errno, IoOp::Read, path_);
}

LockedReadFile::Stamp LockedReadFile::stamp() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throwIoError(errno, IoOp::Read, path_);
    return {static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

std::string readFirstLineBytes(const std::string& path) {
    sys::FdGuard fd(openForReading(path));
    std::string bytes;
    for (;;) {
        const std::size_t from = bytes.size();
        bytes.resize(from + kReadChunk);
        const ssize_t got = sys::read(fd.get(), bytes.data() + from, kReadChunk);
        if (got < 0) throwIoError(errno, IoOp::Read, path);
        bytes.resize(from + static_cast<std::size_t>(got));
        if (got == 0) break;
        // Two memchr passes beat a set search many times over on long lines.
        const char* chunk = bytes.data() + from;
        const auto n = static_cast<std::size_t>(got);
        if (std::memchr(chunk, '\r', n) || std::memchr(chunk, '\x1a', n)) break;
    }
    return bytes;
}

}  // namespace rq
