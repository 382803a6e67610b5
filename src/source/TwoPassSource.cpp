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

// The header line's fields.
struct HeaderCollector {
    const char* out = nullptr;
    std::size_t begin = 0;
    std::vector<std::string>* fields = nullptr;
    void field(std::size_t end) {
        fields->emplace_back(out + begin, end - begin);
        begin = end;
    }
    void line() {}
};

// Second pass: one line's fields as views into the piece, handed over at the
// line's end.
struct RowCollector {
    const char* data = nullptr;
    std::size_t lineIndex = 0;
    std::size_t widest = 0;  // from the first pass
    std::vector<std::string_view> fields;
    const TwoPassSource::RowFn* onRow = nullptr;
    bool tooWide = false;

    void field(std::size_t begin, std::size_t end) { fields.emplace_back(data + begin, end - begin); }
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

SourceChanged::SourceChanged(std::string path)
    : std::runtime_error("読み込みの途中でファイルが変更されました"), path_(std::move(path)) {}

// The format of the file from its current position: the line-end rule from
// the bytes before Ctrl-Z, the encoding as `choice` asks (Auto: a mark, or
// valid UTF-8 with at least one multi-byte sequence, is UTF-8; anything else
// is Shift-JIS, a pure ASCII file included). Stops reading once the rest
// cannot change the answer.
SourceFormat probeFormat(LockedReadFile& file, SourceEncoding choice) {
    SourceFormat f;
    if (choice == SourceEncoding::ShiftJis) {
        f.lineEnd = probeLineEnd(file);
        return f;
    }
    constexpr std::size_t kProbe = std::size_t{256} << 10;
    std::unique_ptr<char[]> buf(new char[kProbe + 8]);
    std::size_t carry = 0;  // a sequence cut off at the end of the last read
    bool first = true, mark = false, sawCr = false, utf8 = true, multiByte = false;
    for (;;) {
        std::size_t got = file.read(buf.get() + carry, kProbe);
        bool ended = got == 0;
        if (const void* z = std::memchr(buf.get() + carry, 0x1A, got)) {
            got = static_cast<std::size_t>(static_cast<const char*>(z) - (buf.get() + carry));
            ended = true;
        }
        if (!sawCr && std::memchr(buf.get() + carry, '\r', got) != nullptr) sawCr = true;
        std::size_t from = 0;
        const std::size_t n = carry + got;
        if (first) {
            first = false;
            mark = startsWithUtf8Mark(std::string_view(buf.get(), n));
            if (mark) from = kUtf8Mark.size();
        }
        carry = 0;
        if (utf8) {
            const Utf8Step step = convertUtf8Piece(buf.get() + from, n - from, buf.get(), ended, false);
            multiByte = multiByte || step.multiByte;
            if (step.stop == Utf8Stop::Invalid) {
                utf8 = false;
            } else if (step.stop == Utf8Stop::Incomplete) {
                carry = n - from - step.read;
                std::memmove(buf.get(), buf.get() + from + step.read, carry);
            }
        }
        const bool decided = choice == SourceEncoding::Utf8 || mark || !utf8;
        if (ended || (sawCr && decided)) break;
    }
    f.lineEnd = sawCr ? LineEnd::Cr : LineEnd::Lf;
    f.byteOrderMark = mark;
    if (choice == SourceEncoding::Utf8 || mark || (utf8 && multiByte)) f.encoding = TextEncoding::Utf8;
    return f;
}

TwoPassSource::TwoPassSource(const std::string& path, SourceEncoding encoding, widescan::Kernel kernel,
                             std::size_t bufferBytes)
    : file_(path), stamp_(file_.stamp()) {
    format_ = probeFormat(file_, encoding);
    file_.rewind();
    options_ = {format_.lineEnd, kernel};
    reader_.emplace(file_, format_.lineEnd, bufferBytes);
}

TwoPassSource::~TwoPassSource() = default;

void TwoPassSource::checkStamp() const {
    if (!(file_.stamp() == stamp_)) throw SourceChanged(file_.path());
}

PieceReader::Piece TwoPassSource::decode(const PieceReader::Piece& piece, std::size_t linesBefore) {
    if (format_.encoding != TextEncoding::Utf8) return piece;
    const std::size_t skip = piece.offset == 0 && format_.byteOrderMark ? kUtf8Mark.size() : 0;
    const char* in = piece.data + skip;
    const std::size_t n = piece.size - skip;
    if (convertedBytes_ < n + kScanPadding) {
        convertedBytes_ = std::max(reader_->capacity(), n) + kScanPadding;
        converted_.reset(new char[convertedBytes_]());
    }
    const Utf8Step step = convertUtf8Piece(in, n, converted_.get(), piece.atEnd, true);
    if (step.stop != Utf8Stop::End && step.stop != Utf8Stop::EndOfFile) {
        // Lines are counted from the piece's start; the piece starts a line.
        const SourceDecodeError e = decodeErrorAt(step, std::string_view(converted_.get(), step.written),
                                                  format_.lineEnd, static_cast<unsigned char>(in[step.read]),
                                                  static_cast<std::size_t>(piece.offset + skip + step.read));
        throw SourceDecodeError(e.kind(), linesBefore + e.line(), e.field(), e.character(), e.byte(),
                                e.fileOffset());
    }
    return {converted_.get(), step.written, piece.atEnd, piece.offset};
}

TwoPassSource::PartCount TwoPassSource::countPart(PieceReader& pieces, bool midFile,
                                                  std::vector<std::string>* headerFields) {
    Counter counter;
    FieldScanner<Counter, FieldStore::Count> scanner(counter, options_);
    if (midFile) scanner.continueAfterLineEnd();
    PartCount part;
    bool first = true;
    for (;;) {
        const PieceReader::Piece piece = decode(pieces.next(), scanner.lines());
        if (first && headerFields != nullptr) {
            // The header: the piece's first line, split on its own.
            const char eol = lineEndByte(format_.lineEnd);
            const void* end = std::memchr(piece.data, eol, piece.size);
            const std::size_t len =
                end ? static_cast<std::size_t>(static_cast<const char*>(end) - piece.data) : piece.size;
            std::string out(len + kScanPadding, '\0');
            HeaderCollector header{out.data(), 0, headerFields};
            FieldScanner<HeaderCollector, FieldStore::Padded> one(header, options_);
            one.scan(piece.data, len, true, out.data());
        }
        first = false;
        part.ctrlZ = scanner.scan(piece.data, piece.size, piece.atEnd);
        if (part.ctrlZ || piece.atEnd) break;
    }
    // The reader ends its last piece short of a Ctrl-Z.
    part.ctrlZ = part.ctrlZ || pieces.endedAtCtrlZ();
    part.lines = scanner.lines();
    part.widest = counter.widest;
    return part;
}

std::optional<std::uint64_t> TwoPassSource::splitPoint() {
    // Only a file of several buffers is worth a second thread; a UTF-8 file
    // is converted piece by piece and reports its errors by line, so it is
    // counted in one go.
    const std::size_t bytes = reader_->capacity();
    if (format_.encoding == TextEncoding::Utf8 || file_.sizeAtOpen() / 4 < bytes) return std::nullopt;
    // The first line end from the middle on. A Ctrl-Z before it, or a line
    // that runs on for more than a few reads, leaves the file in one part.
    const char eol = lineEndByte(format_.lineEnd);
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
    outline_ = SourceOutline();
    surveyed_ = false;
    const std::optional<std::uint64_t> cut = splitPoint();
    if (!cut) {
        reader_->restart();
        const PartCount all = countPart(*reader_, false, &outline_.headerFields);
        outline_.lines = all.lines;
        outline_.widestLine = all.widest;
    } else {
        // The file in two parts, split just after a line end: the later part
        // is counted on a thread of its own while this one counts the
        // earlier. Quotes never span a line end, so each part's lines are
        // the file's lines. Each part reads its own pieces when it needs
        // them, with no reading thread: the two counting threads keep both
        // cores busy, a third would only take turns with one of them (and
        // each hand-over costs a wake-up), and a small piece read by the
        // thread that splits it is still in that core's cache. Should the
        // earlier part fail, the worker's destructor waits for the later
        // one and drops its failure.
        const std::size_t piece = std::min(reader_->capacity(), std::size_t{128} << 10);
        const auto reads = PieceReader::Reads::InCaller;
        PartCount later;
        BackgroundWorker laterCount;
        laterCount.start([this, &later, from = *cut, piece, reads] {
            PieceReader pieces(file_, format_.lineEnd, piece, from, UINT64_MAX, reads);
            later = countPart(pieces, true, nullptr);
        });
        PieceReader pieces(file_, format_.lineEnd, piece, 0, *cut, reads);
        const PartCount earlier = countPart(pieces, false, &outline_.headerFields);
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
        } else {
            laterCount.wait();
            outline_.lines = earlier.lines + later.lines;
            outline_.widestLine = std::max(earlier.widest, later.widest);
        }
    }
    checkStamp();
    surveyed_ = true;
    return outline_;
}

void TwoPassSource::forEachDataRow(const RowFn& onRow) {
    if (!surveyed_) survey();
    // Between the passes.
    checkStamp();
    reader_->restart();
    RowCollector rows;
    rows.widest = outline_.widestLine;
    rows.onRow = &onRow;
    // The fields stay in the reader's buffer, where kScanPadding bytes
    // follow every piece.
    FieldScanner<RowCollector, FieldStore::Views> scanner(rows, options_);
    for (;;) {
        const PieceReader::Piece piece = decode(reader_->next(), scanner.lines());
        rows.data = piece.data;
        const bool ctrlZ = scanner.scan(piece.data, piece.size, piece.atEnd);
        if (rows.tooWide) throw SourceChanged(file_.path());
        if (ctrlZ || piece.atEnd) break;
    }
    if (scanner.lines() != outline_.lines) throw SourceChanged(file_.path());
    checkStamp();
}

}  // namespace rq
