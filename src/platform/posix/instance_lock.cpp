#include "platform/instance_lock.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/sys_calls.h"

namespace rq {
namespace {

// Other names tried when "rowquill-<uid>" under the temporary folder is not
// ours (someone else made it, or made it a link): a user who plants one name
// must not keep this user's program from starting.
constexpr int kFallbackTries = 10;

// A folder only this user can write into: nobody else can swap the lock file
// for a link or hold it to keep the program from starting.
bool isPrivateFolder(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The folder must be the user's own: a link is followed only when it leads
// to such a folder (some systems make /run/user/<uid> a link).
bool usableRuntimeDir(const std::string& dir) {
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && isPrivateFolder(st);
}

std::string withoutTrailingSlashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir == "/" ? "" : dir;
}

// Makes the folder if it is missing and checks it without following a link.
bool privateFolderAt(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && isPrivateFolder(st);
}

std::string safeFileName(const std::string& name) {
    std::string out = name.empty() ? "instance" : name;
    for (char& c : out)
        if (c == '/') c = '_';
    return out;
}

}  // namespace

std::string InstanceLock::runtimeFolder(const LockPlaces& places) {
    const std::string uid = std::to_string(::geteuid());
    const std::string runtime = withoutTrailingSlashes(places.userRuntimeBase) + "/" + uid;
    if (usableRuntimeDir(runtime)) return runtime + "/";
    const std::string first = withoutTrailingSlashes(places.temporaryFolder) + "/rowquill-" + uid;
    for (int i = 0; i <= kFallbackTries; ++i) {
        const std::string dir = i == 0 ? first : first + "-" + std::to_string(i);
        if (privateFolderAt(dir)) return dir + "/";
    }
    return {};
}

InstanceLock::InstanceLock(const std::string& name, const LockPlaces& places) {
    const std::string folder = runtimeFolder(places);
    if (folder.empty()) {
        unguarded_ = true;
        return;
    }
    const std::string file = folder + safeFileName(name) + ".lock";
    // Created and locked in one go; a second copy finds the lock taken no
    // matter how close together both start.
    const int fd = sys::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        unguarded_ = true;
        return;
    }
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            path_ = file;  // taken by another copy
        } else {
            unguarded_ = true;  // this file system keeps no locks
        }
        return;
    }
    fd_ = fd;
    path_ = file;
}

InstanceLock::~InstanceLock() {
    // The file stays: removing it would let a copy starting now lock a new
    // file while a third still waits on the old one.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace rq
