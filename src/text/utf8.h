#pragma once
// Code points to UTF-8, the form of all text inside the program: the one
// rule every layer uses (messages naming a character, the platform
// converters' questions).
#include <cstddef>
#include <string>

namespace rq {

// The UTF-8 bytes of `c` (1 to 4), written to out[0..). No checks: a
// surrogate gets the three-byte form; callers pass scalar values.
std::size_t utf8Bytes(char32_t c, char* out) noexcept;

// The same as a string.
std::string utf8Of(char32_t c);

}  // namespace rq
