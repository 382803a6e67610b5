#pragma once
// The source file's format: its text encoding and its line-end rule, decided
// from its first bytes and the user's choice, and checked on by the reader
// that reads the rest (SourcePieces.h). Whatever the encoding, the
// table, the grid and the writer see CP932 bytes only: a decoder turns each
// piece of the file into CP932 at the door (SourcePieces.h).
//
//   Shift-JIS (CP932): the bytes are used as they are;
//   UTF-8: converted to CP932; a leading byte-order mark (EF BB BF) is
//          dropped.
//
// Detection (SourceEncoding::Auto) looks at the bytes before Ctrl-Z: a mark
// means UTF-8; so does text that is valid UTF-8 throughout and holds at least
// one multi-byte sequence; anything else (pure ASCII, Shift-JIS, bytes valid
// in neither) is read as Shift-JIS, byte for byte.
//
// Line ends (LineReader.h): a CR anywhere before Ctrl-Z gives the CR rule,
// none the LF rule. A file whose first bytes hold no CR is read under the LF
// rule until one turns up, and then read again under the CR rule.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "source/LineReader.h"

namespace rq {

class ReadSource;

// What the user asks for.
enum class SourceEncoding { Auto, ShiftJis, Utf8 };

// What a read took the bytes to be.
enum class TextEncoding { ShiftJis, Utf8 };

// How a source was read: its encoding, whether a mark was dropped, and its
// line-end rule.
struct SourceFormat {
    TextEncoding encoding = TextEncoding::ShiftJis;
    bool byteOrderMark = false;
    LineEnd lineEnd = LineEnd::Cr;
    bool operator==(const SourceFormat&) const = default;
};

// The choices both front ends offer, in menu order: the command line's
// --encoding value and the window's "文字コード" menu item.
struct EncodingChoice {
    SourceEncoding encoding;
    std::string_view option;    // "auto"
    std::string_view menuText;  // UTF-8, "自動判別"
    std::string_view menuName;  // the menu item's object name
};
std::span<const EncodingChoice> encodingChoices() noexcept;

// "UTF-8 → Shift-JIS" / "Shift-JIS", for the user.
const char* encodingLabel(TextEncoding encoding) noexcept;

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

inline bool startsWithUtf8Mark(std::string_view bytes) noexcept {
    return bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
}

// The detection rules, fed the file's bytes before Ctrl-Z from its start, in
// as many parts as it comes in. The line-end rule is known once a CR has
// been seen or the last part fed; the encoding once the choice, a mark or a
// byte that is not UTF-8 settles it, or the last part has been fed. Until
// then a file that may still be UTF-8 is read as UTF-8 (its ASCII is the
// same bytes either way), and one without a CR so far under the LF rule;
// what the rest of it shows is reported by the reader that reads it
// (noteUtf8(), noteNotUtf8(), noteCr(), noteEnd()). Once the bytes fed hold
// valid UTF-8 with a multi-byte character, the rest is left to that reader,
// and the parts fed after that only show the line-end rule.
class FormatDecision {
public:
    explicit FormatDecision(SourceEncoding choice) noexcept : choice_(choice) {}

    // The next bytes (none after a Ctrl-Z); `last` when the file ends with
    // them. Checks them as UTF-8 unless the encoding is already known or
    // guessed as UTF-8 from valid multi-byte characters.
    void feed(std::string_view bytes, bool last) noexcept;

    bool lineEndKnown() const noexcept { return sawCr_ || ended_ || linesEnded_; }
    bool encodingKnown() const noexcept {
        return choice_ != SourceEncoding::Auto || mark_ || !mayBeUtf8_ || ended_;
    }
    // The bytes are to be converted from UTF-8 (also while that is a guess).
    bool convertsUtf8() const noexcept { return choice_ != SourceEncoding::ShiftJis && (mark_ || mayBeUtf8_); }
    // The format as far as the bytes seen show it; final once both are known.
    SourceFormat format() const noexcept;

