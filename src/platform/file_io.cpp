#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/io_error.h"
#include "platform/sys_calls.h"

namespace rq {

// ---- ByteBuffer -------------------------------------------------------------

ByteBuffer::ByteBuffer(std::size_t size) { resize(size); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

void ByteBuffer::resize(std::size_t newSize) {
    if (newSize == 0) {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
        return;
    }
    void* block = std::realloc(data_, newSize);
    if (!block) throw std::bad_alloc();
    data_ = static_cast<char*>(block);
    size_ = newSize;
#ifdef MADV_HUGEPAGE
    // A whole source file lands in this block: with 2 MiB pages the kernel
    // takes a hundred page faults for 200 MB instead of fifty thousand, which
    // halves the time to read and scan it. Only advice; a refusal is harmless.
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (newSize >= 4 * kHugePage) {
        const auto at = reinterpret_cast<std::uintptr_t>(data_);
        const auto begin = (at + kHugePage - 1) & ~(kHugePage - 1);
        const auto end = (at + newSize) & ~(kHugePage - 1);
        if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#endif
}

void ByteBuffer::shrink(std::size_t newSize) {
    if (newSize >= size_) return;
    const std::size_t cut = size_ - newSize;
    // Small cuts keep the block: moving it would cost more than it frees.
    if (newSize == 0 || (cut >= (std::size_t{1} << 20) && cut >= size_ / 8)) {
        resize(newSize);
    } else {
        size_ = newSize;
    }
}

// ---- helpers ----------------------------------------------------------------

namespace {

constexpr std::size_t kWriteBufferSize = std::size_t{1} << 20;
constexpr std::size_t kReadChunk = std::size_t{64} << 10;

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool runningAsRoot() { return ::geteuid() == 0; }

// Closes a descriptor on scope exit unless released.
class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) sys::close(fd_);  // reader's close: its result tells nothing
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

// Lock failures that mean "this file system keeps no locks" rather than
// "someone else holds one"; the file is then used without a lock.
bool locksUnsupported(int err) {
    return err == EINVAL || err == ENOLCK || err == EOPNOTSUPP;
}

// Opens a regular file for reading under a shared lock. The type is checked
// before opening so that a FIFO or a device is never opened, and again after
// (O_NONBLOCK keeps even a swapped-in FIFO from blocking the open).
int openForReading(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throwIoError(errno, IoOp::Open, path);
    if (!S_ISREG(st.st_mode)) throw EInOutError(kIoAccessDenied, path);
    // Root passes every permission check; a file nobody may read still counts
    // as closed to reading.
    if (runningAsRoot() && (st.st_mode & 0444) == 0) throw EInOutError(kIoAccessDenied, path);

    const int fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throwIoError(errno, IoOp::Open, path);
    FdGuard guard(fd);
    if (::fstat(fd, &st) != 0) throwIoError(errno, IoOp::Open, path);
    if (!S_ISREG(st.st_mode)) throw EInOutError(kIoAccessDenied, path);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (sys::lockWholeFile(fd, F_RDLCK) != 0 && !locksUnsupported(errno))
        throwIoError(errno, IoOp::Lock, path);
    return guard.release();
}

}  // namespace

bool fileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

ByteBuffer readWholeFile(const std::string& path) {
    FdGuard fd(openForReading(path));
    struct stat st {};
    std::size_t expected = 0;
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) expected = static_cast<std::size_t>(st.st_size);

    // One byte more than the file's size, so that the read which finds the
    // end does not need a larger block; a file that grows meanwhile is read
    // to its new end.
    ByteBuffer buf(expected + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == buf.size()) buf.resize(std::max(used * 2, kReadChunk));
        const ssize_t got = sys::read(fd.get(), buf.data() + used, buf.size() - used);
        if (got < 0) throwIoError(errno, IoOp::Read, path);
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    buf.shrink(used);
    return buf;
}

std::string readFirstLineBytes(const std::string& path) {
    FdGuard fd(openForReading(path));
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

// ---- AtomicFileWriter -------------------------------------------------------

namespace {

constexpr int kMaxLinkDepth = 40;

// Follows symbolic links in the last part of the name, also a dangling one:
// replacing a link's target means writing where the link leads.
std::string resolveLinks(const std::string& path, const std::string& target) {
    std::string current = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string dest(static_cast<std::size_t>(std::max<off_t>(st.st_size, 255)) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), dest.data(), dest.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= dest.size()) return current;
        dest.resize(static_cast<std::size_t>(n));
        current = dest.front() == '/' ? dest : folderOf(current) + "/" + dest;
    }
    throw EInOutError(ioCodeFromErrno(ELOOP, IoOp::Create, target), target);
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

struct AtomicFileWriter::Impl {
    std::string target;    // the name the caller gave, for messages
    std::string resolved;  // the file that gets replaced
    std::string tempPath;  // empty once renamed or removed
    int tempFd = -1;
    int oldFd = -1;        // the existing file, holding our write lock
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
    int failedCode = 0;
    bool committed = false;

    // Closes and removes the temporary file. Straight system calls: cleaning
    // up must work even when every counted call fails.
    void discard() {
        if (tempFd >= 0) ::close(tempFd);
        tempFd = -1;
        if (!tempPath.empty()) ::unlink(tempPath.c_str());
        tempPath.clear();
        if (oldFd >= 0) ::close(oldFd);
        oldFd = -1;
    }

    // Removes the temporary file before the error reaches the caller, so
    // nothing is left behind even while the writer object still lives.
    [[noreturn]] void fail(int err, IoOp op) {
        failedCode = ioCodeFromErrno(err, op, target);
        discard();
        throw EInOutError(failedCode, target);
    }

    void checkUsable() const {
        if (failedCode != 0) throw EInOutError(failedCode, target);
        if (committed) throw std::logic_error("AtomicFileWriter used after commit");
    }

    void flush() {
        if (used == 0) return;
        if (sys::writeFull(tempFd, buffer.get(), used) != 0) fail(errno, IoOp::Write);
        used = 0;
    }

    ~Impl() { discard(); }
};

AtomicFileWriter::AtomicFileWriter(std::string target)
    : target_(std::move(target)), impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.target = target_;
    if (target_.empty()) throw EInOutError(kIoPathNotFound, target_);
    d.resolved = resolveLinks(target_, target_);

    const std::string folder = folderOf(d.resolved);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) throwIoError(errno, IoOp::Create, target_);
    if (!S_ISDIR(st.st_mode)) throw EInOutError(kIoPathNotFound, target_);
    // The new file is made in the folder, so a folder nobody may write to
    // refuses the write, for root too.
    if (runningAsRoot() && (st.st_mode & 0222) == 0) throw EInOutError(kIoAccessDenied, target_);

