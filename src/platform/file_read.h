#pragma once
// Reading regular files under a shared lock (the rules are in file_io.h).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/byte_buffer.h"

namespace rq {

// An open file as the system hands it out: a descriptor on POSIX systems, a
// handle on Windows.
#ifdef _WIN32
using FileHandle = void*;
#else
using FileHandle = int;
#endif

// True when `path` names an existing file system object (no error raised).
bool fileExists(const std::string& path);

// Reads the whole regular file under a read lock.
ByteBuffer readWholeFile(const std::string& path);

// A file that holds more bytes than a capped read allows.
class FileTooLarge : public std::runtime_error {
public:
    FileTooLarge(const std::string& path, std::size_t limit)
        : std::runtime_error(path + ": larger than " + std::to_string(limit) + " bytes"), limit_(limit) {}
    std::size_t limit() const noexcept { return limit_; }

private:
    std::size_t limit_;
};

// Like readWholeFile, for files that are never large (the help file): a file
// of more than `limit` bytes is refused with FileTooLarge, by its size before
// reading and again when it grows while being read.
ByteBuffer readWholeFile(const std::string& path, std::size_t limit);

// A regular file open for reading under the read lock, read piece by piece:
// for readers that work through a file without holding all of it (a
// conversion at read time; the command-line tool, which reads a source
// twice). The lock is held from the constructor to the destructor.
class LockedReadFile {
public:
    // Size, modification time and change time: a file whose stamp changed
    // between two reads is not the file that was read first. The change
    // time (the inode's on POSIX systems, the file's ChangeTime on Windows)
    // moves with every write and no program can set it back, so a rewrite
    // of the same size with its modification time restored still shows.
    struct Stamp {
        std::uint64_t size = 0;
        std::int64_t mtimeSeconds = 0;
        std::int64_t mtimeNanoseconds = 0;
        std::int64_t ctimeSeconds = 0;
        std::int64_t ctimeNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };

    explicit LockedReadFile(std::string path);  // throws EInOutError
    ~LockedReadFile();
    LockedReadFile(const LockedReadFile&) = delete;
    LockedReadFile& operator=(const LockedReadFile&) = delete;

    // Up to n bytes from the current position; 0 at the end. Throws EInOutError.
    std::size_t read(char* buffer, std::size_t n);
    // Up to n bytes from byte `offset`, leaving the current position alone:
    // several threads may read one file this way at once. Throws EInOutError.
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t n);
    // Back to the first byte.
    void rewind();
    Stamp stamp() const;
    // The size the file had when it was opened (it may still grow).
    std::size_t sizeAtOpen() const noexcept { return sizeAtOpen_; }
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
    FileHandle file_;
    std::size_t sizeAtOpen_ = 0;
};

}  // namespace rq
