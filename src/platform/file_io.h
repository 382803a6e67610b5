#pragma once
// Whole-file reading and writing with the program's share rules:
//  - readers hold an open-file-description read lock (others may read),
//  - writers hold a write lock; meeting another process's conflicting lock
//    is a sharing violation (code 32).
// Only regular files are read or replaced: a FIFO, a device or a folder is
// refused with an I/O error instead of being read forever. Symbolic links are
// followed, for reading and writing, only where the kernel's
// protected_symlinks rule would follow them: a link in a sticky,
// world-writable folder only when we or the folder's owner own it.
// Every failure is an EInOutError (io_error.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rq {

// A heap block of bytes; not zero-initialised (a 200 MB file is read straight
// into it). The parser may compact it in place, so data() is writable.
class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t size);
    ByteBuffer(ByteBuffer&&) noexcept;
    ByteBuffer& operator=(ByteBuffer&&) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    char* data() noexcept { return data_; }
    const char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::string_view view() const noexcept { return {data_, size_}; }
    // Shrinks the logical size (and returns memory to the system when the
    // cut is large).
    void shrink(std::size_t newSize);
    void resize(std::size_t newSize);  // may move the block

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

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

// A regular file opened for reading in pieces, under the same read lock as
// readWholeFile (held until destruction). For readers that work through a
// file without holding all of it, such as a conversion at read time.
class FileReader {
public:
    explicit FileReader(std::string path);  // throws EInOutError
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // The size the file had when it was opened (it may still grow).
    std::size_t sizeAtOpen() const noexcept { return size_; }
    // Reads up to n bytes; 0 at the end of the file. Throws EInOutError.
    std::size_t read(char* into, std::size_t n);

private:
    std::string path_;
    int fd_ = -1;
    std::size_t size_ = 0;
};

// A regular file open for reading under the read lock, read piece by piece
// (the command-line tool reads a source twice without holding it whole).
// The lock is held from the constructor to the destructor.
class LockedReadFile {
public:
    // Size and modification time: a file whose stamp changed between two
    // reads is not the file that was read first.
    struct Stamp {
        std::uint64_t size = 0;
        std::int64_t mtimeSeconds = 0;
        std::int64_t mtimeNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };

    explicit LockedReadFile(std::string path);
    ~LockedReadFile();
    LockedReadFile(const LockedReadFile&) = delete;
    LockedReadFile& operator=(const LockedReadFile&) = delete;

    // Up to n bytes from the current position; 0 at the end. Throws EInOutError.
    std::size_t read(char* buffer, std::size_t n);
    // Back to the first byte.
    void rewind();
    Stamp stamp() const;
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

// Reads the file up to and including the end of its first line (the first
// CR, or Ctrl-Z, or the end of the file) without reading the rest; returns
// the bytes read (the caller applies the line rules).
std::string readFirstLineBytes(const std::string& path);

// Writes a whole file so that a failure never leaves a half-written file:
// the bytes go to a temporary file in the target's folder, which replaces the
// target only in commit() after a full write and fsync. The target's
// permissions are kept when it exists; a target that is a symbolic link has
// the file it leads to replaced, but a link is followed only where the
// kernel's protected_symlinks rule would follow it (else code 5). Destroying
// an uncommitted writer removes the temporary file. Opening checks the target
// the way an in-place rewrite would fail: read-only (by its mode bits, also
// for root) or a folder gives 5, a missing folder 3, another process's lock 32.
//
// The temporary file ".<name>.XXXXXX" carries a write lock until the rename;
// opening a writer first removes our own such files for the same name that
// nobody holds (left by a writer that was killed).
//
// commit() throws Interrupted (interrupt.h) instead of renaming when a caught
// signal is pending, so an interrupted run keeps the old file.
//
// A target that is standard output ("-", /dev/stdout, /proc/self/fd/1, or
// another of our descriptors reached that way) is written as a stream to
// that descriptor: nothing is replaced and commit() only flushes.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Buffered; every underlying write() is checked against its length.
    void write(std::string_view bytes);
    void write(const char* bytes, std::size_t n) { write(std::string_view(bytes, n)); }
    void commit();
    bool isStream() const noexcept;
    const std::string& target() const noexcept { return target_; }

private:
    struct Impl;
    std::string target_;
    std::unique_ptr<Impl> impl_;
};

// True when both names lead to the same file (device and inode); the second
// may also be a stream target (see AtomicFileWriter). False when either
// cannot be examined.
bool isSameFile(const std::string& a, const std::string& b);

// True when a write to `target` would go to one of our descriptors as a
// stream (see AtomicFileWriter).
bool isStreamTarget(const std::string& target);

// Writes `bytes` as the whole content of `path` through AtomicFileWriter.
void writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace rq