    mode_t mode = 0666 & ~currentUmask();
    bool replacing = false;
    if (::stat(d.resolved.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) throw EInOutError(kIoAccessDenied, target_);
        if (runningAsRoot() && (st.st_mode & 0222) == 0) throw EInOutError(kIoAccessDenied, target_);
        // Opened for writing without truncation: the open fails exactly where
        // rewriting the file in place would, and the descriptor carries the
        // write lock that keeps other writers and readers out until commit.
        d.oldFd = sys::open(d.resolved.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (d.oldFd < 0) d.fail(errno, IoOp::Open);
        if (::fstat(d.oldFd, &st) != 0) d.fail(errno, IoOp::Open);
        if (!S_ISREG(st.st_mode)) d.fail(EACCES, IoOp::Open);
        if (sys::lockWholeFile(d.oldFd, F_WRLCK) != 0 && !locksUnsupported(errno))
            d.fail(errno, IoOp::Lock);
        mode = st.st_mode & 07777;
        replacing = true;
    } else if (errno != ENOENT) {
        d.fail(errno, IoOp::Create);
    }

    // ".<name>.XXXXXX" beside the target; the name part is cut so that the
    // pattern stays within the longest file name.
    std::string pattern = folder + "/." + nameOf(d.resolved).substr(0, 200) + ".XXXXXX";
    d.tempFd = sys::mkostemp(pattern.data(), O_CLOEXEC);
    if (d.tempFd < 0) d.fail(errno, IoOp::Create);
    d.tempPath = pattern;

    if (replacing) {
        // Keeps the owner where we may (root replacing another user's file);
        // not being allowed to is no reason to fail.
        if (::fchown(d.tempFd, st.st_uid, st.st_gid) != 0) { /* stays ours */ }
    }
    // After fchown, which may clear set-id bits.
    if (sys::fchmod(d.tempFd, mode) != 0) d.fail(errno, IoOp::Create);
    d.buffer = std::make_unique_for_overwrite<char[]>(kWriteBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::write(std::string_view bytes) {
    Impl& d = *impl_;
    d.checkUsable();
    if (bytes.size() <= kWriteBufferSize - d.used) {
        std::memcpy(d.buffer.get() + d.used, bytes.data(), bytes.size());
        d.used += bytes.size();
        return;
    }
    d.flush();
    if (bytes.size() >= kWriteBufferSize) {
        if (sys::writeFull(d.tempFd, bytes.data(), bytes.size()) != 0) d.fail(errno, IoOp::Write);
    } else {
        std::memcpy(d.buffer.get(), bytes.data(), bytes.size());
        d.used = bytes.size();
    }
}

void AtomicFileWriter::commit() {
    Impl& d = *impl_;
    d.checkUsable();
    d.flush();
    if (sys::fsync(d.tempFd) != 0) d.fail(errno, IoOp::Sync);
    const int fd = d.tempFd;
    d.tempFd = -1;
    // close() can report a write error that the file system deferred.
    if (sys::close(fd) != 0) d.fail(errno, IoOp::Close);
    if (sys::rename(d.tempPath.c_str(), d.resolved.c_str()) != 0) d.fail(errno, IoOp::Rename);
    d.tempPath.clear();
    d.committed = true;

    // Makes the rename itself durable. The new file is in place by now, so a
    // failure here is not reported as a failed write.
    const int dirFd = ::open(folderOf(d.resolved).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    d.discard();  // releases the old file and its lock
}

void writeWholeFile(const std::string& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

}  // namespace rq
