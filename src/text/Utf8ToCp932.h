#pragma once
// UTF-8 text to CP932, the conversion a UTF-8 source goes through when it is
// read. The portable converter (Portable.cpp) takes one character at a
// time; where the processor has them, wide kernels (Avx2.cpp, Avx512.cpp)
// take the runs of ASCII and three-byte characters between its steps. Every
// kernel gives the same bytes and stops; the best one is chosen once
// (Utf8ToCp932.cpp) and tests force another through Utf8Testing.h.
#include <cstddef>

namespace rq {

// One step of a conversion that gets its input in pieces: converts in[0..size)
// (UTF-8, no mark) to CP932 at `out`, never more bytes than it read, and
// stops early
//   Invalid      at bytes that are not UTF-8,
//   Unencodable  before a character CP932 lacks (`character`),
//   Incomplete   before a sequence the end of `in` cuts off (unless `last`,
//                when that is Invalid): the next piece starts with it,
//   EndOfFile    at a Ctrl-Z byte (nothing from there on counts).
// `out` may be `in` itself or lie before it (the writes never overtake the
// reads). With convert = false it only checks: nothing is written and no
// character is Unencodable.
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

// The step convertUtf8Piece() would make over the same bytes (read, stop,
// character, multiByte), without writing anything (written is 0): for a
// reader that splits the UTF-8 bytes as they are and converts only what it
// keeps. Line ends, commas and quotes are ASCII, never part of a multi-byte
// sequence, so the lines and fields are the same either way.
Utf8Step screenUtf8Piece(const char* in, std::size_t size, bool last) noexcept;

namespace utf8 {

// The converter's kernels, from the narrowest up: the portable one alone,
// or with the wide steps of 32 bytes (AVX2) or 64 bytes (AVX-512, byte
// compress).
enum class Kernel { Portable, Avx2, Avx512 };

// The fastest kernel this processor runs (decided once).
Kernel bestKernel() noexcept;
// The kernel conversions use: bestKernel(), unless a test forced another.
Kernel selectedKernel() noexcept;
bool available(Kernel kernel) noexcept;
const char* name(Kernel kernel) noexcept;

}  // namespace utf8

}  // namespace rq
