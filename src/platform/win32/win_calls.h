#pragma once
// The platform layer's Win32 file calls. As on POSIX systems, each one first
// asks the fault hook (fault_injection.h) whether it should fail; a failure
// leaves its code in GetLastError(). Calls made only to clean up after a
// failure go straight to the system.
//
// File names are UTF-8 inside the program and UTF-16 at the system
// boundary; the conversions are here.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rq::win {

// UTF-8 to UTF-16 and back. Bytes that are not UTF-8 become U+FFFD (a name
// holding them names no file, which the open then reports).
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// CreateFileW on a UTF-8 name.
HANDLE createFile(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
// One ReadFile of at most n bytes (n is capped at what one call can take).
bool readFile(HANDLE file, void* buffer, std::size_t n, std::size_t& got);
// The same from the file's byte `offset` (the file pointer is left after
// the bytes read).
bool readFileAt(HANDLE file, std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got);
// Writes all of n bytes, going on after short writes.
bool writeFull(HANDLE file, const char* bytes, std::size_t n);
bool flushFile(HANDLE file);
bool closeFile(HANDLE file);
// MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
bool replaceWith(const std::string& from, const std::string& to);

// Closes a handle on scope exit unless released (a reader's close: its
// result tells nothing).
class HandleGuard {
public:
    explicit HandleGuard(HANDLE h) : h_(h) {}
    ~HandleGuard() {
        if (h_ != INVALID_HANDLE_VALUE && h_ != nullptr) ::CloseHandle(h_);
    }
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;
    HANDLE get() const { return h_; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE h_;
};

}  // namespace rq::win
