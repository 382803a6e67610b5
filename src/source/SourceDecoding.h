#pragma once
// The source file's text encoding, decided and undone at the door: the
// table, the grid and the writer see CP932 bytes only.
//
//   Shift-JIS (CP932): the bytes are used as they are;
//   UTF-8: converted to CP932 once, when the file is read; a leading
//          byte-order mark (EF BB BF) is dropped.
//
// Detection (SourceEncoding::Auto) looks at the bytes before Ctrl-Z: a mark
// means UTF-8; so does text that is valid UTF-8 throughout and holds at least
// one multi-byte sequence; anything else (pure ASCII, Shift-JIS, bytes valid
// in neither) is read as Shift-JIS, byte for byte.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "source/LineReader.h"

namespace rq {

class ByteBuffer;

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

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

inline bool startsWithUtf8Mark(std::string_view bytes) noexcept {
    return bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
}

// One pass over `text` as UTF-8 (strict: no overlong forms, no surrogates,
// nothing past U+10FFFF), stopping at the first byte that is not.
struct Utf8Scan {
    bool valid = true;
    bool multiByte = false;     // a sequence of 2 to 4 bytes was seen
    std::size_t invalidAt = 0;  // offset of the offending byte when !valid
};
Utf8Scan scanUtf8(std::string_view text) noexcept;

// The encoding, mark and line-end rule of a file whose bytes before Ctrl-Z
// are `counted`, as `choice` asks: Auto detects as described above,
// ShiftJis takes the bytes as they are (a mark included), Utf8 drops a mark.
SourceFormat decideFormat(SourceEncoding choice, std::string_view counted) noexcept;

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

// Converts the UTF-8 text in[0..size) (no mark) to CP932, written from `out`
// on, and returns the number of bytes written, never more than `size`. `out`
// may be `in` itself or lie before it (the writes never overtake the reads),
// which lets a file be converted in the block it was read into.
// Throws SourceDecodeError; `lineEnd` and `fileOffset` (where `in` starts in
// the file) serve only its message. The lines are counted in the output, so
// on failure out[0..) holds the converted part and the rest is undefined.
std::size_t convertUtf8ToCp932(const char* in, std::size_t size, char* out, LineEnd lineEnd,
                               std::size_t fileOffset = 0);

// One step of a conversion that gets its input in pieces: converts in[0..size)
// to CP932 at `out` (same placement rule as above) and stops early
//   Invalid      at bytes that are not UTF-8,
//   Unencodable  before a character CP932 lacks (`character`),
//   Incomplete   before a sequence the end of `in` cuts off (unless `last`,
//                when that is Invalid): the next piece starts with it,
//   EndOfFile    at a Ctrl-Z byte (nothing from there on counts).
// With convert = false it only checks: nothing is written and no character
// is Unencodable.
enum class Utf8Stop { End, Incomplete, Invalid, Unencodable, EndOfFile };
struct Utf8Step {
    std::size_t read = 0;     // input bytes consumed
    std::size_t written = 0;  // output bytes
    Utf8Stop stop = Utf8Stop::End;
    char32_t character = 0;  // when Unencodable
    bool multiByte = false;  // a sequence of 2 to 4 bytes was consumed
};
Utf8Step convertUtf8Piece(const char* in, std::size_t size, char* out, bool last,
                          bool convert = true) noexcept;

namespace detail {
// The wide steps the UTF-8 converter may take for runs of ASCII and
// three-byte characters: 64 bytes with AVX-512 (byte compress), 32 with
// AVX2, or none (one character at a time); every one gives the same bytes
// and stops. The best the processor has is used unless a test allows only
// narrower ones.
enum class Utf8Blocks { None, Avx2, Avx512 };
Utf8Blocks bestUtf8Blocks() noexcept;
void allowUtf8Blocks(Utf8Blocks widest) noexcept;
}  // namespace detail

// The SourceDecodeError for a conversion stopped at `step`, where `done` is
// all output so far and `fileOffset` the file offset of the stop.
SourceDecodeError decodeErrorAt(const Utf8Step& step, std::string_view done, LineEnd lineEnd,
                                unsigned char byte, std::size_t fileOffset);

// Reads the file under `path` converting UTF-8 to CP932 on the way, piece by
// piece, into `into` (which ends up holding the CP932 bytes before Ctrl-Z in
// into[0..size); only what is written gets touched). `choice` is Auto or
// Utf8. Returns false when Auto finds bytes that are not UTF-8: the file is
// Shift-JIS, and the caller reads its bytes as they are. A pure ASCII file
// returns true, marked Shift-JIS (its bytes are the same either way).
// Throws EInOutError or SourceDecodeError (for Auto only once the whole file
// has proved to be UTF-8).
bool readFileAsCp932(const std::string& path, SourceEncoding choice, ByteBuffer& into, std::size_t& size,
                     SourceFormat& format);

// Automatic detection over a file, read a piece at a time without holding
// it: true when its bytes before Ctrl-Z are valid UTF-8 with at least one
// multi-byte sequence. Throws EInOutError.
bool fileLooksUtf8(const std::string& path);

// CP932 bytes of one UTF-8 line, e.g. a header line (line 1 of its file).
std::string utf8LineToCp932(std::string_view line, std::size_t fileOffset = 0);

// "UTF-8 → Shift-JIS" / "Shift-JIS", for the user.
const char* encodingLabel(TextEncoding encoding) noexcept;

}  // namespace rq
