#include "source/TwoPassSource.h"

#include <algorithm>
#include <cstring>

#include "commonutil/BackgroundWorker.h"
#include "text/Utf8ToCp932.h"

namespace rq {

namespace {

// First pass: field counts only, nothing is copied.
struct Counter {
    std::size_t widest = 0;
    void line(std::size_t fields) { widest = std::max(widest, fields); }
};

// The header line's fields, compacted into a block of their own.
struct HeaderCollector {
    std::size_t begin = 0;
    LineFields* fields = nullptr;
    void field(std::size_t end) {
        fields->add(begin, end);
        begin = end;
    }
    void line() {}
};

// Second pass: one line's fields as offsets into the piece, handed over at
// the line's end (a line never spans two pieces). The splitter leaves each
// field where it was, one comma from the next, so one offset a field keeps
// the line (LineFields, separated): 4 bytes a field on a row of millions.
// Only a field whose quotes it drops is shorter than its bytes,
//   "ab""c",d   ->   ab"c???,d    (? the bytes left behind)
// and from that field on the line's fields are kept as pairs.
struct RowCollector {
    std::size_t lineIndex = 0;
    std::size_t widest = 0;  // from the first pass
    LineFields fields;
    const TwoPassSource::RowFn* onRow = nullptr;
    bool tooWide = false;
    bool pending = false;  // the line's last field so far, not kept yet
    std::size_t pendingBegin = 0, pendingEnd = 0;

