#pragma once
// Where a source's bytes come from, for the one reader of sources
// (SourcePieces, PieceReader): an open file under its read lock, or bytes
// already in memory. Both are read the same way, by offset, so a table made
// from bytes in memory is made exactly as one read from a file.
//
// A source has a size when it was opened, and reads stop there; its stamp
// tells whether it changed since (a file that grows or is rewritten while it
// is read).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_read.h"

namespace rq {

class ReadSource {
public:
    using Stamp = LockedReadFile::Stamp;

    virtual ~ReadSource() = default;

    // Up to n bytes from byte `offset`; 0 at the end. Several threads may
    // read at once, each its own stretch. Throws EInOutError.
    virtual std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t n) = 0;
    // The size when the source was opened.
    virtual std::uint64_t sizeAtOpen() const noexcept = 0;
    // Size and times now. Throws EInOutError.
    virtual Stamp stamp() const = 0;
    // The file's path, for messages.
    virtual const std::string& name() const noexcept = 0;
};

// A regular file, open under the read lock (file_io.h) for as long as this
// lives.
class FileSource final : public ReadSource {
public:
    explicit FileSource(std::string path) : file_(std::move(path)) {}  // throws EInOutError

    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t n) override {
        return file_.readAt(offset, buffer, n);
    }
    std::uint64_t sizeAtOpen() const noexcept override { return file_.sizeAtOpen(); }
    Stamp stamp() const override { return file_.stamp(); }
    const std::string& name() const noexcept override { return file_.path(); }

private:
    LockedReadFile file_;
};

// Bytes in memory, which must outlive the source; they never change, so the
// stamp is only their size.
class MemorySource final : public ReadSource {
public:
    explicit MemorySource(std::string_view bytes, std::string name = {})
        : bytes_(bytes), name_(std::move(name)) {}

    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t n) override;
    std::uint64_t sizeAtOpen() const noexcept override { return bytes_.size(); }
    Stamp stamp() const override { return Stamp{bytes_.size(), 0, 0, 0, 0}; }
    const std::string& name() const noexcept override { return name_; }

private:
    std::string_view bytes_;
    std::string name_;
};

}  // namespace rq
