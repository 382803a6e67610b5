#pragma once
// The one reader of a source file's text, for both front ends: the window's
// table reads it once, the command line's converter once per pass. It hands
// out the file in pieces of whole lines as CP932 text (PieceReader's pieces,
// a UTF-8 file decoded by PieceReader on its reading thread), with
// kScanPadding readable bytes after each, ready for the splitter.
//
// Reads stop at the size the file had when it was opened: a file that grows
// (or shrinks) while it is read is reported as changed once its last piece
// is reached, instead of being read on for as long as it grows.
//
// The format is probed when the reader is made (SourceFormat.h). A file that
// may still be UTF-8 is read as UTF-8 until it proves otherwise, and one
// whose first bytes hold no CR under the LF rule until a CR turns up: then
// the piece in hand throws FormatChanged, the decision now says Shift-JIS or
// the CR rule, and the caller starts over (restart()) on the same open
// source. So a file without a CR is read once. Once the last piece has been
// handed out the format is final.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "source/PieceReader.h"
#include "source/SourceFormat.h"

namespace rq {

// A file read on a guess has disproved it: bytes that are not UTF-8 in a
// file read as UTF-8, or a CR in one read under the LF rule. The reader now
// reads it as Shift-JIS or under the CR rule, from its start.
struct FormatChanged {};

// The file is not the one the reader opened: it grew or shrank while it
// was read, or (for a reader that reads it twice) changed in between.
class SourceChanged : public std::runtime_error {
public:
    explicit SourceChanged(std::string path);
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

class SourcePieces {
public:
    // The whole file, its format probed as `choice` asks. Throws EInOutError.
    SourcePieces(ReadSource& source, SourceEncoding choice,
                 std::size_t bufferBytes = PieceReader::kDefaultBytes);
    // The stretch [from, to) of a file, under the format `whole` (a reader
    // of the whole file) knows so far; it starts and ends just after
    // a line end (PieceReader). Where the format is still a guess (the LF
    // rule, UTF-8), a CR or bytes that are not UTF-8 in the stretch throw
    // FormatChanged: the whole file's reader is told with learnFrom().
    SourcePieces(ReadSource& source, const SourcePieces& whole, std::size_t bufferBytes, std::uint64_t from,
                 std::uint64_t to, PieceReader::Reads reads);

    // The format as far as it is known (the line-end rule always is).
    SourceFormat format() const noexcept { return decision_.format(); }
    // The encoding can no longer change.
    bool settled() const noexcept { return decision_.encodingKnown(); }
    // What a reader of a stretch of this file found there: a CR (start
    // over under the CR rule), bytes that are not UTF-8 (start over as
    // Shift-JIS), a multi-byte character.
    void learnFrom(const SourcePieces& stretch) noexcept { decision_.learnFrom(stretch.decision_); }
    // Readers of stretches that cover the file read it all without a
    // contradiction: the format is final.
    void noteEnd() noexcept { decision_.noteEnd(); }

    // The next piece as CP932 text; after the last one, an empty piece with
    // atEnd. Valid until the next call. Throws EInOutError,
    // SourceDecodeError (naming the place in the file), FormatChanged and
    // SourceChanged.
    PieceReader::Piece next();
    // Starts over at the stretch's first byte, under the format as now known.
    void restart();
    // From the next restart() on (and for readers of stretches made from
    // this one): the pieces of a file read as UTF-8 stay UTF-8, screened
    // for every stop a conversion would make (the same refusals, guesses
    // disproved at the same bytes), for a reader that needs only their
    // lines and fields; a mark is dropped all the same.
    void keepUtf8(bool on) noexcept { keepUtf8_ = on; }
    // The pieces are the file's UTF-8 (keepUtf8() and a file read as UTF-8),
    // not CP932.
    bool piecesAreUtf8() const noexcept { return keepUtf8_ && decision_.convertsUtf8(); }
    std::size_t capacity() const noexcept { return reader_.capacity(); }
    bool endedAtCtrlZ() const noexcept { return reader_.endedAtCtrlZ(); }

private:
    // What a stop in the conversion means: a guess disproved
    // (FormatChanged), or the refusal naming its place.
    [[noreturn]] void refuse(const PieceReader::Decoded& stop);
    // Whether the file's bytes from offset `from` to its end or a Ctrl-Z are
    // UTF-8.
    bool restIsUtf8(std::uint64_t from);
    // The line-end rule for a refusal at file offset `at`: the rule as
    // known, or, while it is a guess, whether a CR lies anywhere before the
    // file's end or a Ctrl-Z.
    LineEnd ruleForRefusal(std::uint64_t at);

    ReadSource& source_;
    FormatDecision decision_;
    PieceReader reader_;
    bool toFileEnd_;  // the stretch ends where the file did when opened
    bool keepUtf8_ = false;
};

}  // namespace rq
