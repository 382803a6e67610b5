/*
 * Reads regular files through native handles, whole into one ByteBuffer or piece by piece through
 * LockedReadFile. Both whole-file forms run the same loop until a read returns 0, so the reported
 * size sets only the first allocation and the early refusal, not how much is read. A guard closes
 * the handle there, also when a read or an allocation throws.
 */
#include "platform/file_read.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/native_file.h"

namespace rq {

namespace {

constexpr std::size_t kReadChunk = std::size_t{64} << 10;

// Closes a reader's file on scope exit.
class ReaderGuard {
public:
    explicit ReaderGuard(FileHandle file) : file_(file) {}
    ~ReaderGuard() { native::closeReader(file_); }
    ReaderGuard(const ReaderGuard&) = delete;
    ReaderGuard& operator=(const ReaderGuard&) = delete;
    FileHandle get() const { return file_; }

private:
    FileHandle file_;
};

}  // namespace

bool fileExists(const std::string& path) { return !path.empty() && native::nameExists(path); }

// The largest limit for which limit + 1 in the growth step does not wrap to 0.
ByteBuffer readWholeFile(const std::string& path) { return readWholeFile(path, SIZE_MAX - 1); }

ByteBuffer readWholeFile(const std::string& path, std::size_t limit) {
    ReaderGuard file(native::openForReading(path));
    const std::uint64_t size = native::currentSize(file.get());
    if (size > limit) throw FileTooLarge(path, limit);
    const auto expected = static_cast<std::size_t>(size);

    // One byte more than the file's size, so that the read which finds the
    // end does not need a larger block; a file that grows meanwhile is read
    // to its new end.
    ByteBuffer buf(expected + 1);
    std::size_t used = 0;
    for (;;) {
        // Capped at one byte past the limit, which is enough to notice an excess. With limit 100
        // and a reported size of 10, the block starts at 11 bytes and grows to 101; a 101st byte
        // then throws.
        if (used == buf.size()) buf.resize(std::min(std::max(used * 2, kReadChunk), limit + 1));
        const std::size_t got = native::readSome(file.get(), buf.data() + used, buf.size() - used, path);
        if (got == 0) break;
        used += got;
        if (used > limit) throw FileTooLarge(path, limit);
    }
    buf.shrink(used);
    return buf;
}

LockedReadFile::LockedReadFile(std::string path)
    : path_(std::move(path)), file_(native::openForReading(path_)) {
    sizeAtOpen_ = static_cast<std::size_t>(native::currentSize(file_));
    native::adviseSequential(file_);
}

LockedReadFile::~LockedReadFile() { native::closeReader(file_); }

std::size_t LockedReadFile::read(char* buffer, std::size_t n) {
    return native::readSome(file_, buffer, n, path_);
}

std::size_t LockedReadFile::readAt(std::uint64_t offset, char* buffer, std::size_t n) {
    return native::readSomeAt(file_, offset, buffer, n, path_);
}

void LockedReadFile::rewind() { native::rewindTo0(file_, path_); }

LockedReadFile::Stamp LockedReadFile::stamp() const { return native::stampOf(file_, path_); }

}  // namespace rq