    // What a reader converting the guess found further on: a multi-byte
    // sequence, or bytes that are not UTF-8 (the file is Shift-JIS).
    void noteUtf8(bool multiByte) noexcept { multiByte_ = multiByte_ || multiByte; }
    void noteNotUtf8() noexcept { mayBeUtf8_ = false; }
    // A CR further on (the CR rule), or none in the whole file (the LF rule).
    void noteCr() noexcept { sawCr_ = true; }
    void noteNoCr() noexcept { linesEnded_ = true; }
    // The whole file has been read through without a contradiction.
    void noteEnd() noexcept { ended_ = true; }
    // What a reader of a stretch of the file found there (a copy of this
    // decision, made when that reader was): a CR, bytes that are not UTF-8,
    // a multi-byte character.
    void learnFrom(const FormatDecision& stretch) noexcept {
        sawCr_ = sawCr_ || stretch.sawCr_;
        mayBeUtf8_ = mayBeUtf8_ && stretch.mayBeUtf8_;
        multiByte_ = multiByte_ || stretch.multiByte_;
    }

private:
    void end() noexcept;

    SourceEncoding choice_;
    std::size_t seen_ = 0;      // bytes fed
    std::size_t carry_ = 0;     // bytes of a sequence cut off by a part's end
    char cut_[4] = {};          // ... held here
    char start_[3] = {};        // the first bytes, for the mark
    bool mark_ = false;
    bool mayBeUtf8_ = true;
    bool multiByte_ = false;
    bool sawCr_ = false;
    bool ended_ = false;       // fed to the end, checked all the way
    bool guessOnly_ = false;   // a part was not checked: the guess stands
    bool linesEnded_ = false;  // fed to the end after that, or no CR found to the end
};

// The format of bytes held whole (cut at Ctrl-Z), as `choice` asks.
SourceFormat decideFormat(SourceEncoding choice, std::string_view counted) noexcept;

inline constexpr std::size_t kFormatProbeBytes = std::size_t{256} << 10;

// Reads the first kFormatProbeBytes of the source (one read, up to a Ctrl-Z), for the
// line-end rule where they hold a CR and (for Auto) a first guess at the
// encoding; what they leave open is the reader's to settle. Throws
// EInOutError.
FormatDecision probeFormat(ReadSource& source, SourceEncoding choice);

// A UTF-8 source the program cannot read: a character CP932 lacks, or bytes
// that are not UTF-8 in a file read as UTF-8. what() is the whole message.
class SourceDecodeError : public std::runtime_error {
public:
    enum class Kind { Unencodable, InvalidUtf8 };
    SourceDecodeError(Kind kind, std::size_t line, std::size_t field, char32_t character, unsigned char byte,
                      std::size_t fileOffset);
    Kind kind() const noexcept { return kind_; }
    std::size_t line() const noexcept { return line_; }          // from 1
    std::size_t field() const noexcept { return field_; }        // from 1 (Unencodable)
    char32_t character() const noexcept { return character_; }   // (Unencodable)
    unsigned char byte() const noexcept { return byte_; }        // (InvalidUtf8)
    std::size_t fileOffset() const noexcept { return offset_; }  // from 1 (InvalidUtf8)

private:
    Kind kind_;
    std::size_t line_, field_;
    char32_t character_;
    unsigned char byte_;
    std::size_t offset_;
};

// Where a place in a file lies in its table: the line (from 1) and the field
// in that line (from 1), found from the file's bytes before it, fed from the
// file's start in parts of any size. Line ends, commas and quotes are ASCII,
// the same bytes in every encoding the program reads, and never part of a
// multi-byte character, so the bytes need not be decoded first.
//
// The lines are the splitter's (FieldScanner.h): under the LF rule an LF
// inside quotes ends no line. The line so far is kept and looked at again
// only once it has doubled, so a line fed in many small parts costs a few
// times its length. (An LF that ends up first in it, the second byte of a
// CR LF pair cut between two parts, is neither a comma nor a line end under
// the CR rule, so it changes no count.)
class PlaceCounter {
public:
    explicit PlaceCounter(LineEnd rule) noexcept : rule_(rule) {}
    void feed(std::string_view bytes);
    std::size_t line() const;
    std::size_t field() const;

private:
    // The whole lines at the front of lineSoFar_ counted and dropped.
    void settle() const;

    LineEnd rule_;
    mutable std::size_t line_ = 1;
    mutable std::string lineSoFar_;
    mutable std::size_t settled_ = 0;  // lineSoFar_'s size when last settled
};

// The refusal for a stop at file offset `at` (counting a mark): a character
// CP932 lacks (`character`) or the byte `byte` that is not UTF-8. `place`
// has been fed the file's bytes before `at`.
SourceDecodeError refusalAt(const PlaceCounter& place, bool unencodable, char32_t character,
                            unsigned char byte, std::uint64_t at);

}  // namespace rq
