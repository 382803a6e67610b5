/*
 * Hands out a source's text piece by piece while testing each piece against a format that may
 * still be a guess. The decision made by the probe configures the piece reader, and what the
 * reader then meets, such as a CR or a stop in the UTF-8 decoding, is fed back into that decision.
 * When a guess falls, the decision is changed first and then FormatChanged is thrown, so restart()
 * can set the reader up again from it. A stop that disproves no guess becomes a refusal, whose
 * place is counted by reading the source again.
 */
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
    reader_.decodeUtf8(decision_.convertsUtf8(), decision_.format().byteOrderMark);
}

// The decision is copied, so what this stretch finds stays with it until the whole file's reader
// calls learnFrom().
SourcePieces::SourcePieces(ReadSource& source, const SourcePieces& whole, std::size_t bufferBytes,
                           std::uint64_t from, std::uint64_t to, PieceReader::Reads reads)
    : source_(source),
      decision_(whole.decision_),
      reader_(source, decision_.format().lineEnd, bufferBytes, from,
              std::min<std::uint64_t>(to, source.sizeAtOpen()), reads),
      toFileEnd_(to >= source.sizeAtOpen()),
      keepUtf8_(whole.keepUtf8_) {
    reader_.watchForCr(!decision_.lineEndKnown());
    reader_.decodeUtf8(decision_.convertsUtf8(), decision_.format().byteOrderMark, !keepUtf8_);
}

void SourcePieces::restart() {
    reader_.restart(decision_.format().lineEnd);
    reader_.watchForCr(!decision_.lineEndKnown());
    reader_.decodeUtf8(decision_.convertsUtf8(), decision_.format().byteOrderMark, !keepUtf8_);
}

PieceReader::Piece SourcePieces::next() {
    const PieceReader::Piece piece = reader_.next();
    // Tested before the decoding result: a piece cut under the wrong line-end rule is dropped
    // whole.
    if (!decision_.lineEndKnown() && reader_.sawCr()) {
        // Read under the LF rule on a guess: a CR makes it the CR rule.
        decision_.noteCr();
        throw FormatChanged{};
    }
    if (decision_.convertsUtf8()) {
        const PieceReader::Decoded& decoded = reader_.decoded();
        // refuse() never returns, so only a piece decoded to its end is noted as UTF-8.
        if (decoded.stop != Utf8Stop::End) refuse(decoded);
        decision_.noteUtf8(decoded.multiByte);
    }
    if (piece.atEnd) {
        // Bytes after a Ctrl-Z do not count, whatever becomes of them.
        if (toFileEnd_ && !reader_.endedAtCtrlZ() && source_.stamp().size != source_.sizeAtOpen())
            throw SourceChanged(source_.name());
        decision_.noteEnd();
    }
    return piece;
}

void SourcePieces::refuse(const PieceReader::Decoded& stop) {
    if (!decision_.encodingKnown()) {
        // A guess: bytes that are not UTF-8 make the file Shift-JIS, and so
        // does a character CP932 lacks when bytes further on are not UTF-8
        // either.
        if (stop.stop != Utf8Stop::Unencodable || !restIsUtf8(stop.at)) {
            decision_.noteNotUtf8();
            throw FormatChanged{};
        }
    }
    // The place in the table, from the file's bytes before the stop.
    PlaceCounter place(ruleForRefusal(stop.at));
    constexpr std::size_t kRead = std::size_t{256} << 10;
    std::unique_ptr<char[]> buf(new char[kRead]);
    // Counts from the file's first byte even for a stretch. With stop.at = 300000 the reads take
    // 262144 and then 37856 bytes, never passing the stop.
    for (std::uint64_t pos = 0; pos < stop.at;) {
        const std::size_t got = source_.readAt(
            pos, buf.get(), static_cast<std::size_t>(std::min<std::uint64_t>(kRead, stop.at - pos)));
        if (got == 0) break;
        place.feed(std::string_view(buf.get(), got));
        pos += got;
    }
    throw refusalAt(place, stop.stop == Utf8Stop::Unencodable, stop.character, stop.byte, stop.at);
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
        // Cuts the search at the Ctrl-Z, since a CR after it must not decide the rule.
        const std::size_t n = z ? static_cast<std::size_t>(z - buf.get()) : got;
        if (std::memchr(buf.get(), '\r', n) != nullptr) return LineEnd::Cr;
        if (z) break;
        pos += got;
    }
    return LineEnd::Lf;
}

bool SourcePieces::restIsUtf8(std::uint64_t from) {
    constexpr std::size_t kRead = std::size_t{256} << 10;
    std::unique_ptr<char[]> buf(new char[kRead]);
    const std::uint64_t size = source_.sizeAtOpen();
    for (std::uint64_t pos = from;;) {
        const std::size_t got =
            pos >= size ? 0
                        : source_.readAt(pos, buf.get(), static_cast<std::size_t>(std::min<std::uint64_t>(kRead, size - pos)));
        const char* const z = static_cast<const char*>(std::memchr(buf.get(), 0x1A, got));
        const std::size_t n = z ? static_cast<std::size_t>(z - buf.get()) : got;
        const bool last = z != nullptr || got == 0 || pos + got >= size;
        const Utf8Step step = convertUtf8Piece(buf.get(), n, nullptr, last, false);
        if (step.stop == Utf8Stop::Invalid) return false;
        if (last) return true;
        pos += step.read;  // a sequence cut off by the read is read again
    }
}

}  // namespace rq
