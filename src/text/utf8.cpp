/*
 * Encodes a code point as UTF-8, choosing the length by range and splitting the bits into groups
 * of six behind the lead byte.
 */
#include "text/utf8.h"

namespace rq {

std::size_t utf8Bytes(char32_t c, char* out) noexcept {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        // U+3042 gives E3 81 82.
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

std::string utf8Of(char32_t c) {
    char bytes[4];
    // The length is passed because utf8Bytes writes no terminator; four bytes hold the longest
    // form.
    return std::string(bytes, utf8Bytes(c, bytes));
}

}  // namespace rq
