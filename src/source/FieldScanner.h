#pragma once
// The line and field splitter for whole buffers of source-file bytes, on top
// of the wide scanner (commonutil/WideScan.h): only the bytes a rule speaks
// of are visited, and the text between them moves in runs.
//
// Line rules (LineEnd, LineReader.h):
//   Cr - CR ends a line, an LF right after it belongs to the line end, any
//        other LF is an ordinary byte ("a\nb\r\n" is one line);
//   Lf - LF ends a line outside quotes; inside quotes (a quote opened the
//        field and none has closed it yet) an LF is text, as spreadsheets
//        and scripts write a cell's line break in files without a CR byte.
//   Both: Ctrl-Z (0x1A) ends the file like its physical end; a line end at
//   the very end adds no empty line; an empty file is one empty line; quotes
//   still open at the end of the file close there.
// Field rules:
//   ','  not in quotes  -> field ends        ','  in quotes -> text
//   '"'  at field start -> opens quotes      '"' '"'        -> one quote of text
//   '"'  otherwise      -> dropped, closes quotes            other -> text
//   Under the CR rule a CR ends the line and its quotes whatever they hold,
//   so quoting never spans a line end there.
//
// Storing modes (FieldStore):
//   Count   - only reports where fields and lines end;
//   Padded  - writes every line's fields into a separate output buffer,
//             one after the other, without separators, quotes or line
//             ends, copying whole
//             blocks of 64 and 32 bytes: the input must have kScanPadding
//             readable bytes after its end, the output kScanPadding writable
//             bytes after the last byte the fields fill;
//   Views   - every field stays where it is in the buffer; only a field
//             whose quotes are dropped moves its own text towards its start.
//             Most fields are thus never copied.
//
// Handler:
//   void field(std::size_t end);  // a field ends; `end` is the write offset
//                                 // after its last byte
//   void field(std::size_t begin, std::size_t end);  // instead, for Views
//   void line();                  // the line's last field has been reported
//   void line(std::size_t fields);  // instead of both, for Count
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "commonutil/ByteScan.h"
#include "commonutil/WideScan.h"
#include "source/LineReader.h"

namespace rq {

enum class FieldStore { Count, Padded, Views };
inline constexpr std::size_t kScanPadding = 64;

struct ScanOptions {
    LineEnd lineEnd = LineEnd::Cr;
    // The best kernel this processor runs, unless a test forced another
    // (WideScanTesting.h).
    widescan::Kernel kernel = widescan::selectedKernel();
};

#if defined(__GNUC__)
#define ROWQUILL_INLINE inline __attribute__((always_inline))
#else
#define ROWQUILL_INLINE inline
#endif

namespace detail {

// memmove for a run of field text moving towards the buffer's front: every
// byte is loaded before any is stored, so overlap is harmless.
ROWQUILL_INLINE void moveLeft(char* dst, const char* src, std::size_t n) noexcept {
    if (n <= 16) {
        if (n >= 8) {
            const std::uint64_t a = bytescan::load8(src);
            const std::uint64_t b = bytescan::load8(src + n - 8);
            std::memcpy(dst, &a, 8);
            std::memcpy(dst + n - 8, &b, 8);
        } else if (n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, src, 4);
            std::memcpy(&b, src + n - 4, 4);
            std::memcpy(dst, &a, 4);
            std::memcpy(dst + n - 4, &b, 4);
        } else if (n > 0) {
            const char a = src[0], b = src[n / 2], c = src[n - 1];
            dst[0] = a;
            dst[n / 2] = b;
            dst[n - 1] = c;
        }
    } else if (n <= 32) {
        const std::uint64_t a = bytescan::load8(src), b = bytescan::load8(src + 8);
        const std::uint64_t c = bytescan::load8(src + n - 16), d = bytescan::load8(src + n - 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + 8, &b, 8);
        std::memcpy(dst + n - 16, &c, 8);
        std::memcpy(dst + n - 8, &d, 8);
    } else {
        std::memmove(dst, src, n);
    }
}

// Copies n bytes, up to 63 bytes past the end: one 64-byte block covers
// most fields without a branch on their length.
ROWQUILL_INLINE void copyPadded(char* dst, const char* src, std::size_t n) noexcept {
    std::memcpy(dst, src, 64);
    for (std::size_t i = 64; i < n; i += 32) std::memcpy(dst + i, src + i, 32);
}

}  // namespace detail

