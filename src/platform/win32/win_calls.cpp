/*
 * Hands file operations to Win32, turning UTF-8 names into UTF-16 just before the call. An
 * injected failure and a real one look alike to the caller: a false or INVALID_HANDLE_VALUE
 * result, with the code to be read before another system call replaces it. Reads may stop short
 * and report their count through `got`, whereas the write loops until everything is out.
 */
#include "platform/win32/win_calls.h"

#include <algorithm>
#include <climits>

#include "platform/fault_injection.h"

namespace rq::win {
namespace {

// True when the fault hook says this call fails; its code is then the
// last error.
bool injected() {
    const int err = fault::check();
    if (err == 0) return false;
    ::SetLastError(static_cast<DWORD>(err));
    return true;
}

// One call of ReadFile or WriteFile takes at most a DWORD of bytes.
constexpr std::size_t kMaxPerCall = std::size_t{1} << 30;

}  // namespace

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The first call only measures. With an explicit length no terminator is counted, so n is the
    // exact size: the two UTF-8 bytes of "é" give n = 1.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

HANDLE createFile(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    if (injected()) return INVALID_HANDLE_VALUE;
    return ::CreateFileW(widen(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
}

bool readFile(HANDLE file, void* buffer, std::size_t n, std::size_t& got) {
    got = 0;
    if (injected()) return false;
    DWORD read = 0;
    // The cap comes before the cast: a request of 4 GiB would otherwise become a DWORD of 0. At
    // the end of the file the call succeeds with got = 0.
    if (!::ReadFile(file, buffer, static_cast<DWORD>(std::min(n, kMaxPerCall)), &read, nullptr)) return false;
    got = read;
    return true;
}

bool readFileAt(HANDLE file, std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got) {
    got = 0;
    if (injected()) return false;
    OVERLAPPED at{};
    // The offset travels in two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!::ReadFile(file, buffer, static_cast<DWORD>(std::min(n, kMaxPerCall)), &read, &at)) return false;
    got = read;
    return true;
}

bool writeFull(HANDLE file, const char* bytes, std::size_t n) {
    while (n > 0) {
        // Asked again for each piece, so an injected failure can leave the earlier pieces written.
        if (injected()) return false;
        DWORD put = 0;
        if (!::WriteFile(file, bytes, static_cast<DWORD>(std::min(n, kMaxPerCall)), &put, nullptr))
            return false;
        if (put == 0) {  // no progress and no error: treat as a full disk
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        bytes += put;
        n -= put;
    }
    return true;
}

bool flushFile(HANDLE file) {
    if (injected()) return false;
    return ::FlushFileBuffers(file) != 0;
}

bool closeFile(HANDLE file) {
    if (injected()) {
        // CloseHandle may change the last error, so the injected code is kept across it.
        const DWORD err = ::GetLastError();
        ::CloseHandle(file);  // an injected failure must not leak the handle
        ::SetLastError(err);
        return false;
    }
    return ::CloseHandle(file) != 0;
}

bool replaceWith(const std::string& from, const std::string& to) {
    if (injected()) return false;
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, so both names must be on the
    // same one.
    return ::MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace rq::win
