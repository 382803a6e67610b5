#pragma once
// Reads a source, or a stretch of it, in pieces of whole lines, for the
// splitter (FieldScanner) to take one piece at a time:
//  - every piece but the last ends just after a line end: a CR, or under
//    the LF-only rule an LF outside quotes (FieldScanner.h); a CR LF pair may
//    be cut between the two bytes, which the splitter carries over;
//  - the last piece ends at the first Ctrl-Z or at the physical end, and
//    nothing after a Ctrl-Z is read;
//  - kScanPadding readable bytes follow every piece.
// Reads go by offset (ReadSource::readAt), so several readers may share
// one open source, each on a stretch of its own. Two buffers take turns: while
// the caller works on a piece in one, the next read fills the other on a
// thread of its own (BackgroundWorker.h), or, for a caller that keeps the
// other core busy itself, in the caller's thread when it asks for the piece.
// The unfinished line at a piece's end is copied to the front of the next
// buffer, ahead of the bytes read there, and the last line end found, on
// the reading thread too. A UTF-8 source is converted to
// CP932 on the reading thread too, each read where it lies, right after it
// (decodeUtf8()): the caller then only splits, and the pieces are CP932. The buffers grow only for a line
// longer than they hold, so memory stays at their size for any file of
// ordinary lines.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "commonutil/BackgroundWorker.h"
#include "source/FieldScanner.h"
#include "source/ReadSource.h"
#include "text/Utf8ToCp932.h"

namespace rq {

class PieceReader {
public:
    static constexpr std::size_t kUtf8MarkBytes = 3;  // EF BB BF
    // Two buffers of this size stay within about one core's second-level
    // cache, so the bytes a reading thread has just copied are mostly still
    // in a cache when the splitter gets them; with 1 MiB the converter
    // spent about a tenth more CPU.
    static constexpr std::size_t kDefaultBytes = std::size_t{512} << 10;
    using Reads = BackgroundWorker::Jobs;  // OnThread: ahead; InCaller: when asked

    // Reads the file's bytes [from, to): to the end by default. A stretch
    // that starts mid-file should start just after a line end, and one that
    // ends early should end just after one, so that its pieces are lines.
    PieceReader(ReadSource& source, LineEnd rule, std::size_t bufferBytes = kDefaultBytes,
                std::uint64_t from = 0, std::uint64_t to = UINT64_MAX, Reads reads = Reads::OnThread);
    ~PieceReader();  // waits for a read in flight
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    struct Piece {
        char* data;  // the reader's own buffer: the splitter may rewrite it
        std::size_t size;
        bool atEnd;            // the last piece
        std::uint64_t offset;  // of data[0] in the file (when not decoded)
    };
    // The next piece; after the last one, an empty piece with atEnd. The
    // piece stays valid until the next call. Throws EInOutError.
    Piece next();
    // Starts over at the stretch's first byte, under `rule` from now on.
    void restart(LineEnd rule);
    // Under the LF rule taken on a guess: whether the bytes read so far
    // (before a Ctrl-Z) hold a CR, looked for on the reading thread. Reads
    // ahead may have seen one in bytes not yet handed out.
    void watchForCr(bool on) noexcept { watchCr_ = on; }
    bool sawCr() const noexcept { return sawCr_; }

    // From the next read on (set before the first, or after restart()):
    // convert each read from UTF-8 to CP932 where it lies, a sequence cut
    // off by its end read again with the next, and a mark at the file's
    // start dropped when `mark`. A stop (bytes that are not UTF-8, a
    // character CP932 lacks) ends the pieces there, with decoded() saying
    // where; the caller decides what it means. Unless `convert`, the pieces
    // stay UTF-8 (the mark dropped all the same) and are only screened for
    // the stops a conversion would make (screenUtf8Piece()).
    void decodeUtf8(bool on, bool mark, bool convert = true) noexcept {
        decode_ = on;
        mark_ = mark;
        convert_ = convert;
    }
    struct Decoded {
        Utf8Stop stop = Utf8Stop::End;  // End, Invalid or Unencodable
        std::uint64_t at = 0;           // file offset of the stop
        char32_t character = 0;         // when Unencodable
        unsigned char byte = 0;         // the byte there
        bool multiByte = false;         // of the bytes handed out so far
    };
    const Decoded& decoded() const noexcept { return decoded_; }
    // The bytes one read asks for: the size asked for, or more after a
    // longer line.
    std::size_t capacity() const noexcept { return readBytes_; }
    // The last piece has been handed out and a Ctrl-Z ended it (nothing
    // after the Ctrl-Z was handed out).
    bool endedAtCtrlZ() const noexcept { return done_ && ctrlZ_; }

private:
    struct Buffer {
        std::unique_ptr<char[]> mem;
        std::size_t front = 0;  // room before the bytes read, for an unfinished line
        std::size_t room = 0;   // bytes a read may put after it
    };
    // Makes `b` hold `tail` bytes before a read of readBytes_.
    void fit(Buffer& b, std::size_t tail) const;
    // Reads into spare_, at its front, on the worker; the buffer first grows
    // to hold `tail` bytes before the read and readBytes_ after it.
    void startRead(std::size_t tail);
    // On the worker: converts (or screens) the got_ bytes read at `at`
    // (file offset `pos`) in place; `last` when the file ends with them.
    void convertRead(char* at, std::uint64_t pos, bool mark, bool convert, bool last);
    // Waits for that read; returns its bytes up to a Ctrl-Z. Sets eof_.
    std::size_t collect();

    ReadSource& source_;
    LineEnd rule_;
    char lineEnd_;
    std::size_t readBytes_;
    const std::uint64_t from_;
    const std::uint64_t to_;
    std::uint64_t readPos_;  // where the next read starts
    Buffer cur_;             // holds the piece handed out last
    Buffer spare_;           // being read into
    std::size_t begin_ = 0;  // cur_'s bytes from the file: [begin_, end_)
    std::size_t end_ = 0;
    std::size_t handed_ = 0;    // end of the piece handed out last
    std::uint64_t offset_ = 0;  // file offset of cur_.mem[begin_]
    std::size_t readTail_ = 0;  // the unfinished line in front of the read in flight
    std::size_t got_ = 0;       // bytes of the read in flight, up to a Ctrl-Z
    std::size_t gotWhole_ = 0;  // bytes of whole lines there, with the unfinished line
    std::size_t gotAll_ = 0;    // all its bytes
    bool gotEnd_ = false;       // it met the end or a Ctrl-Z
    bool gotCtrlZ_ = false;     // it met a Ctrl-Z
    bool gotCr_ = false;        // it held a CR before any Ctrl-Z (when watched)
    bool watchCr_ = false;
    bool sawCr_ = false;
    Decoded gotDecoded_;        // the read in flight's conversion
    Decoded decoded_;
    bool decode_ = false;
    bool mark_ = false;
    bool convert_ = true;
    bool ctrlZ_ = false;
    bool reading_ = false;
    bool eof_ = false;
    bool done_ = false;
    BackgroundWorker worker_;  // last: gone before the buffers it reads into
};

}  // namespace rq
