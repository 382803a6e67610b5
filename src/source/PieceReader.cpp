#include "source/PieceReader.h"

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

}  // namespace

LineEnd probeLineEnd(LockedReadFile& file) {
    constexpr std::size_t kProbe = std::size_t{64} << 10;
    std::unique_ptr<char[]> buf(new char[kProbe]);
    for (;;) {
        std::size_t got = file.read(buf.get(), kProbe);
        if (got == 0) return LineEnd::Lf;
        bool ended = false;
        if (const void* z = std::memchr(buf.get(), 0x1A, got)) {
            got = static_cast<std::size_t>(static_cast<const char*>(z) - buf.get());
            ended = true;
        }
        if (std::memchr(buf.get(), '\r', got) != nullptr) return LineEnd::Cr;
        if (ended) return LineEnd::Lf;
    }
}

PieceReader::PieceReader(LockedReadFile& file, LineEnd rule, std::size_t bufferBytes)
    : file_(file),
      lineEnd_(rule == LineEnd::Lf ? '\n' : '\r'),
      cap_(bufferBytes < 64 ? 64 : bufferBytes),
      buf_(new char[cap_ + kScanPadding]()) {}

void PieceReader::restart() {
    file_.rewind();
    filled_ = 0;
    handedOut_ = 0;
    offset_ = 0;
    eof_ = false;
    done_ = false;
}

void PieceReader::grow() {
    if (cap_ > (SIZE_MAX - kScanPadding) / 2) throw std::bad_alloc();
    const std::size_t cap = cap_ * 2;
    std::unique_ptr<char[]> bigger(new char[cap + kScanPadding]());
    std::memcpy(bigger.get(), buf_.get(), filled_);
    buf_ = std::move(bigger);
    cap_ = cap;
}

PieceReader::Piece PieceReader::next() {
    if (done_) return {buf_.get(), 0, true, offset_ + handedOut_};
    // What followed the last piece (an unfinished line) moves to the front.
    if (handedOut_ != 0) {
        std::memmove(buf_.get(), buf_.get() + handedOut_, filled_ - handedOut_);
        filled_ -= handedOut_;
        offset_ += handedOut_;
        handedOut_ = 0;
    }
    std::size_t searched = 0;  // bytes known to hold no line end
    for (;;) {
        if (!eof_) {
            if (filled_ == cap_) grow();
            char* const at = buf_.get() + filled_;
            const std::size_t got = file_.read(at, cap_ - filled_);
            if (got == 0) {
                eof_ = true;
            } else if (const void* z = std::memchr(at, 0x1A, got)) {
                filled_ += static_cast<std::size_t>(static_cast<const char*>(z) - at);
                eof_ = true;
            } else {
                filled_ += got;
            }
        }
        if (eof_) {
            done_ = true;
            handedOut_ = filled_;
            return {buf_.get(), filled_, true, offset_};
        }
        if (const char* e = lastByte(buf_.get() + searched, filled_ - searched, lineEnd_)) {
            handedOut_ = static_cast<std::size_t>(e - buf_.get()) + 1;
            return {buf_.get(), handedOut_, false, offset_};
        }
        searched = filled_;
    }
}

}  // namespace rq