// Splits buffers of whole lines; keeps what must carry over from one buffer
// to the next (an LF that may follow a CR at a buffer's end, the number of
// lines so far), so a file can be fed in pieces that each end at a line end
// (endOfWholeLines() below finds where).
template <class Handler, FieldStore kStore>
class FieldScanner {
public:
    FieldScanner(Handler& handler, const ScanOptions& options)
        : h_(handler),
          markApart_(widescan::markApartFunction(options.kernel)),
          eol_(static_cast<unsigned char>(lineEndByte(options.lineEnd))),
          crRule_(options.lineEnd == LineEnd::Cr) {
        if (markApart_ == nullptr) markApart_ = widescan::markApartFunction(widescan::Kernel::Portable);
    }

    // Splits data[0, n). The bytes must end at a line end unless atEnd (the
    // physical end of the file follows them). Returns true when a Ctrl-Z
    // ended the file; nothing after it counts. written() is then the number
    // of bytes the fields filled at `out` (data itself for Views).
    bool scan(const char* data, std::size_t n, bool atEnd, char* out = nullptr) {
        if constexpr (kStore == FieldStore::Count) {
            return count(data, n, atEnd);
        } else {
            return split(data, n, atEnd, out);
        }
    }

    std::size_t written() const noexcept { return w_; }
    std::size_t lines() const noexcept { return lines_; }
    // After a scan(): where in its bytes the line they end in began (their
    // size when they end at a line end), and whether that line's quotes
    // were still open at their end. A scan that was not atEnd may thus be
    // given bytes that end anywhere, to find where their whole lines end.
    std::size_t lineStart() const noexcept { return lineStart_; }
    bool quotesOpen() const noexcept { return quotesOpen_; }

    // Before the first scan(): the bytes fed from here on continue a file
    // just after a line-end byte, and the lines before it are counted
    // elsewhere (a file split in two at a line end, each part on a thread of
    // its own). lines() then counts this part's lines only, and nothing here
    // is the file's start: an empty part, or a Ctrl-Z first thing, adds no
    // line. Under the CR rule an LF first thing belongs to that line end.
    void continueAfterLineEnd() noexcept {
        midFile_ = true;
        skipLf_ = crRule_;
    }

private:
    // What one scan() call works with. It lives in the call's frame, not in
    // the scanner, so the compiler may keep it in registers across the
    // handler's calls (a member would be reloaded after every call that the
    // compiler cannot see into).
    struct Pass {
        const char* d;
        char* out;
        std::size_t n;
        bool atEnd;
        std::size_t w = 0;
        std::size_t runStart = 0;    // first byte of text not yet moved
        std::size_t fieldBegin = 0;  // a quote opens a field only here
        std::size_t lineBegin = 0;
        std::size_t skip = SIZE_MAX;  // second quote of a pair
        std::size_t lines = 0;
        bool inQuotes = false;
    };

    void noteEnd(const Pass& p) noexcept {
        lineStart_ = p.lineBegin;
        quotesOpen_ = p.inQuotes;
    }

    // Under the LF rule an LF inside quotes is text, not a line end.
    ROWQUILL_INLINE bool quotedLineBreak(const Pass& p) const noexcept { return p.inQuotes && !crRule_; }

    // Nothing of the file is a line yet: the end or a Ctrl-Z here still
    // makes the one empty line of an empty file.
    bool noLineYet(const Pass& p) const noexcept { return p.lines == 0 && !midFile_; }

