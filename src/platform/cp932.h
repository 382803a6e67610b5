#pragma once
// The program's text code page, CP932 (Shift-JIS as Windows has it).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rq::cp932 {

// CP932 bytes to UTF-8 for display; a byte sequence that does not decode is
// shown as U+FFFD and decoding goes on after it.
std::string toUtf8(std::string_view cp932);

// Result of encoding UTF-8 text into CP932.
struct Encoded {
    std::string bytes;                    // valid when ok()
    std::optional<char32_t> unencodable;  // first character CP932 lacks
    bool invalidUtf8 = false;             // the stop is bytes that are not
                                          // UTF-8 (unencodable is U+FFFD)
    bool ok() const { return !unencodable; }
};
Encoded fromUtf8(std::string_view utf8);

// One character's CP932 form through the platform converter, remembered
// for the rest of the run (a source file asks for the same few thousand
// characters millions of times). Returns the number of bytes written to
// `out` (1 or 2), or 0 when CP932 has no form for `c`.
int encodeCharacter(char32_t c, char out[2]);

namespace detail {
// Remembered answers for the Basic Multilingual Plane, indexed by code
// point: 0 not asked yet, kNoForm none, 0xFF00 | b one byte b, otherwise the
// two bytes (lead << 8 | trail; CP932 lead bytes keep this below 0xFD00).
inline constexpr std::uint16_t kNoForm = 0xFEFF;
extern std::atomic<std::uint16_t> gForms[0x10000];
// The system converter's answer for `c`, remembered in gForms.
std::uint16_t askConverter(char32_t c);

// The character at the start of UTF-8 text, or nothing when the bytes there
// are not UTF-8: a stray or missing continuation byte, an overlong form
// (C0 AF for "/"), a surrogate, or a value beyond U+10FFFF.
std::optional<char32_t> firstCharacter(std::string_view s);
// Fills in why encoding stopped at the start of `rest`.
void noteStop(Encoded& result, std::string_view rest);
// U+FFFD in UTF-8: the mark for bytes that do not decode.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
inline bool isAscii(std::string_view s) noexcept {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
inline std::uint16_t rememberedForm(char32_t c) noexcept { return gForms[c].load(std::memory_order_relaxed); }
}  // namespace detail

// encodeCharacter() for the hot loop of a conversion: the remembered
// answer inline, the converter only for a character not seen before.
inline int encodeCharacterFast(char32_t c, char out[2]) {
    std::uint16_t form = c < 0x10000 ? detail::rememberedForm(c) : 0;
    if (form == 0) form = detail::askConverter(c);
    if (form == detail::kNoForm) return 0;
    if (form >= 0xFF00) {
        out[0] = static_cast<char>(form & 0xFF);
        return 1;
    }
    out[0] = static_cast<char>(form >> 8);
    out[1] = static_cast<char>(form & 0xFF);
    return 2;
}

// True when `b` starts a double-byte character (lead bytes 0x81-0x9F and
// 0xE0-0xFC); the byte after it is that character's trail byte.
inline bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The longest start of `bytes` of at most `max` bytes that ends between two
// characters (a lead byte whose trail would not fit stays out).
inline std::string_view wholeCharPrefix(std::string_view bytes, std::size_t max) {
    if (bytes.size() <= max) return bytes;
    std::size_t cut = 0;
    while (cut < max) {
        const std::size_t step = isLeadByte(static_cast<unsigned char>(bytes[cut])) ? 2 : 1;
        if (cut + step > max) break;
        cut += step;
    }
    return bytes.substr(0, cut);
}

}  // namespace rq::cp932
