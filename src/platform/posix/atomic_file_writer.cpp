#include "platform/atomic_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/io_error.h"
#include "platform/posix/link_rules.h"
#include "platform/path_names.h"
#include "platform/posix/sys_calls.h"
#include "platform/temp_names.h"

namespace rq {

namespace {

bool allDigits(std::string_view s) {
    return !s.empty() && s.size() < 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The descriptor number when `path` names one of this process's own open
// descriptors: a name in /proc/self/fd (whatever way the folder is reached:
// /dev/fd, /proc/<our pid>/fd, /proc/thread-self/fd). -1 otherwise.
int ownDescriptorOf(const std::string& path) {
    const std::string name = nameOf(path);
    if (!allDigits(name)) return -1;
    char* real = ::realpath(folderOf(path).c_str(), nullptr);
    if (!real) return -1;
    const std::string folder(real);
    std::free(real);
    const std::string self = "/proc/" + std::to_string(::getpid());
    const bool ours = folder == self + "/fd" || (folder.rfind(self + "/task/", 0) == 0 && folder.size() > 3 &&
                                                 folder.compare(folder.size() - 3, 3, "/fd") == 0);
    return ours ? std::stoi(name) : -1;
}

// Where a write to `path` lands: the file that gets replaced, with symbolic
// links in the last part of the name followed (a dangling one too), or one
// of our own descriptors ("-" is standard output; /dev/stdout and
// /proc/self/fd/N lead to theirs), which is written as a stream.
struct WriteTarget {
    std::string path;
    int streamFd = -1;
};

WriteTarget resolveTarget(const std::string& target) {
    if (target == "-") return {target, STDOUT_FILENO};
    std::string current = target;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        if (const int fd = ownDescriptorOf(current); fd >= 0) return {current, fd};
        std::optional<std::string> next = followLink(current, target);
        if (!next) return {current};
        current = std::move(*next);
    }
    throw EInOutError(ioCodeFromErrno(ELOOP, IoOp::Create, target), target);
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Removes the temporary files that an earlier write of the same target left
// when it was killed. Only a file that is provably ours goes: its name has
// our marker and ending (temp_names.h), it is a regular file (not a link)
// owned by our user, and nobody holds its write lock (a writer holds it from
// creation to rename). The file is removed while we hold its lock, and only
// if the name still leads to the file we locked. Anything else in the folder
// is left alone, and any failure here only means the file stays.
void removeStaleTemporaries(const std::string& folder, const std::string& prefix) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!temp_names::isTemporaryName(name, std::string_view(prefix))) continue;
        const std::string path = folder + "/" + std::string(name);
        struct stat before {};
        if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) || before.st_uid != ::geteuid())
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        // A read lock is enough to tell: it conflicts with the writer's
        // write lock, and a new writer cannot lock the file while we hold it.
        struct flock lk {};
        lk.l_type = F_RDLCK;
        lk.l_whence = SEEK_SET;
        struct stat opened {};
        struct stat now {};
        if (::fcntl(fd, F_OFD_SETLK, &lk) == 0 && ::fstat(fd, &opened) == 0 &&
            ::lstat(path.c_str(), &now) == 0 && opened.st_dev == now.st_dev && opened.st_ino == now.st_ino &&
            opened.st_ino == before.st_ino && opened.st_nlink == 1)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

struct AtomicFileWriter::Impl {
    std::string target;      // the name the caller gave, for messages
    std::string resolved{};  // the file that gets replaced
    std::string tempPath{};  // empty once renamed or removed
    int tempFd = -1;
    int lockFd = -1;    // second descriptor of the temporary file: keeps its
                        // lock from the close in commit() to the rename
    int oldFd = -1;     // the existing file, holding our write lock
    int streamFd = -1;  // standard output or another own descriptor
    mode_t mode = 0;    // the new file's, and its owner when it replaces one
    bool replacing = false;
    uid_t owner = 0;
    gid_t group = 0;

    std::uint64_t written = 0;  // bytes in the temporary file so far
    std::uint64_t kicked = 0;   // of those, handed to the disk early

