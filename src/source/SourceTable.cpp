#include "source/SourceTable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "source/FieldScanner.h"
#include "source/ReadSource.h"
#include "source/SourcePieces.h"

namespace rq {

namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

struct ParseResult {
    std::size_t lines = 0;
    std::size_t widestLine = 0;
    std::uint64_t written = 0;
};

// Receives the fields of every line from the splitter, which has compacted
// them to the arena's front: field f ends at write offset ends[f].
// `base` is where the splitter's output starts in the arena.
template <class Offset>
struct TableBuilder {
    PodArray<Offset>& ends;
    PodArray<Offset>& rowFirst;
    PodArray<Offset>& maxBytes;
    std::size_t fieldsInLine = 0;
    std::size_t widestLine = 0;
    std::uint64_t prevEnd = 0;
    std::uint64_t base = 0;

    ROWQUILL_INLINE void field(std::size_t end) {
        const std::uint64_t at = base + end;
        const std::uint64_t len = at - prevEnd;
        prevEnd = at;
        ends.push_back(static_cast<Offset>(at));
        if (fieldsInLine < maxBytes.size()) {
            if (len > maxBytes[fieldsInLine]) maxBytes.set(fieldsInLine, static_cast<Offset>(len));
        } else {
            maxBytes.push_back(static_cast<Offset>(len));
        }
        ++fieldsInLine;
    }
    ROWQUILL_INLINE void line() {
        if (fieldsInLine > widestLine) widestLine = fieldsInLine;
        fieldsInLine = 0;
        rowFirst.push_back(static_cast<Offset>(ends.size()));
    }
};

// First guesses only; the arrays grow as needed and are trimmed after.
template <class Offset>
void reserveFor(std::uint64_t fileBytes, PodArray<Offset>& ends, PodArray<Offset>& rowFirst) {
    ends.reserve(static_cast<std::size_t>(fileBytes / 16 + 16));
    rowFirst.reserve(static_cast<std::size_t>(fileBytes / 128 + 16));
    rowFirst.push_back(0);
}

// Thrown when a file grows past what 32-bit offsets hold while it is read.
struct NeedsWideOffsets {};

// Splits each piece straight into the arena as it comes from `pieces`.
template <class Offset>
ParseResult readAllLines(SourcePieces& pieces, std::uint64_t sizeHint, ByteBuffer& arena,
                         const ScanOptions& options, PodArray<Offset>& ends, PodArray<Offset>& rowFirst,
                         PodArray<Offset>& maxBytes) {
    reserveFor(sizeHint, ends, rowFirst);
    arena.resize(static_cast<std::size_t>(sizeHint) + kScanPadding);
    TableBuilder<Offset> builder{ends, rowFirst, maxBytes};
    FieldScanner<TableBuilder<Offset>, FieldStore::Padded> scanner(builder, options);
    std::uint64_t written = 0;
    for (;;) {
        const PieceReader::Piece piece = pieces.next();
        // The fields of a piece never take more bytes than the piece.
        const std::uint64_t need = written + piece.size + kScanPadding;
        if (need > arena.size()) arena.resize(static_cast<std::size_t>(std::max(need, 2 * written)));
        if constexpr (sizeof(Offset) < 8) {
            if (need >= kMax32) throw NeedsWideOffsets{};
        }
        builder.base = written;
        const bool ctrlZ = scanner.scan(piece.data, piece.size, piece.atEnd, arena.data() + written);
        written += scanner.written();
        if (ctrlZ || piece.atEnd) break;
    }
    ends.shrinkToFit();
    rowFirst.shrinkToFit();
    return {scanner.lines(), builder.widestLine, written};
}

}  // namespace

SourceTable::SourceTable() {
    rowFirst_.push(0);
    rowFirst_.push(0);
}

SourceTable SourceTable::load(const std::string& path, SourceEncoding encoding) {
    FileSource file(path);
    return load(file, encoding);
}

SourceTable SourceTable::load(ReadSource& source, SourceEncoding encoding, const LoadOptions& options) {
    // One open source, read a piece at a time, each piece split straight
    // into the arena: the bytes pass through a small buffer that stays in
    // the processor's cache, and the arena is written once.
    SourcePieces pieces(source, encoding, options.pieceBytes);
    for (;;) {
        try {
            SourceTable t = readWhole(pieces, source.sizeAtOpen(), options.wideOffsets);
            t.format_ = pieces.format();
            return t;
        } catch (const FormatChanged&) {
            // Read on a guess the file disproved (UTF-8, or the LF rule): again
            // from the start, as Shift-JIS or under the CR rule.
            pieces.restart();
        }
    }
}

SourceTable SourceTable::readWhole(SourcePieces& pieces, std::uint64_t sizeHint, bool wideOffsets) {
    try {
        return read(pieces, sizeHint, wideOffsets || sizeHint >= kMax32 / 2);
    } catch (const NeedsWideOffsets&) {
        pieces.restart();
        return read(pieces, sizeHint, true);
    }
}

SourceTable SourceTable::read(SourcePieces& pieces, std::uint64_t sizeHint, bool wide) {
    SourceTable t;
    t.ends_ = OffsetArray();
    t.rowFirst_ = OffsetArray();
    // Field indices never exceed byte offsets, so one width serves both.
    t.ends_.setWide(wide);
    t.rowFirst_.setWide(wide);
    t.maxBytes_.setWide(wide);
    // The line-end rule is known from the probe on (SourceFormat.h).
    const ScanOptions options{pieces.format().lineEnd};
    const ParseResult res =
        wide ? readAllLines(pieces, sizeHint, t.arena_, options, t.ends_.as<std::uint64_t>(),
                            t.rowFirst_.as<std::uint64_t>(), t.maxBytes_.as<std::uint64_t>())
             : readAllLines(pieces, sizeHint, t.arena_, options, t.ends_.as<std::uint32_t>(),
                            t.rowFirst_.as<std::uint32_t>(), t.maxBytes_.as<std::uint32_t>());
    t.rows_ = res.lines;
    t.cols_ = 1 + res.widestLine;
    t.arena_.shrink(static_cast<std::size_t>(res.written));
    return t;
}

std::size_t SourceTable::fieldCount(std::size_t row) const noexcept {
    if (row >= rows_) return 0;
    return static_cast<std::size_t>(rowFirst_[row + 1] - rowFirst_[row]);
}

std::string_view SourceTable::cell(std::size_t col, std::size_t row) const noexcept {
    if (col == 0 || row >= rows_) return {};
    const std::uint64_t first = rowFirst_[row];
    const std::uint64_t count = rowFirst_[row + 1] - first;
    if (col - 1 >= count) return {};
    const std::uint64_t f = first + (col - 1);
    const std::uint64_t begin = f == 0 ? 0 : ends_[static_cast<std::size_t>(f - 1)];
    const std::uint64_t end = ends_[static_cast<std::size_t>(f)];
    return {arena_.data() + begin, static_cast<std::size_t>(end - begin)};
}

std::uint64_t SourceTable::maxFieldBytes(std::size_t col) const noexcept {
    if (col == 0 || col - 1 >= maxBytes_.size()) return 0;
    return maxBytes_[col - 1];
}

}  // namespace rq
