#include "source/SourcePieces.h"

#include <algorithm>
#include <cstring>

#include "text/Utf8ToCp932.h"

namespace rq {

SourceChanged::SourceChanged(std::string path)
    : std::runtime_error("読み込みの途中でファイルが変更されました"), path_(std::move(path)) {}

SourcePieces::SourcePieces(ReadSource& source, SourceEncoding choice, std::size_t bufferBytes)
    : source_(source),
      decision_(probeFormat(source, choice)),
      reader_(source, decision_.format().lineEnd, bufferBytes, 0, source.sizeAtOpen()),
      toFileEnd_(true) {
    reader_.watchForCr(!decision_.lineEndKnown());
}

SourcePieces::SourcePieces(ReadSource& source, const SourcePieces& whole, std::size_t bufferBytes,
                           std::uint64_t from, std::uint64_t to, PieceReader::Reads reads)
    : source_(source),
      decision_(whole.decision_),
      reader_(source, decision_.format().lineEnd, bufferBytes, from,
              std::min<std::uint64_t>(to, source.sizeAtOpen()), reads),
      toFileEnd_(to >= source.sizeAtOpen()) {
    reader_.watchForCr(!decision_.lineEndKnown());
}

void SourcePieces::restart() {
    reader_.restart(decision_.format().lineEnd);
    reader_.watchForCr(!decision_.lineEndKnown());
}

PieceReader::Piece SourcePieces::next() {
    const PieceReader::Piece piece = reader_.next();
    if (!decision_.lineEndKnown() && reader_.sawCr()) {
        // Read under the LF rule on a guess: a CR makes it the CR rule.
        decision_.noteCr();
        throw FormatChanged{};
    }
    if (piece.atEnd) {
        // Bytes after a Ctrl-Z do not count, whatever becomes of them.
        if (toFileEnd_ && !reader_.endedAtCtrlZ() && source_.stamp().size != source_.sizeAtOpen())
            throw SourceChanged(source_.name());
        decision_.noteEnd();
    }
    if (!decision_.convertsUtf8()) return piece;
    return decodeUtf8(piece);
}

PieceReader::Piece SourcePieces::decodeUtf8(const PieceReader::Piece& piece) {
    const std::size_t skip =
        piece.offset == 0 && decision_.format().byteOrderMark ? std::min(kUtf8Mark.size(), piece.size) : 0;
    const char* in = piece.data + skip;
    const std::size_t n = piece.size - skip;
    if (convertedBytes_ < n + kScanPadding) {
        convertedBytes_ = std::max(reader_.capacity(), n) + kScanPadding;
        converted_.reset(new char[convertedBytes_]());
    }
    // A piece ends at a line end, so no character is cut between two.
    const Utf8Step step = convertUtf8Piece(in, n, converted_.get(), true, true);
    if (step.stop != Utf8Stop::End && step.stop != Utf8Stop::EndOfFile) {
        if (!decision_.encodingKnown()) {
            // A guess: bytes that are not UTF-8 make the file Shift-JIS, and
            // so does a character CP932 lacks when bytes further on are not
            // UTF-8 either.
            if (step.stop != Utf8Stop::Unencodable || !restIsUtf8(piece, skip + step.read)) {
                decision_.noteNotUtf8();
                throw FormatChanged{};
            }
        }
        // The place in the table, from the file's bytes before the stop.
        const std::uint64_t at = piece.offset + skip + step.read;
        PlaceCounter place(ruleForRefusal(at));
        constexpr std::size_t kRead = std::size_t{256} << 10;
        std::unique_ptr<char[]> buf(new char[kRead]);
        for (std::uint64_t pos = 0; pos < at;) {
            const std::size_t got =
                source_.readAt(pos, buf.get(), static_cast<std::size_t>(std::min<std::uint64_t>(kRead, at - pos)));
            if (got == 0) break;
            place.feed(std::string_view(buf.get(), got));
            pos += got;
        }
        throw refusalAt(place, step.stop == Utf8Stop::Unencodable, step.character,
                        static_cast<unsigned char>(in[step.read]), at);
    }
    decision_.noteUtf8(step.multiByte);
    return {converted_.get(), step.written, piece.atEnd, piece.offset};
}

LineEnd SourcePieces::ruleForRefusal(std::uint64_t at) {
    if (reader_.sawCr()) return LineEnd::Cr;
    if (decision_.lineEndKnown()) return decision_.format().lineEnd;
    // Only a refusal reads the rest here: a table is never made.
    constexpr std::size_t kRead = std::size_t{256} << 10;
    std::unique_ptr<char[]> buf(new char[kRead]);
    for (std::uint64_t pos = at; pos < source_.sizeAtOpen();) {
        const std::size_t got = source_.readAt(pos, buf.get(), kRead);
        if (got == 0) break;
        const char* const z = static_cast<const char*>(std::memchr(buf.get(), 0x1A, got));
        const std::size_t n = z ? static_cast<std::size_t>(z - buf.get()) : got;
        if (std::memchr(buf.get(), '\r', n) != nullptr) return LineEnd::Cr;
        if (z) break;
        pos += got;
    }
    return LineEnd::Lf;
}

bool SourcePieces::restIsUtf8(const PieceReader::Piece& piece, std::size_t from) {
    const Utf8Step here = convertUtf8Piece(piece.data + from, piece.size - from, nullptr, true, false);
    if (here.stop == Utf8Stop::Invalid) return false;
    for (bool atEnd = piece.atEnd; !atEnd;) {
        const PieceReader::Piece more = reader_.next();
        atEnd = more.atEnd;
        if (convertUtf8Piece(more.data, more.size, nullptr, true, false).stop == Utf8Stop::Invalid) return false;
    }
    return true;
}

}  // namespace rq
