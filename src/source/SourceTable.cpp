#include "source/SourceTable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "source/FieldScanner.h"
#include "text/Utf8ToCp932.h"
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

// Splits every line of the arena's bytes and compacts the fields to its
// front (see FieldScanner).
template <class Offset>
ParseResult splitAllLines(char* base, std::size_t size, const ScanOptions& options, PodArray<Offset>& ends,
                          PodArray<Offset>& rowFirst, PodArray<Offset>& maxBytes) {
    reserveFor(size, ends, rowFirst);
    TableBuilder<Offset> builder{ends, rowFirst, maxBytes};
    FieldScanner<TableBuilder<Offset>, FieldStore::InPlace> scanner(builder, options);
    scanner.scan(base, size, true);
    ends.shrinkToFit();
    rowFirst.shrinkToFit();
    return {scanner.lines(), builder.widestLine, scanner.written()};
}

// Thrown when a file grows past what 32-bit offsets hold while it is read.
struct NeedsWideOffsets {};

// Splits each piece straight into the arena as it comes from `pieces`
// (SourcePieces).
template <class Offset, class Pieces>
ParseResult readAllLines(Pieces& pieces, std::uint64_t sizeHint, ByteBuffer& arena,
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

SourceTable SourceTable::parse(ByteBuffer bytes, SourceEncoding encoding) {
    return parseBytes(std::move(bytes), false, encoding);
}

SourceTable SourceTable::parseWithWideOffsets(ByteBuffer bytes) {
    return parseBytes(std::move(bytes), true, SourceEncoding::Auto);
}

SourceTable SourceTable::parse(std::string_view bytes, SourceEncoding encoding) {
    ByteBuffer copy(bytes.size());
    if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
    return parse(std::move(copy), encoding);
}

SourceTable SourceTable::load(const std::string& path, SourceEncoding encoding) {
    // One open file, read a piece at a time, each piece split straight into
    // the arena: the file's bytes pass through a small buffer that stays in
    // the processor's cache, and the arena is written once.
    LockedReadFile file(path);
    SourcePieces pieces(file, encoding);
    for (;;) {
        try {
            SourceTable t = readWhole(pieces, file.sizeAtOpen(), pieces.format().lineEnd);
            t.format_ = pieces.format();
            return t;
        } catch (const EncodingChanged&) {
            // Read as UTF-8 on a guess the file disproved: its bytes as they are.
            pieces.restart();
        }
    }
}

template <class Pieces>
SourceTable SourceTable::readWhole(Pieces& pieces, std::uint64_t sizeHint, LineEnd lineEnd) {
    try {
        return read(pieces, sizeHint, sizeHint >= kMax32 / 2, lineEnd);
    } catch (const NeedsWideOffsets&) {
        pieces.restart();
        return read(pieces, sizeHint, true, lineEnd);
    }
}

template <class Pieces>
SourceTable SourceTable::read(Pieces& pieces, std::uint64_t sizeHint, bool wide, LineEnd lineEnd) {
    SourceTable t;
    t.ends_ = OffsetArray();
    t.rowFirst_ = OffsetArray();
    t.ends_.setWide(wide);
    t.rowFirst_.setWide(wide);
    t.maxBytes_.setWide(wide);
    const ScanOptions options{lineEnd};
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

SourceTable SourceTable::parseBytes(ByteBuffer bytes, bool wideOffsets, SourceEncoding encoding) {
    std::string_view data = cutAtEndOfFile(bytes.view());
    const SourceFormat format = decideFormat(encoding, data);
    std::size_t size = data.size();
    if (format.encoding == TextEncoding::Utf8) {
        // Converted in the block it was read into: CP932 never needs more
        // bytes than UTF-8, so the table stays in one arena. (The whole text
        // was checked when the format was decided, so a stop here is final.)
        const std::size_t mark = format.byteOrderMark ? kUtf8Mark.size() : 0;
        const Utf8Step step = convertUtf8Piece(data.data() + mark, data.size() - mark, bytes.data(), true);
        if (step.stop != Utf8Stop::End && step.stop != Utf8Stop::EndOfFile) {
            // The text before the stop is there only as its CP932 output,
            // which has the same line ends, commas and quotes.
            const std::size_t at = mark + step.read;
            PlaceCounter place(format.lineEnd);
            place.feed(std::string_view(bytes.data(), step.written));
            throw refusalAt(place, step.stop == Utf8Stop::Unencodable, step.character,
                            static_cast<unsigned char>(data[at]), at);
        }
        size = step.written;
    }
    return split(std::move(bytes), size, format, wideOffsets);
}

SourceTable SourceTable::split(ByteBuffer arena, std::size_t size, const SourceFormat& format,
                               bool wideOffsets) {
    SourceTable t;
    t.arena_ = std::move(arena);
    t.format_ = format;

    // Field indices never exceed byte offsets, so one width serves both.
    const bool wide = wideOffsets || size >= kMax32;
    t.ends_ = OffsetArray();
    t.rowFirst_ = OffsetArray();
    t.ends_.setWide(wide);
    t.rowFirst_.setWide(wide);
    t.maxBytes_.setWide(wide);
    char* const base = t.arena_.data();
    const ScanOptions options{format.lineEnd};
    const ParseResult res = wide ? splitAllLines(base, size, options, t.ends_.as<std::uint64_t>(),
                                                 t.rowFirst_.as<std::uint64_t>(), t.maxBytes_.as<std::uint64_t>())
                                 : splitAllLines(base, size, options, t.ends_.as<std::uint32_t>(),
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