    // Starts the disk's write of what came since the last start, every few
    // megabytes. The bytes would otherwise sit in memory until the fsync in
    // commit(), which would then wait for all of them at once; this way the
    // disk writes while the rest is still being made. Only advice: errors
    // are left to the fsync to report.
    void startWriteBack() {
#if defined(__linux__)
        constexpr std::uint64_t kStep = std::uint64_t{8} << 20;
        if (written - kicked < kStep) return;
        (void)::sync_file_range(tempFd, static_cast<off_t>(kicked), static_cast<off_t>(written - kicked),
                                SYNC_FILE_RANGE_WRITE);
        kicked = written;
#endif
    }

    int outFd() const { return streamFd >= 0 ? streamFd : tempFd; }

    // Closes and removes the temporary file. Straight system calls: cleaning
    // up must work even when every counted call fails.
    void discard() {
        if (!tempPath.empty()) ::unlink(tempPath.c_str());
        tempPath.clear();
        if (tempFd >= 0) ::close(tempFd);
        tempFd = -1;
        if (lockFd >= 0) ::close(lockFd);
        lockFd = -1;
        if (oldFd >= 0) ::close(oldFd);
        oldFd = -1;
    }

    // Removes the temporary file before the error reaches the caller, so
    // nothing is left behind even while the writer object still lives.
    [[noreturn]] void fail(int err, IoOp op) {
        const int code = ioCodeFromErrno(err, op, target);
        discard();
        throw EInOutError(code, target);
    }

    // Makes the temporary file and takes its write lock. A stale-file sweep
    // of another writer may lock and remove a new file in the moment before
    // we lock it; such a file is given up and another one made.
    void createTemporary(const std::string& folder) {
        for (int attempt = 0;; ++attempt) {
            std::string pattern = folder + "/" + temp_names::nameFor(resolved, "XXXXXX");
            tempFd = sys::mkostemps(pattern.data(), static_cast<int>(temp_names::kEnding.size()), O_CLOEXEC);
            if (tempFd < 0) fail(errno, IoOp::Create);
            tempPath = pattern;
            struct stat st {};
            if (sys::lockWholeFile(tempFd, F_WRLCK) != 0) {
                if (sys::locksUnsupported(errno)) return;
                if ((errno != EAGAIN && errno != EACCES) || attempt >= 3) fail(errno, IoOp::Lock);
            } else if (::fstat(tempFd, &st) == 0 && st.st_nlink > 0) {
                lockFd = ::fcntl(tempFd, F_DUPFD_CLOEXEC, 0);
                return;
            }
            ::close(tempFd);  // swept away: not ours to unlink any more
            tempFd = -1;
            tempPath.clear();
            if (attempt >= 3) fail(EAGAIN, IoOp::Lock);
        }
    }

    ~Impl() { discard(); }
};

void AtomicFileWriter::ImplDelete::operator()(Impl* impl) const noexcept { delete impl; }

AtomicFileWriter::Impl* AtomicFileWriter::newImpl(const std::string& target) { return new Impl{target}; }

bool AtomicFileWriter::resolveStream() {
    Impl& d = *impl_;
    checkLinksFollowable(target_);
    const WriteTarget where = resolveTarget(target_);
    d.resolved = where.path;
    d.streamFd = where.streamFd;
    return d.streamFd >= 0;
}

std::string AtomicFileWriter::checkFolder() {
    const std::string folder = folderOf(impl_->resolved);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) throwIoError(errno, IoOp::Create, target_);
    if (!S_ISDIR(st.st_mode)) throw EInOutError(kIoPathNotFound, target_);
    // The new file is made in the folder, so a folder nobody may write to
    // refuses the write, for root too.
    if (sys::runningAsRoot() && (st.st_mode & 0222) == 0) throw EInOutError(kIoAccessDenied, target_);
    return folder;
}

