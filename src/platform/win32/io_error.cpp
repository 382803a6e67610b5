// Win32 error codes as the program's I/O codes: mostly the same numbers,
// since the codes the program knows by name are the system's own.
#include "platform/io_codes.h"
#include "platform/io_error.h"
#include "platform/win32/win_calls.h"

namespace rq {

using namespace io_code;

PathKind io_code::pathKind(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(win::widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = ::GetLastError();
        return (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) ? PathKind::Missing
                                                                             : PathKind::Unknown;
    }
    // Attributes tell folders from the rest only: a device or a pipe
    // (NUL, \\.\pipe\...) counts as a file here.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::RegularFile;
}

// A folder's rights are in its access list, which the cause need not read:
// the general access-denied cause names what to check.
bool io_code::folderRefusesWriting(const std::string&) { return false; }

bool io_code::readableOrMissing(const std::string&) { return true; }

int ioCodeFromWin32(unsigned long err, IoOp op) {
    switch (err) {
        case ERROR_FILE_NOT_FOUND:
            // Making a file whose name is missing means the name is bad.
            return op == IoOp::Create ? kIoPathNotFound : kIoFileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_DRIVE:
        case ERROR_DIRECTORY:
        case ERROR_BAD_NETPATH:
        case ERROR_CANT_RESOLVE_FILENAME:
            return kIoPathNotFound;
        case ERROR_TOO_MANY_OPEN_FILES:
            return kIoTooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_INVALID_ACCESS:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_CANNOT_MAKE:
            return kIoAccessDenied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return kIoSharingViolation;
        case ERROR_HANDLE_EOF:
            return kIoReadPastEnd;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case 1295:  // ERROR_DISK_QUOTA_EXCEEDED, missing from some headers
            return kIoDiskFull;
        case ERROR_NO_DATA:  // the pipe is being closed
            return kBrokenPipe;
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR:
        case ERROR_NETWORK_UNREACHABLE:
            return kNetworkError;
        default:
            return (err == 0 || err > 0x7FFFFFFF || hasTextOfItsOwn(static_cast<int>(err)))
                       ? kGeneralFailure
                       : static_cast<int>(err);
    }
}

void throwIoError(int err, IoOp op, const std::string& path) {
    throw EInOutError(ioCodeFromWin32(static_cast<unsigned long>(err), op), path);
}

}  // namespace rq
