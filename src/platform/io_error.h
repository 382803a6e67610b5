#pragma once
// File failures as the program reports them: a numeric code (2 file not
// found, 3 bad path, 4 too many open files, 5 access denied, 32 sharing
// violation, 100 read past the end, 101 disk full, 106 not numeric; any other
// number is a general I/O error) and a fixed Japanese text per code.
#include <stdexcept>
#include <string>

namespace rq {

// Codes the program's messages know by name.
enum IoCode : int {
    kIoFileNotFound = 2,
    kIoPathNotFound = 3,
    kIoTooManyOpenFiles = 4,
    kIoAccessDenied = 5,
    kIoSharingViolation = 32,
    kIoReadPastEnd = 100,
    kIoDiskFull = 101,
    kIoNotNumeric = 106,
};

// The fixed text for a code, UTF-8: "ファイルが見つかりません" for 2, ...,
// "I/O エラー (%d)" for codes without a text of their own.
std::string ioErrorText(int code);

// What the fixed text leaves out: why the operation on `path` failed, in
// plain words, one or two Japanese sentences each ending with "。" (UTF-8).
// Both front ends show it, the window below its box's text, the
// command-line tool after its message. Some causes look at the file system
// now: a missing folder is told from a bad name by whether the folder part
// of `path` exists, a folder or a device from a file the access rights
// refuse. Empty for codes whose cause the program cannot name (an errno
// value or Win32 code of its own) and for codes that are no file failure.
std::string ioErrorCause(int code, const std::string& path);

// What the failing call was doing; ENOENT means "file not found" when
// opening an existing file but "path not found" when its folder is missing.
// Lock: taking the share lock; EAGAIN/EACCES there mean another process
// holds a conflicting lock (code 32).
enum class IoOp { Open, Create, Read, Write, Sync, Rename, Close, Lock };

#ifdef _WIN32
// Maps a Win32 error code (GetLastError) to an I/O code. The codes the
// program knows by name are the system's own numbers; a Win32 code that
// would fall on one of them with another meaning is a general failure.
int ioCodeFromWin32(unsigned long err, IoOp op);
#else
// Maps an errno value to an I/O code. `path` is the file concerned (used to
// tell a missing file from a missing folder).
int ioCodeFromErrno(int err, IoOp op, const std::string& path);
#endif

// A failed file operation. what() is exactly ioErrorText(code()), so the
// window shows the code's fixed text and nothing else; path() names the
// file for front ends that want to say which file it was (the command-line
// tool does).
class EInOutError : public std::runtime_error {
public:
    EInOutError(int code, std::string path);
    int code() const noexcept { return code_; }
    const std::string& path() const noexcept { return path_; }

private:
    int code_;
    std::string path_;
};

// Throws EInOutError for the system's error `err` on `path`: an errno value
// on POSIX systems, a Win32 error code on Windows.
[[noreturn]] void throwIoError(int err, IoOp op, const std::string& path);

}  // namespace rq