    // Where a buffer's scan starts: an LF that follows a CR ending the last
    // buffer belongs to that line end.
    std::size_t firstToScan(const char* data, std::size_t n) noexcept {
        std::size_t start = 0;
        if (skipLf_ && n > 0) {
            if (data[0] == '\n') start = 1;
            skipLf_ = false;
        }
        return start;
    }

    // Where the next line starts after the line-end byte at pos: under the
    // CR rule an LF right after the CR belongs to the line end, and a CR
    // that ends the buffer leaves that check to the next one.
    ROWQUILL_INLINE std::size_t afterLineEnd(const Pass& p, std::size_t pos) noexcept {
        std::size_t next = pos + 1;
        if (crRule_) {
            if (next < p.n && p.d[next] == '\n') {
                ++next;
            } else if (next == p.n && !p.atEnd) {
                skipLf_ = true;
            }
        }
        return next;
    }

    bool split(const char* data, std::size_t n, bool atEnd, char* out) {
        if constexpr (kStore == FieldStore::Views)
            out = const_cast<char*>(data);
        Pass p{data, out, n, atEnd};
        p.lines = lines_;
        const std::size_t start = firstToScan(data, n);
        p.runStart = p.fieldBegin = p.lineBegin = start;
        if constexpr (kStore == FieldStore::Views) p.w = start;
        const bool ctrlZ = splitBlocks(p, start);
        noteEnd(p);
        if (!ctrlZ && atEnd && (p.lineBegin < n || noLineYet(p))) endLine(p, n);
        lines_ = p.lines;
        w_ = p.w;
        return ctrlZ;
    }

    static constexpr std::size_t kWindowBlocks = 64;
    static constexpr std::size_t kWindow = 64 * kWindowBlocks;

    // Marks the window of p.d from `base` (a multiple of 64, below p.n):
    // commas in commas_, the other stops in masks_, nothing before `start`.
    // Returns the number of 64-byte blocks marked, the last maybe partial.
    std::size_t markWindow(const Pass& p, std::size_t base, std::size_t start) noexcept {
        const std::size_t len = p.n - base < kWindow ? p.n - base : kWindow;
        std::size_t blocks = len / 64;
        markApart_(p.d + base, blocks, eol_, commas_, masks_);
        if (len % 64 != 0) {
            widescan::markTailApart(markApart_, p.d + base + 64 * blocks, len % 64, eol_, commas_[blocks],
                                    masks_[blocks]);
            ++blocks;
        }
        if (base < start) {
            commas_[0] &= ~std::uint64_t{0} << (start - base);
            masks_[0] &= ~std::uint64_t{0} << (start - base);
        }
        return blocks;
    }

    bool splitBlocks(Pass& p, std::size_t start) {
        for (std::size_t base = start & ~std::size_t{63}; base < p.n; base += kWindow) {
            const std::size_t blocks = markWindow(p, base, start);
            // The commas between two other stops all end fields, or (inside
            // quotes) none does: no test of the byte for each of them.
            for (std::size_t b = 0; b < blocks; ++b) {
                const std::size_t blockStart = base + 64 * b;
                std::uint64_t commas = commas_[b];
                std::uint64_t stops = masks_[b];
                while (stops != 0) {
                    const auto bit = static_cast<unsigned>(std::countr_zero(stops));
                    stops &= stops - 1;
                    std::uint64_t before = commas & ((std::uint64_t{1} << bit) - 1);
                    commas &= ~before;
                    if (!p.inQuotes) splitCommas(p, blockStart, before);
                    if (visit(p, blockStart + bit)) return true;
                }
                if (!p.inQuotes) splitCommas(p, blockStart, commas);
            }
        }
        return false;
    }

