#pragma once
// The program's small byte-string utilities.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rq {

// Replaces every occurrence of `search` in `source` by `replacement`,
// left to right, in one pass; an empty search text is never found.
// `source` is CP932 text: an occurrence counts only where a character
// starts, never at the trail byte of a double-byte character (表 is
// 95 5C, so "\" does not match inside it).
std::string StrReplaceAll(std::string_view source, std::string_view search, std::string_view replacement);

// StrReplaceAll's pass, appending the result to `out` (no temporary string),
// by the rule in ReplaceAll.h. Whenever no occurrence of `search` can include
// a byte of a replacement (for example CR LF replacing a text without CR or
// LF) this is the same as searching again from the start after every
// replacement.
void appendReplaced(std::string& out, std::string_view source, std::string_view search,
                    std::string_view replacement);

// Position of the first occurrence of `search` in `text` at or after
// `from`, or npos; an empty search text is never found.
std::size_t findText(std::string_view text, std::string_view search, std::size_t from = 0) noexcept;

// Candidate starts of a search text among 64 positions: bit j is set when
// p[j] == first and p[j + gap] == last, for j = 0 .. 63. Reads p[0 .. 63 +
// gap]. On x86-64 the bytes are compared 16 at a time; pairStarts64Portable
// gives the same bits eight at a time, on every machine. Both are the CSV
// scan's kernels (commonutil/widescan/Sse2.cpp and Portable.cpp).
std::uint64_t pairStarts64(const char* p, char first, char last, std::size_t gap) noexcept;
std::uint64_t pairStarts64Portable(const char* p, char first, char last, std::size_t gap) noexcept;

}  // namespace rq

