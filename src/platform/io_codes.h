#pragma once
// The I/O codes without a text of their own that the two mappings from the
// system's errors use (io_error.h); they are shown as "I/O エラー (n)". The
// numbers are those Windows gives the same failures. On POSIX systems they
// stand in where the errno number itself would fall on a code that has a
// text (EIO is 5, EPIPE 32, ENETUNREACH 101, ...) and the message would then
// name the wrong cause.
#include <string>

namespace rq::io_code {

inline constexpr int kWriteFault = 29;
inline constexpr int kReadFault = 30;
inline constexpr int kGeneralFailure = 31;
inline constexpr int kNetworkError = 59;
inline constexpr int kBrokenPipe = 109;
inline constexpr int kFileTooLarge = 223;  // beyond the file size limit

// True for the codes io_error.h names, which have a text of their own.
bool hasTextOfItsOwn(int code);

// What a name leads to now, links followed, as the causes of failures
// (ioErrorCause) tell them apart: Missing when no such name exists (or a
// part of the way is no folder), Other for a FIFO, a device and the like,
// Unknown when the system does not say (no right to look). Each system's
// side answers it.
enum class PathKind { Missing, Folder, RegularFile, Other, Unknown };
PathKind pathKind(const std::string& path);

// True when `folder` is there but takes no new file: no write right in its
// mode (a write is refused by the program for root too), or a read-only
// file system. A system that cannot tell answers false.
bool folderRefusesWriting(const std::string& folder);

// True when the name leads to a file that may be read, or to nothing: a
// refusal at such a name is not the file's own.
bool readableOrMissing(const std::string& path);

}  // namespace rq::io_code
