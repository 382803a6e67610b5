#include "source/PieceReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace rq {

namespace {

const char* lastByte(const char* p, std::size_t n, char b) {
#ifdef __GLIBC__
    return static_cast<const char*>(::memrchr(p, b, n));
#else
    for (const char* q = p + n; q != p;)
        if (*--q == b) return q;
    return nullptr;
#endif
}

// The bytes of whole lines in start[0, fresh + got - start), where the `got`
// bytes just read start at `fresh` and the bytes before them are an
// unfinished line (0 when no line ends there).
std::size_t wholeLinesOf(const char* start, const char* fresh, std::size_t got, LineEnd rule) {
    const char* const last = lastByte(fresh, got, lineEndByte(rule));
    if (last == nullptr) return 0;
    // Under the LF rule an LF inside quotes ends no line: where the bytes
    // hold a quote, the splitter's own rules say which LF is the last line
    // end, from the start of the unfinished line on (quotes may have left
    // LFs in it). Without a quote, and under the CR rule, the unfinished
    // line holds no line end and the last line-end byte is the one.
    const auto all = static_cast<std::size_t>(fresh + got - start);
    if (rule == LineEnd::Lf && std::memchr(start, '"', all) != nullptr) return endOfWholeLines(start, all, rule);
    return static_cast<std::size_t>(last - start) + 1;
}

}  // namespace

PieceReader::PieceReader(ReadSource& source, LineEnd rule, std::size_t bufferBytes, std::uint64_t from,
                         std::uint64_t to, Reads reads)
    : source_(source),
      rule_(rule),
      lineEnd_(lineEndByte(rule)),
      readBytes_(bufferBytes < 64 ? 64 : bufferBytes),
      from_(from),
      to_(std::max(from, to)),
      readPos_(from),
      offset_(from),
      worker_(reads) {}

PieceReader::~PieceReader() = default;

void PieceReader::restart(LineEnd rule) {
    rule_ = rule;
    lineEnd_ = lineEndByte(rule);
    sawCr_ = false;
    decoded_ = Decoded();
    if (reading_) {
        reading_ = false;
        try {
            worker_.wait();
        } catch (...) {
            // A read from before the restart: its bytes are not wanted either.
        }
    }
    readPos_ = from_;
    begin_ = end_ = handed_ = 0;
    offset_ = from_;
    eof_ = false;
    done_ = false;
}

void PieceReader::fit(Buffer& b, std::size_t tail) const {
    if (b.mem && b.front >= tail && b.room >= readBytes_) return;
    const std::size_t front = std::max({tail, b.front < tail ? 2 * b.front : b.front, readBytes_ / 4});
    const std::size_t room = std::max(b.room, readBytes_);
    if (front > SIZE_MAX - kScanPadding - room) throw std::bad_alloc();
    // Not cleared here: the read touches the buffer's pages for the first
    // time, on the reading thread, and clears the padding after its bytes.
    b.mem.reset(new char[front + room + kScanPadding]);
    b.front = front;
    b.room = room;
}

void PieceReader::startRead(std::size_t tail) {
    Buffer& b = spare_;
    fit(b, tail);
    char* const at = b.mem.get() + b.front;
    // The unfinished line ends cur_'s bytes; the caller leaves them alone
    // while it splits the piece before them.
    const char* const tailFrom = tail == 0 ? nullptr : cur_.mem.get() + end_ - tail;
    const std::uint64_t pos = readPos_;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(readBytes_, to_ - pos));
    reading_ = true;
    readTail_ = tail;
    // The copy of the unfinished line, the searches for a Ctrl-Z and a CR,
    // the conversion and the search for the last line end run on the
    // worker too, beside the caller's splitting.
    const bool watch = watchCr_;
    const bool decode = decode_;
    const bool convert = convert_;
    const bool mark = mark_ && pos == 0;
    const bool toEnd = pos + n >= to_;
    const LineEnd rule = rule_;
    worker_.start([this, at, tail, tailFrom, pos, n, watch, decode, convert, mark, toEnd, rule] {
        if (tail != 0) std::memcpy(at - tail, tailFrom, tail);
        const std::size_t got = n == 0 ? 0 : source_.readAt(pos, at, n);
        std::memset(at + got, 0, kScanPadding);
        const void* z = std::memchr(at, 0x1A, got);
        gotEnd_ = got == 0 || z != nullptr;
        gotCtrlZ_ = z != nullptr;
        got_ = z ? static_cast<std::size_t>(static_cast<const char*>(z) - at) : got;
        gotAll_ = got;
        gotCr_ = watch && std::memchr(at, '\r', got_) != nullptr;
        if (decode) convertRead(at, pos, mark, convert, gotEnd_ || (got == n && toEnd));
        gotWhole_ = gotEnd_ ? 0 : wholeLinesOf(at - tail, at, got_, rule);
    });
}

