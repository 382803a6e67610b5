// Reading files on Windows: the share rule is the share mode of the open,
// FILE_SHARE_READ, so others may read the file while we hold it but the
// system refuses anyone who wants to write it (error 32), and we in turn
// are refused while someone else writes it.
#include "platform/native_file.h"

#include "platform/io_error.h"
#include "platform/win32/win_calls.h"

namespace rq::native {
namespace {

[[noreturn]] void fail(IoOp op, const std::string& path) {
    throwIoError(static_cast<int>(::GetLastError()), op, path);
}

}  // namespace

FileHandle openForReading(const std::string& path) {
    // A folder is refused by the open itself (access denied without
    // FILE_FLAG_BACKUP_SEMANTICS); a device or a pipe is refused by its type
    // before anything is read from it.
    HANDLE h = win::createFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (h == INVALID_HANDLE_VALUE) fail(IoOp::Open, path);
    win::HandleGuard guard(h);
    if (::GetFileType(h) != FILE_TYPE_DISK) throw EInOutError(kIoAccessDenied, path);
    return guard.release();
}

void closeReader(FileHandle file) noexcept {
    if (file != INVALID_HANDLE_VALUE && file != nullptr) win::closeFile(file);
}

std::size_t readSome(FileHandle file, char* buffer, std::size_t n, const std::string& path) {
    std::size_t got = 0;
    if (!win::readFile(file, buffer, n, got)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
        fail(IoOp::Read, path);
    }
    return got;
}

std::size_t readSomeAt(FileHandle file, std::uint64_t offset, char* buffer, std::size_t n,
                       const std::string& path) {
    std::size_t got = 0;
    if (!win::readFileAt(file, offset, buffer, n, got)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
        fail(IoOp::Read, path);
    }
    return got;
}

std::uint64_t currentSize(FileHandle file) noexcept {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(file, &size) && size.QuadPart > 0 ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

LockedReadFile::Stamp stampOf(FileHandle file, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) fail(IoOp::Read, path);
    // The change time, which SetFileTime cannot set back.
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) fail(IoOp::Read, path);
    // Both times count 100-nanosecond steps.
    const std::uint64_t ticks =
        (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    const auto changed = static_cast<std::uint64_t>(basic.ChangeTime.QuadPart);
    return {(std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
            static_cast<std::int64_t>(ticks / 10000000), static_cast<std::int64_t>(ticks % 10000000) * 100,
            static_cast<std::int64_t>(changed / 10000000), static_cast<std::int64_t>(changed % 10000000) * 100};
}

void rewindTo0(FileHandle file, const std::string& path) {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) fail(IoOp::Read, path);
}

void adviseSequential(FileHandle) noexcept {}  // FILE_FLAG_SEQUENTIAL_SCAN at the open says it

bool nameExists(const std::string& path) {
    return ::GetFileAttributesW(win::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace rq::native
