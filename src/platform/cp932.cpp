#include "platform/cp932.h"

#include "platform/utf8.h"

// The walk over UTF-8 text and the remembered forms are here; the system's
// converters, asked once per character, are in posix/cp932.cpp (iconv) and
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

}  // namespace detail

// One character at a time through the remembered forms: the system's
// converter answers each character once, and the stop is the first
// character without a form, or the first bytes that are not UTF-8.
Encoded fromUtf8(std::string_view utf8) {
    Encoded result;
    if (detail::isAscii(utf8)) {
        result.bytes = std::string(utf8);
        return result;
    }
    result.bytes.reserve(utf8.size());
    std::string_view rest = utf8;
    while (!rest.empty()) {
        const std::optional<char32_t> c = detail::firstCharacter(rest);
        char form[2];
        const int n = c ? encodeCharacterFast(*c, form) : 0;
        if (n == 0) {
            detail::noteStop(result, rest);
            result.bytes.clear();
            return result;
        }
        result.bytes.append(form, static_cast<std::size_t>(n));
        char skip[4];
        rest.remove_prefix(utf8Bytes(*c, skip));
    }
    return result;
}

}  // namespace rq::cp932