    // Counting mode: stops only at quotes, line ends and Ctrl-Z; the commas
    // between two such stops all end fields, or (inside quotes) none does,
    // and are counted at once.
    bool count(const char* data, std::size_t n, bool atEnd) {
        Pass p{data, nullptr, n, atEnd};
        p.lines = lines_;
        const std::size_t start = firstToScan(data, n);
        p.fieldBegin = p.lineBegin = start;
        std::size_t fields = 1;
        const bool ctrlZ = countBlocks(p, start, fields);
        noteEnd(p);
        if (!ctrlZ && atEnd && (p.lineBegin < n || noLineYet(p))) {
            h_.line(fields);
            ++p.lines;
        }
        lines_ = p.lines;
        return ctrlZ;
    }

    bool countBlocks(Pass& p, std::size_t start, std::size_t& fields) {
        for (std::size_t base = start & ~std::size_t{63}; base < p.n; base += kWindow) {
            const std::size_t blocks = markWindow(p, base, start);
            for (std::size_t b = 0; b < blocks; ++b) {
                const std::size_t blockStart = base + 64 * b;
                std::uint64_t commas = commas_[b];
                std::uint64_t stops = masks_[b];
                while (stops != 0) {
                    const auto bit = static_cast<unsigned>(std::countr_zero(stops));
                    stops &= stops - 1;
                    const std::uint64_t before = commas & ((std::uint64_t{1} << bit) - 1);
                    commas &= ~before;
                    if (!p.inQuotes && before != 0) {
                        fields += bytescan::popcount64(before);
                        p.fieldBegin = blockStart + 64 - static_cast<std::size_t>(std::countl_zero(before));
                    }
                    if (countStop(p, blockStart + bit, fields)) return true;
                }
                if (!p.inQuotes && commas != 0) {
                    fields += bytescan::popcount64(commas);
                    p.fieldBegin = blockStart + 64 - static_cast<std::size_t>(std::countl_zero(commas));
                }
            }
        }
        return false;
    }

    // A quote, a line end or Ctrl-Z while counting; true at Ctrl-Z.
    ROWQUILL_INLINE bool countStop(Pass& p, std::size_t pos, std::size_t& fields) {
        const auto c = static_cast<unsigned char>(p.d[pos]);
        if (c == eol_) {
            if (quotedLineBreak(p)) return false;
            if constexpr (requires(Handler& h, std::size_t at) { h.lineEndsAt(at); }) h_.lineEndsAt(pos);
            h_.line(fields);
            ++p.lines;
            fields = 1;
            const std::size_t next = afterLineEnd(p, pos);
            p.fieldBegin = p.lineBegin = next;
            p.inQuotes = false;
        } else if (c == '"') {
            if (pos == p.skip) {
                // The second quote of a pair.
            } else if (pos == p.fieldBegin) {
                p.inQuotes = true;
            } else if (pos + 1 < p.n && p.d[pos + 1] == '"') {
                p.skip = pos + 1;
            } else {
                p.inQuotes = false;
            }
        } else {  // Ctrl-Z
            if (pos > p.lineBegin || noLineYet(p)) {
                h_.line(fields);
                ++p.lines;
            }
            return true;
        }
        return false;
    }

    // Commas outside quotes, each ending a field.
    ROWQUILL_INLINE void splitCommas(Pass& p, std::size_t blockStart, std::uint64_t commas) {
        while (commas != 0) {
            const std::size_t pos = blockStart + static_cast<std::size_t>(std::countr_zero(commas));
            commas &= commas - 1;
            endField(p, pos);
            p.runStart = p.fieldBegin = pos + 1;
            if constexpr (kStore == FieldStore::Views) p.w = pos + 1;
        }
    }

