// errno values as the program's I/O codes.
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/io_codes.h"
#include "platform/io_error.h"
#include "platform/path_names.h"

namespace rq {

using namespace io_code;

PathKind io_code::pathKind(const std::string& path) {
    struct stat st {};
    // stat follows links, so a dangling link counts as Missing; a failure such as EACCES proves
    // nothing about the name and gives Unknown.
    if (::stat(path.c_str(), &st) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? PathKind::Missing : PathKind::Unknown;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return S_ISREG(st.st_mode) ? PathKind::RegularFile : PathKind::Other;
}

bool io_code::folderRefusesWriting(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Root passes the access check below whatever the mode bits say, so a folder without any write
    // bit is caught here first.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return ::access(folder.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

bool io_code::readableOrMissing(const std::string& path) {
    return ::access(path.c_str(), R_OK) == 0 || errno == ENOENT;
}

int ioCodeFromErrno(int err, IoOp op, const std::string& path) {
    // Must come before the switch, which would turn a lock's EACCES into access denied.
    if (op == IoOp::Lock && (err == EAGAIN || err == EACCES || err == EWOULDBLOCK))
        return kIoSharingViolation;
    switch (err) {
        case ENOENT:
            // A missing file in an existing folder is "not found"; a missing
            // folder, or a name that cannot be a file at all, is a bad name.
            if (path.empty() || op == IoOp::Create) return kIoPathNotFound;
            // For "a/b.txt", code 2 when folder "a" exists and 3 when it does not.
            return pathKind(folderOf(path)) == PathKind::Folder ? kIoFileNotFound : kIoPathNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case EINVAL:
        case ELOOP:
            return kIoPathNotFound;
        case EMFILE:
        case ENFILE:
            return kIoTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ENXIO:
            return kIoAccessDenied;
        case ENOSPC:
        case EDQUOT:
            return kIoDiskFull;
        case ETXTBSY:
        case EBUSY:
            return kIoSharingViolation;
        case EIO:
            // Only a failed read is a read fault; EIO from a sync or close counts as a write
            // fault, since deferred writes surface there.
            return op == IoOp::Read ? kReadFault : kWriteFault;
        case EPIPE:
            // On Linux EPIPE is 32, the number of the sharing violation, so it must not pass
            // through unchanged.
            return kBrokenPipe;
        case EFBIG:
            return kFileTooLarge;
        // Linux numbers several of these like codes with another meaning: ENETDOWN is 100 (read
        // past the end), ENETUNREACH 101 (disk full).
        case ENETDOWN:
        case ENETUNREACH:
        case ENETRESET:
        case ECONNABORTED:
        case ECONNRESET:
        case EISCONN:
            return kNetworkError;
        default:
            // Other errno values pass through as they are, unless the number already has a fixed
            // text, which would then describe an unrelated failure.
            return (err <= 0 || hasTextOfItsOwn(err)) ? kGeneralFailure : err;
    }
}

void throwIoError(int err, IoOp op, const std::string& path) {
    throw EInOutError(ioCodeFromErrno(err, op, path), path);
}

}  // namespace rq
