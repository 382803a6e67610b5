#include "platform/cp932.h"

// The system's converters are in posix/cp932.cpp (iconv) and
// win32/cp932.cpp (the Win32 code page 932).

namespace rq::cp932 {

int encodeCharacter(char32_t c, char out[2]) { return encodeCharacterFast(c, out); }

namespace detail {

// Zero (not asked yet) from the start. Relaxed atomics: two threads asking
// at once both store the same answer.
std::atomic<std::uint16_t> gForms[0x10000];

std::optional<char32_t> firstCharacter(std::string_view s) {
    if (s.empty()) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(s[0]);
    int extra;
    char32_t c;
    char32_t least;
    if (b0 < 0x80) return b0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1Fu;
        least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0Fu;
        least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07u;
        least = 0x10000;
    } else
        return std::nullopt;
    if (s.size() <= static_cast<std::size_t>(extra)) return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return c;
}

void noteStop(Encoded& result, std::string_view rest) {
    const std::optional<char32_t> ch = firstCharacter(rest);
    result.unencodable = ch.value_or(0xFFFD);
    result.invalidUtf8 = !ch;
}

// No checks: the callers pass scalar values.
std::size_t utf8Bytes(char32_t c, char* out) {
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

}  // namespace detail

}  // namespace rq::cp932
