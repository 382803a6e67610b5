// Reading files on POSIX systems: the share rule is an open-file-description
// read lock over the whole file.
#include "platform/native_file.h"

#include <cerrno>
#include <limits>
#include <sys/stat.h>

#include "platform/io_error.h"
#include "platform/posix/link_rules.h"
#include "platform/posix/sys_calls.h"

namespace rq::native {

// The type is checked before opening so that a FIFO or a device is never
// opened, and again after (O_NONBLOCK keeps even a swapped-in FIFO from
// blocking the open).
FileHandle openForReading(const std::string& path) {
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

void closeReader(FileHandle file) noexcept {
    if (file >= 0) sys::close(file);
}

std::size_t readSome(FileHandle file, char* buffer, std::size_t n, const std::string& path) {
    for (;;) {
        const ssize_t got = sys::read(file, buffer, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throwIoError(errno, IoOp::Read, path);
    }
}

std::size_t readSomeAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n,
                       const std::string& path) {
    // An offset past what off_t holds is past any end.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
    for (;;) {
        const ssize_t got = sys::pread(file, buffer, n, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throwIoError(errno, IoOp::Read, path);
    }
}

std::uint64_t currentSize(FileHandle file) noexcept {
    struct stat st {};
    return ::fstat(file, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

LockedReadFile::Stamp stampOf(FileHandle file, const std::string& path) {
    struct stat st {};
    if (::fstat(file, &st) != 0) throwIoError(errno, IoOp::Read, path);
    return {static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
            static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

void rewindTo0(FileHandle file, const std::string& path) {
    if (::lseek(file, 0, SEEK_SET) != 0) throwIoError(errno, IoOp::Read, path);
}

void adviseSequential(FileHandle file) noexcept {
#ifdef POSIX_FADV_SEQUENTIAL
    (void)::posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
#else
    (void)file;
#endif
}

bool nameExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace rq::native
