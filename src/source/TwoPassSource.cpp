#include "source/TwoPassSource.h"

#include <algorithm>
#include <cstring>

#include "commonutil/BackgroundWorker.h"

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
// the line's end (a line never spans two pieces).
struct RowCollector {
    std::size_t lineIndex = 0;
    std::size_t widest = 0;  // from the first pass
    LineFields fields;
    const TwoPassSource::RowFn* onRow = nullptr;
    bool tooWide = false;

    void field(std::size_t begin, std::size_t end) {
        // The header line went to the first pass; its fields are not kept.
        if (lineIndex != 0) fields.add(begin, end);
    }
    void line() {
        // A line wider than the first pass saw means another file; no row is
        // handed over from there on, and the caller reports the change.
        if (fields.size() > widest) tooWide = true;
        if (!tooWide && lineIndex != 0) (*onRow)(lineIndex, fields);
        fields.clear();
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
        if (first && headerFields != nullptr) {
            // The header: the piece's first line, split on its own.
            const std::size_t len = firstLineLength(piece.data, piece.size, options_.lineEnd);
            std::shared_ptr<char[]> out(new char[len + kScanPadding]);
            headerFields->startOwning(out, len);
            HeaderCollector header{0, headerFields};
            FieldScanner<HeaderCollector, FieldStore::Padded> one(header, options_);
            one.scan(piece.data, len, true, out.get());
        }
        first = false;
        part.ctrlZ = scanner.scan(piece.data, piece.size, piece.atEnd);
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
    // Only a file of several buffers is worth a second thread, and only a
    // Shift-JIS one is split: a UTF-8 file (or one that may still be) is
    // converted piece by piece, and counted in one go.
    const std::size_t bytes = reader_.capacity();
    const SourceFormat format = reader_.format();
    if (!reader_.settled() || format.encoding != TextEncoding::ShiftJis || file_.sizeAtOpen() / 4 < bytes)
        return std::nullopt;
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
        PartCount later;
        BackgroundWorker laterCount;
        laterCount.start([this, &later, from = *cut, piece, reads] {
            SourcePieces pieces(file_, reader_, piece, from, UINT64_MAX, reads);
            later = countPart(pieces, true, nullptr);
        });
        // A part read under the LF rule on a guess throws FormatChanged at a
        // CR; the whole file's reader learns it, and the survey starts over.
        PartCount earlier;
        try {
            SourcePieces pieces(file_, reader_, piece, 0, *cut, reads);
            earlier = countPart(pieces, false, &outline_.headerFields);
        } catch (const FormatChanged&) {
            reader_.noteCr();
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
                reader_.noteCr();
                throw;
            }
            // Both parts read to the end without a CR.
            reader_.noteNoCr();
            outline_.lines = earlier.lines + later.lines;
            outline_.widestLine = std::max(earlier.widest, later.widest);
        }
    }
}

void TwoPassSource::forEachDataRow(const RowFn& onRow) {
    if (!surveyed_) survey();
    // Between the passes.
    checkStamp();
    reader_.restart();
    RowCollector rows;
    rows.widest = outline_.widestLine;
    rows.onRow = &onRow;
    // The fields stay in the reader's buffer, where kScanPadding bytes
    // follow every piece.
    FieldScanner<RowCollector, FieldStore::Views> scanner(rows, options_);
    for (;;) {
        const PieceReader::Piece piece = reader_.next();
        rows.fields.start(piece.data, piece.size);
        const bool ctrlZ = scanner.scan(piece.data, piece.size, piece.atEnd);
        if (rows.tooWide) throw SourceChanged(file_.name());
        if (ctrlZ || piece.atEnd) break;
    }
    if (scanner.lines() != outline_.lines) throw SourceChanged(file_.name());
    checkStamp();
}

}  // namespace rq