    // Returns true at Ctrl-Z.
    ROWQUILL_INLINE bool visit(Pass& p, std::size_t pos) {
        const auto c = static_cast<unsigned char>(p.d[pos]);
        if (c == ',') {
            if (p.inQuotes) return false;
            endField(p, pos);
            p.runStart = p.fieldBegin = pos + 1;
            if constexpr (kStore == FieldStore::Views) p.w = pos + 1;
        } else if (c == eol_) {
            if (quotedLineBreak(p)) return false;
            endLine(p, pos);
            const std::size_t next = afterLineEnd(p, pos);
            p.runStart = p.fieldBegin = p.lineBegin = next;
            if constexpr (kStore == FieldStore::Views) p.w = next;
            p.inQuotes = false;
        } else if (c == '"') {
            if (pos == p.fieldBegin) {
                p.inQuotes = true;
                p.runStart = pos + 1;
            } else if (pos == p.skip) {
                // The second quote of a pair, already taken as text.
            } else if (pos + 1 < p.n && p.d[pos + 1] == '"') {
                flush(p, pos + 1);  // keeps one quote
                p.runStart = pos + 2;
                p.skip = pos + 1;
            } else {
                flush(p, pos);
                p.inQuotes = false;
                p.runStart = pos + 1;
            }
        } else {  // Ctrl-Z: the file ends here
            if (pos > p.lineBegin || noLineYet(p)) endLine(p, pos);
            return true;
        }
        return false;
    }

    ROWQUILL_INLINE void endField(Pass& p, std::size_t pos) {
        flush(p, pos);
        if constexpr (kStore == FieldStore::Views) {
            h_.field(p.fieldBegin, p.w);
        } else {
            h_.field(p.w);
        }
    }

    ROWQUILL_INLINE void endLine(Pass& p, std::size_t pos) {
        endField(p, pos);
        h_.line();
        ++p.lines;
    }

    ROWQUILL_INLINE void flush(Pass& p, std::size_t pos) {
        if constexpr (kStore == FieldStore::Views) {
            const std::size_t len = pos - p.runStart;
            if (p.w != p.runStart) detail::moveLeft(p.out + p.w, p.d + p.runStart, len);
            p.w += len;
        } else if constexpr (kStore == FieldStore::Padded) {
            const std::size_t len = pos - p.runStart;
            if (len != 0) detail::copyPadded(p.out + p.w, p.d + p.runStart, len);
            p.w += len;
        } else {
            (void)p;
            (void)pos;
        }
    }

    Handler& h_;
    widescan::MarkApartFn markApart_;
    unsigned char eol_;
    bool crRule_;
    bool skipLf_ = false;
    bool midFile_ = false;
    bool quotesOpen_ = false;
    std::size_t lineStart_ = 0;
    std::size_t lines_ = 0;
    std::size_t w_ = 0;  // written() after the last scan()
    std::uint64_t masks_[kWindowBlocks];
    std::uint64_t commas_[kWindowBlocks];
};

namespace detail {

// Counts nothing; keeps where the first line ends when asked to.
struct LineEnds {
    std::size_t first = SIZE_MAX;
    void line(std::size_t) noexcept {}
    void lineEndsAt(std::size_t pos) noexcept {
        if (first == SIZE_MAX) first = pos;
    }
};

}  // namespace detail

// Where the whole lines of data[0, n) end: just after the line end of the
// last line that ends in them (0 when none does). The bytes start at a
// line's start, need not end at a line end, and kScanPadding readable bytes
// follow them. Under the CR rule that is just after the last CR; under the
// LF rule an LF inside quotes ends no line, so a reader that cuts a file
// here hands the splitter only whole lines.
inline std::size_t endOfWholeLines(const char* data, std::size_t n, LineEnd rule,
                                   widescan::Kernel kernel = widescan::selectedKernel()) {
    detail::LineEnds ends;
    FieldScanner<detail::LineEnds, FieldStore::Count> scanner(ends, ScanOptions{rule, kernel});
    scanner.scan(data, n, false);
    return scanner.lineStart();
}

// The length of the first line of data[0, n), without its line end (n when
// no line ends in the bytes). The same conditions as endOfWholeLines().
inline std::size_t firstLineLength(const char* data, std::size_t n, LineEnd rule) {
    detail::LineEnds ends;
    FieldScanner<detail::LineEnds, FieldStore::Count> scanner(ends, ScanOptions{rule});
    scanner.scan(data, n, false);
    return ends.first < n ? ends.first : n;
}

}  // namespace rq
