#pragma once
// Reads a source file in pieces of whole lines through one buffer, for the
// splitter (FieldScanner) to take one piece at a time:
//  - every piece but the last ends just after a line-end byte (CR, or LF
//    under the LF-only rule); a CR LF pair may be cut between the two bytes,
//    which the splitter carries over;
//  - the last piece ends at the first Ctrl-Z or at the physical end, and
//    nothing after a Ctrl-Z is read;
//  - kScanPadding readable bytes follow every piece.
// The buffer grows only for a line longer than itself, so memory stays at
// the buffer's size for any file of ordinary lines.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file_io.h"
#include "source/FieldScanner.h"

namespace rq {

// The line-end rule of a file (LineReader.h): Cr when a CR comes before the
// first Ctrl-Z. Reads from the file's current position only as far as it
// must (usually one piece); the caller rewinds.
LineEnd probeLineEnd(LockedReadFile& file);

class PieceReader {
public:
    static constexpr std::size_t kDefaultBytes = std::size_t{1} << 20;

    PieceReader(LockedReadFile& file, LineEnd rule, std::size_t bufferBytes = kDefaultBytes);

    struct Piece {
        char* data;  // the reader's own buffer: the splitter may rewrite it
        std::size_t size;
        bool atEnd;            // the last piece
        std::uint64_t offset;  // of data[0] in the file
    };
    // The next piece; after the last one, an empty piece with atEnd.
    Piece next();
    // Starts over at the file's first byte.
    void restart();
    // The buffer's size: the size asked for, or more after a longer line.
    std::size_t capacity() const noexcept { return cap_; }

private:
    void grow();

    LockedReadFile& file_;
    char lineEnd_;
    std::size_t cap_;
    std::unique_ptr<char[]> buf_;
    std::size_t filled_ = 0;     // bytes held
    std::size_t handedOut_ = 0;  // bytes of the last piece
    std::uint64_t offset_ = 0;   // file offset of buf_[0]
    bool eof_ = false;
    bool done_ = false;
};

}  // namespace rq
