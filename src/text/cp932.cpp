#include "text/cp932.h"

#include "text/utf8.h"

// Both directions through the program's own table (cp932_table.cpp), never
// the system's converter: a file gives the same bytes on every system.

namespace rq::cp932 {

int encodeCharacter(char32_t c, char out[2]) { return encodeCharacterFast(c, out); }

namespace detail {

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

// One character at a time through the table; the stop is the first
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

namespace {

// The character of the unit of n bytes (1 or 2) at `bytes`, or 0 for none
// (U+0000 is the byte 00, which never gets here).
char32_t decodeUnit(const unsigned char* bytes, int n) noexcept {
    if (n == 2) {
        const unsigned trail = bytes[1];
        if (trail < detail::kFirstTrail || trail >= detail::kFirstTrail + detail::kTrailCount) return 0;
        return detail::kDecodeDouble[detail::leadIndex(bytes[0]) * detail::kTrailCount + trail - detail::kFirstTrail];
    }
    if (bytes[0] >= 0xA1 && bytes[0] <= 0xDF) return 0xFF61 + (bytes[0] - 0xA1u);  // halfwidth katakana
    return 0;  // 80, A0, FD-FF; a lead byte without its trail byte
}

}  // namespace

std::string toUtf8(std::string_view bytes) {
    if (detail::isAscii(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (p[i] < 0x80) {
            out += static_cast<char>(p[i]);
            ++i;
            continue;
        }
        const int n = isLeadByte(p[i]) && i + 1 < bytes.size() ? 2 : 1;
        if (const char32_t c = decodeUnit(p + i, n)) {
            char utf8[4];
            out.append(utf8, utf8Bytes(c, utf8));
            i += static_cast<std::size_t>(n);
        } else {
            // One undecodable byte becomes one mark; the next byte may start
            // a character again (a lead byte with a bad trail byte, a lone
            // lead byte at the end).
            out += detail::kReplacement;
            ++i;
        }
    }
    return out;
}

}  // namespace rq::cp932
