#pragma once
// Converting UTF-8 text to CP932, the program's text code page: the
// scanners and converters that the source reader (SourcePieces.h) decodes a
// UTF-8 file with.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "source/SourceFormat.h"

namespace rq {

// One pass over `text` as UTF-8 (strict: no overlong forms, no surrogates,
// nothing past U+10FFFF), stopping at the first byte that is not.
struct Utf8Scan {
    bool valid = true;
    bool multiByte = false;     // a sequence of 2 to 4 bytes was seen
    std::size_t invalidAt = 0;  // offset of the offending byte when !valid
};
Utf8Scan scanUtf8(std::string_view text) noexcept;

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

}  // namespace rq
