#include "platform/io_error.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "platform/path_names.h"

namespace rq {
namespace {

// Codes for failures that have no text of their own; they are shown as
// "I/O エラー (n)". They are used where the errno number itself would fall on a
// code that has a text (EIO is 5, EPIPE 32, ENETUNREACH 101, ...) and the
// message would then name the wrong cause.
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;
constexpr int kGeneralFailure = 31;
constexpr int kNetworkError = 59;
constexpr int kBrokenPipe = 109;
constexpr int kFileTooLarge = 223;  // beyond the file size limit (ulimit -f)

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool hasTextOfItsOwn(int code) {
    switch (code) {
        case kIoFileNotFound:
        case kIoPathNotFound:
        case kIoTooManyOpenFiles:
        case kIoAccessDenied:
        case kIoSharingViolation:
        case kIoReadPastEnd:
        case kIoDiskFull:
        case kIoNotNumeric:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string ioErrorText(int code) {
    switch (code) {
        case kIoFileNotFound:
            return "ファイルが見つかりません";
        case kIoPathNotFound:
            return "不正なファイル名です";
        case kIoTooManyOpenFiles:
            return "オープンしたファイルが多すぎます";
        case kIoAccessDenied:
            return "ファイルへのアクセスが拒否されました";
        case kIoReadPastEnd:
            return "ファイルの末尾以降を読み込みました";
        case kIoDiskFull:
            return "ディスクがいっぱいです";
        case kIoNotNumeric:
            return "入力値が数値ではありません";
        default: {
            char text[48];
            std::snprintf(text, sizeof text, "I/O エラー (%d)", code);
            return text;
        }
    }
}

int ioCodeFromErrno(int err, IoOp op, const std::string& path) {
    if (op == IoOp::Lock && (err == EAGAIN || err == EACCES || err == EWOULDBLOCK))
        return kIoSharingViolation;
    switch (err) {
        case ENOENT:
            // A missing file in an existing folder is "not found"; a missing
            // folder, or a name that cannot be a file at all, is a bad name.
            if (path.empty() || op == IoOp::Create) return kIoPathNotFound;
            return isFolder(folderOf(path)) ? kIoFileNotFound : kIoPathNotFound;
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
            return op == IoOp::Read ? kReadFault : kWriteFault;
        case EPIPE:
            return kBrokenPipe;
        case EFBIG:
            return kFileTooLarge;
        case ENETDOWN:
        case ENETUNREACH:
        case ENETRESET:
        case ECONNABORTED:
        case ECONNRESET:
        case EISCONN:
            return kNetworkError;
        default:
            return (err <= 0 || hasTextOfItsOwn(err)) ? kGeneralFailure : err;
    }
}

EInOutError::EInOutError(int code, std::string path)
    : std::runtime_error(ioErrorText(code)), code_(code), path_(std::move(path)) {}

void throwIoError(int err, IoOp op, const std::string& path) {
    throw EInOutError(ioCodeFromErrno(err, op, path), path);
}

}  // namespace rq