void AtomicFileWriter::holdExisting() {
    Impl& d = *impl_;
    d.mode = 0666 & ~currentUmask();
    struct stat st {};
    if (::stat(d.resolved.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) throw EInOutError(kIoAccessDenied, target_);
        if (sys::runningAsRoot() && (st.st_mode & 0222) == 0) throw EInOutError(kIoAccessDenied, target_);
        // Opened for writing without truncation: the open fails exactly where
        // rewriting the file in place would, and the descriptor carries the
        // write lock that keeps other writers and readers out until commit.
        d.oldFd = sys::open(d.resolved.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (d.oldFd < 0) d.fail(errno, IoOp::Open);
        if (::fstat(d.oldFd, &st) != 0) d.fail(errno, IoOp::Open);
        if (!S_ISREG(st.st_mode)) d.fail(EACCES, IoOp::Open);
        if (sys::lockWholeFile(d.oldFd, F_WRLCK) != 0 && !sys::locksUnsupported(errno))
            d.fail(errno, IoOp::Lock);
        d.mode = st.st_mode & 07777;
        d.replacing = true;
        d.owner = st.st_uid;
        d.group = st.st_gid;
    } else if (errno != ENOENT) {
        d.fail(errno, IoOp::Create);
    }
}

void AtomicFileWriter::sweepTemporaries(const std::string& folder) {
    removeStaleTemporaries(folder, temp_names::prefixFor(impl_->resolved));
}

void AtomicFileWriter::makeTemporary(const std::string& folder) {
    Impl& d = *impl_;
    d.createTemporary(folder);
    if (d.replacing) {
        // Keeps the owner where we may (root replacing another user's file);
        // not being allowed to is no reason to fail.
        if (::fchown(d.tempFd, d.owner, d.group) != 0) { /* stays ours */
        }
    }
    // After fchown, which may clear set-id bits.
    if (sys::fchmod(d.tempFd, d.mode) != 0) d.fail(errno, IoOp::Create);
}

bool AtomicFileWriter::isStream() const noexcept { return impl_->streamFd >= 0; }

bool AtomicFileWriter::canCreateBeside(const std::string& target) {
    Impl probe{target};
    probe.resolved = target;
    try {
        probe.createTemporary(folderOf(target));
    } catch (const EInOutError&) {
        return false;
    }
    // A folder where the file stays (append-only) would keep the writer's
    // rename from replacing anything too.
    const bool removed = ::unlink(probe.tempPath.c_str()) == 0;
    probe.tempPath.clear();
    return removed;
}

void AtomicFileWriter::writeThrough(const char* bytes, std::size_t n) {
    Impl& d = *impl_;
    if (sys::writeFull(d.outFd(), bytes, n) != 0) d.fail(errno, IoOp::Write);
    if (d.streamFd < 0) {
        d.written += n;
        d.startWriteBack();
    }
}

void AtomicFileWriter::closeTemporary() {
    Impl& d = *impl_;
    if (sys::fsync(d.tempFd) != 0) d.fail(errno, IoOp::Sync);
    const int fd = d.tempFd;
    d.tempFd = -1;
    // close() can report a write error that the file system deferred.
    if (sys::close(fd) != 0) d.fail(errno, IoOp::Close);
}

void AtomicFileWriter::discardTemporary() noexcept { impl_->discard(); }

void AtomicFileWriter::moveIntoPlace() {
    Impl& d = *impl_;
    if (sys::rename(d.tempPath.c_str(), d.resolved.c_str()) != 0) d.fail(errno, IoOp::Rename);
    d.tempPath.clear();

    // Makes the rename itself durable. The new file is in place by now, so a
    // failure here is not reported as a failed write.
    const int dirFd = ::open(folderOf(d.resolved).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    d.discard();  // releases the old file and the locks
}

bool isSameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    if (::stat(a.c_str(), &sa) != 0) return false;
    struct stat sb {};
    const WriteTarget where = [&] {
        try {
            return resolveTarget(b);
        } catch (const EInOutError&) {
            return WriteTarget{b};
        }
    }();
    const int rc = where.streamFd >= 0 ? ::fstat(where.streamFd, &sb) : ::stat(where.path.c_str(), &sb);
    return rc == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isStreamTarget(const std::string& target) {
    try {
        return resolveTarget(target).streamFd >= 0;
    } catch (const EInOutError&) {
        return false;
    }
}

}  // namespace rq