    void field(std::size_t begin, std::size_t end) {
        // The header line went to the first pass; its fields are not kept.
        if (lineIndex == 0) return;
        // The comma before this field ends the one before it.
        if (pending) keepPending(begin - 1);
        pending = true;
        pendingBegin = begin;
        pendingEnd = end;
    }
    void keepPending(std::size_t comma) {
        if (fields.separated() && pendingEnd != comma) fields.toPairs(pendingBegin - 1);
        keep();
    }
    void keep() {
        if (fields.separated())
            fields.addSeparated(pendingBegin);
        else
            fields.add(pendingBegin, pendingEnd);
    }
    void line() {
        if (pending) {
            // The line's last field: its end is free in either layout.
            keep();
            if (fields.separated()) fields.endLine(pendingEnd);
            pending = false;
        }
        // A line wider than the first pass saw means another file; no row is
        // handed over from there on, and the caller reports the change.
        if (fields.size() > widest) tooWide = true;
        if (!tooWide && lineIndex != 0) (*onRow)(lineIndex, fields);
        fields.clearSeparated();
        ++lineIndex;
    }
};

}  // namespace

TwoPassSource::TwoPassSource(const std::string& path, SourceEncoding encoding, std::size_t bufferBytes)
    : TwoPassSource(std::make_unique<FileSource>(path), encoding, bufferBytes) {}

TwoPassSource::TwoPassSource(std::unique_ptr<ReadSource> source, SourceEncoding encoding, std::size_t bufferBytes)
    : source_(std::move(source)), file_(*source_), stamp_(file_.stamp()), reader_(file_, encoding, bufferBytes) {}

TwoPassSource::~TwoPassSource() = default;

void TwoPassSource::checkStamp() const {
    if (!(file_.stamp() == stamp_)) throw SourceChanged(file_.name());
}

TwoPassSource::PartCount TwoPassSource::countPart(SourcePieces& pieces, bool midFile,
                                                  LineFields* headerFields) {
    Counter counter;
    FieldScanner<Counter, FieldStore::Count> scanner(counter, options_);
    if (midFile) scanner.continueAfterLineEnd();
    PartCount part;
    bool first = true;
    for (;;) {
        const PieceReader::Piece piece = pieces.next();
        part.ctrlZ = scanner.scan(piece.data, piece.size, piece.atEnd);
        if (first && headerFields != nullptr) {
            // The header: the piece's first line, split on its own; the
            // only text of the first pass that is kept, so the only one
            // converted when the pieces are UTF-8 (screened already: the
            // conversion takes it whole). Counted first, the piece may
            // take the conversion where it lies: a header of millions of
            // fields needs no second copy of its text.
            std::size_t len = firstLineLength(piece.data, piece.size, options_.lineEnd);
            if (pieces.piecesAreUtf8()) len = convertUtf8Piece(piece.data, len, piece.data, true).written;
            std::shared_ptr<char[]> out(new char[len + kScanPadding]);
            headerFields->startOwning(out, len);
            HeaderCollector header{0, headerFields};
            FieldScanner<HeaderCollector, FieldStore::Padded> one(header, options_);
            one.scan(piece.data, len, true, out.get());
        }
        first = false;
        if (part.ctrlZ || piece.atEnd) break;
    }
    // The reader ends its last piece short of a Ctrl-Z.
    part.ctrlZ = part.ctrlZ || pieces.endedAtCtrlZ();
    part.lines = scanner.lines();
    part.widest = counter.widest;
    part.quotesOpen = scanner.quotesOpen();
    return part;
}

std::optional<std::uint64_t> TwoPassSource::splitPoint() {
    // Only a file of several buffers is worth a second thread. A UTF-8 file
    // (or one that may still be) is split as a Shift-JIS one is: line ends
    // are the same bytes in both, never part of a multi-byte character, so
    // each part's reader screens its own pieces, and what a part finds
    // against a guess reaches the whole file's reader (learnFrom()). Not
    // under the LF rule, though: there a cut inside quotes costs a third
    // read of the file, while counted in one part its screening on the
    // reading thread keeps the second core busy already.
    const std::size_t bytes = reader_.capacity();
    const SourceFormat format = reader_.format();
    if (file_.sizeAtOpen() / 4 < bytes) return std::nullopt;
    const bool mayBeUtf8 = !reader_.settled() || format.encoding == TextEncoding::Utf8;
    if (mayBeUtf8 && format.lineEnd == LineEnd::Lf) return std::nullopt;
    // The first line end from the middle on. A Ctrl-Z before it, or a line
    // that runs on for more than a few reads, leaves the file in one part.
    const char eol = lineEndByte(format.lineEnd);
    constexpr std::size_t kLook = std::size_t{64} << 10;
    std::unique_ptr<char[]> buf(new char[kLook]);
    std::uint64_t at = file_.sizeAtOpen() / 2;
    for (int reads = 0; reads < 16; ++reads) {
        const std::size_t got = file_.readAt(at, buf.get(), kLook);
        const char* const z = static_cast<const char*>(std::memchr(buf.get(), 0x1A, got));
        const std::size_t n = z ? static_cast<std::size_t>(z - buf.get()) : got;
        if (const void* e = std::memchr(buf.get(), eol, n))
            return at + static_cast<std::size_t>(static_cast<const char*>(e) - buf.get()) + 1;
        if (z || got == 0) return std::nullopt;
        at += got;
    }
    return std::nullopt;
}

const SourceOutline& TwoPassSource::survey() {
    surveyed_ = false;
    for (;;) {
        try {
            countLines();
            break;
        } catch (const FormatChanged&) {
            // Read on a guess the file disproved (UTF-8, or the LF rule): as
            // Shift-JIS or under the CR rule, from the start.
        }
    }
    checkStamp();
    surveyed_ = true;
    return outline_;
}

void TwoPassSource::countLines() {
    outline_ = SourceOutline();
    // Lines and fields are all the first pass counts, and they are the
    // same in the file's UTF-8: only the header line is converted.
    reader_.keepUtf8(true);
    reader_.restart();
    options_ = {reader_.format().lineEnd};
    const std::optional<std::uint64_t> cut = splitPoint();
    const auto countWhole = [this] {
        outline_ = SourceOutline();
        reader_.restart();
        const PartCount all = countPart(reader_, false, &outline_.headerFields);
        outline_.lines = all.lines;
        outline_.widestLine = all.widest;
    };
    if (!cut) {
        countWhole();
    } else {
        // The file in two parts, split just after a line-end byte: the later
        // part is counted on a thread of its own while this one counts the
        // earlier. Under the CR rule quotes never span a line end, so each
        // part's lines are the file's lines. Under the LF rule the LF at the
        // cut may lie inside quotes; the later part is counted as if it did
        // not, and the earlier part, ending there, tells whether it did:
        // then the file is counted again in one part, which costs no more
        // than never splitting it. Each part reads its own pieces when it needs
        // them, with no reading thread: the two counting threads keep both
        // cores busy, a third would only take turns with one of them (and
        // each hand-over costs a wake-up), and a small piece read by the
        // thread that splits it is still in that core's cache. Should the
        // earlier part fail, the worker's destructor waits for the later
        // one and drops its failure.
        const std::size_t piece = std::min(reader_.capacity(), std::size_t{128} << 10);
        const auto reads = PieceReader::Reads::InCaller;
        // Each part's reader keeps what it found against a guess (a CR, bytes
        // that are not UTF-8, a multi-byte character) for the whole file's
        // reader; they outlive the worker, which waits for its part.
        std::optional<SourcePieces> laterPieces;
        PartCount later;
        BackgroundWorker laterCount;
        laterCount.start([this, &later, &laterPieces, from = *cut, piece, reads] {
            laterPieces.emplace(file_, reader_, piece, from, UINT64_MAX, reads);
            later = countPart(*laterPieces, true, nullptr);
        });
        // A part read on a guess throws FormatChanged where the guess fails;
        // the whole file's reader learns why, and the survey starts over.
        // Should the earlier part stop at a refusal, that is the file's
        // first: the later part's outcome is dropped.
        SourcePieces earlierPieces(file_, reader_, piece, 0, *cut, reads);
        PartCount earlier;
        try {
            earlier = countPart(earlierPieces, false, &outline_.headerFields);
        } catch (const FormatChanged&) {
            reader_.learnFrom(earlierPieces);
            throw;
        }
        if (earlier.ctrlZ) {
            // The file ends in the earlier part: nothing after the Ctrl-Z
            // counts, not even a failure to read it.
            try {
                laterCount.wait();
            } catch (...) {
                // Past the end of the file.
            }
            reader_.learnFrom(earlierPieces);
            reader_.noteEnd();
            outline_.lines = earlier.lines;
            outline_.widestLine = earlier.widest;
        } else if (earlier.quotesOpen) {
            try {
                laterCount.wait();
            } catch (...) {
                // Counted again below, where a failure to read counts.
            }
            countWhole();
        } else {
            try {
                laterCount.wait();
            } catch (const FormatChanged&) {
                reader_.learnFrom(*laterPieces);
                throw;
            }
            // Both parts read to the end without contradicting the format.
            reader_.learnFrom(earlierPieces);
            reader_.learnFrom(*laterPieces);
            reader_.noteEnd();
            outline_.lines = earlier.lines + later.lines;
            outline_.widestLine = std::max(earlier.widest, later.widest);
        }
    }
}

void TwoPassSource::forEachDataRow(const RowFn& onRow) {
    if (!surveyed_) survey();
    // Between the passes.
    checkStamp();
    reader_.keepUtf8(false);
    reader_.restart();
    RowCollector rows;
    rows.widest = outline_.widestLine;
    rows.onRow = &onRow;
    // The fields stay in the reader's buffer, where kScanPadding bytes
    // follow every piece.
    FieldScanner<RowCollector, FieldStore::Views> scanner(rows, options_);
    for (;;) {
        const PieceReader::Piece piece = reader_.next();
        rows.fields.startSeparated(piece.data, piece.size);
        const bool ctrlZ = scanner.scan(piece.data, piece.size, piece.atEnd);
        if (rows.tooWide) throw SourceChanged(file_.name());
        if (ctrlZ || piece.atEnd) break;
    }
    if (scanner.lines() != outline_.lines) throw SourceChanged(file_.name());
    checkStamp();
}

}  // namespace rq