void PieceReader::convertRead(char* at, std::uint64_t pos, bool mark, bool convert, bool last) {
    const std::size_t skip = mark ? std::min(kUtf8MarkBytes, got_) : 0;
    Utf8Step step;
    if (convert) {
        step = convertUtf8Piece(at + skip, got_ - skip, at, last);
    } else {
        // The bytes a conversion would have taken, where it would have put
        // them: only a mark moves them.
        step = screenUtf8Piece(at + skip, got_ - skip, last);
        if (skip != 0) std::memmove(at, at + skip, step.read);
        step.written = step.read;
    }
    gotDecoded_ = Decoded();
    gotDecoded_.multiByte = step.multiByte;
    if (step.stop == Utf8Stop::Incomplete) {
        // The next read starts with the sequence this one cut off.
        gotAll_ = skip + step.read;
    } else if (step.stop == Utf8Stop::Invalid || step.stop == Utf8Stop::Unencodable) {
        // Nothing from the stop on is handed out: the pieces end here. (The
        // writes stay behind the reads, so the byte there is the file's.)
        gotDecoded_.stop = step.stop;
        gotDecoded_.at = pos + skip + step.read;
        gotDecoded_.character = step.character;
        gotDecoded_.byte = static_cast<unsigned char>(at[skip + step.read]);
        gotEnd_ = true;
        gotCtrlZ_ = false;
    }
    got_ = step.written;
}

std::size_t PieceReader::collect() {
    reading_ = false;
    worker_.wait();
    eof_ = gotEnd_;
    ctrlZ_ = gotCtrlZ_;
    sawCr_ = sawCr_ || gotCr_;
    if (decode_) {
        const bool multiByte = decoded_.multiByte || gotDecoded_.multiByte;
        if (gotDecoded_.stop != Utf8Stop::End) decoded_ = gotDecoded_;
        decoded_.multiByte = multiByte;
    }
    readPos_ += gotAll_;
    return got_;
}

PieceReader::Piece PieceReader::next() {
    if (done_) return {cur_.mem.get() + handed_, 0, true, offset_ + (handed_ - begin_)};
    if (!reading_) {
        // The first piece: nothing was read ahead. Both buffers are made
        // before the first read makes the reading thread.
        fit(cur_, 0);
        startRead(0);
    }
    // The unfinished line after the last piece went in front of the bytes
    // read next.
    const std::uint64_t pieceOffset = offset_ + (handed_ - begin_);
    for (;;) {
        const std::size_t got = collect();
        const std::size_t tailSize = readTail_;
        std::swap(cur_, spare_);
        begin_ = cur_.front - tailSize;
        end_ = cur_.front + got;
        offset_ = pieceOffset;
        if (eof_) {
            done_ = true;
            handed_ = end_;
            return {cur_.mem.get() + begin_, end_ - begin_, true, offset_};
        }
        const std::size_t pieceEnd = begin_ + gotWhole_;
        const bool whole = pieceEnd != begin_;
        // A line longer than a read: each read asks for as much as the line
        // holds so far, so the copies of its start add up to a few times its
        // length, not its length squared.
        if (!whole) readBytes_ = std::max(readBytes_, end_ - begin_);
        startRead(end_ - pieceEnd);
        if (whole) {
            handed_ = pieceEnd;
            return {cur_.mem.get() + begin_, handed_ - begin_, false, offset_};
        }
    }
}

}  // namespace rq
