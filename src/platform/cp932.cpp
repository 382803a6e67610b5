#include "platform/cp932.h"

#include <atomic>
#include <cerrno>
#include <iconv.h>

namespace rq::cp932 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// One conversion descriptor per direction and thread, opened on first use:
// decoding runs for every grid cell that is drawn.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    void reset() { ::iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

    // Converts as much of `in` as it can, appending to `out`. Returns 0 when
    // all was converted, else the errno that stopped it (EILSEQ, EINVAL);
    // `in` then starts at the offending bytes.
    int convert(std::string_view& in, std::string& out) {
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        while (srcLeft > 0) {
            const std::size_t start = out.size();
            const std::size_t room = srcLeft * 2 + 16;
            out.resize(start + room);
            char* dst = out.data() + start;
            std::size_t dstLeft = room;
            const std::size_t r = ::iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            const int err = r == static_cast<std::size_t>(-1) ? errno : 0;
            out.resize(start + (room - dstLeft));
            if (err != 0 && err != E2BIG) {
                in = std::string_view(src, srcLeft);
                return err;
            }
        }
        in = {};
        return 0;
    }

private:
    iconv_t cd_;
};

Converter& decoder() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

Converter& encoder() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

bool isAscii(std::string_view s) noexcept {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The character at the start of UTF-8 text, or nothing when the bytes there
// are not UTF-8: a stray or missing continuation byte, an overlong form
// (C0 AF for "/"), a surrogate, or a value beyond U+10FFFF.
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

// Fills in why encoding stopped at the start of `rest`.
void noteStop(Encoded& result, std::string_view rest) {
    const std::optional<char32_t> ch = firstCharacter(rest);
    result.unencodable = ch.value_or(0xFFFD);
    result.invalidUtf8 = !ch;
}

// The UTF-8 bytes of one code point (no checks: the callers pass scalar
// values).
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

}  // namespace

namespace detail {

// Zero (not asked yet) from the start. Relaxed atomics: two threads asking
// at once both store the same answer.
std::atomic<std::uint16_t> gForms[0x10000];

std::uint16_t askConverter(char32_t c) {
    std::uint16_t form = kNoForm;
    const bool scalar = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    Converter& cd = encoder();
    if (scalar && cd.ok()) {
        char in[4];
        std::string_view rest(in, utf8Bytes(c, in));
        std::string out;
        cd.reset();
        if (cd.convert(rest, out) == 0) {
            if (out.size() == 1)
                form = static_cast<std::uint16_t>(0xFF00 | static_cast<unsigned char>(out[0]));
            else if (out.size() == 2)
                form = static_cast<std::uint16_t>((static_cast<unsigned char>(out[0]) << 8) |
                                                  static_cast<unsigned char>(out[1]));
        }
    } else if (scalar && c < 0x80) {
        form = static_cast<std::uint16_t>(0xFF00 | c);  // no converter: ASCII still is itself
    }
    if (c < 0x10000) gForms[c].store(form, std::memory_order_relaxed);
    return form;
}

}  // namespace detail

int encodeCharacter(char32_t c, char out[2]) { return encodeCharacterFast(c, out); }

std::string toUtf8(std::string_view bytes) {
    if (isAscii(bytes)) return std::string(bytes);
    Converter& cd = decoder();
    std::string out;
    if (!cd.ok()) {  // no converter: show every byte beyond ASCII as unreadable
        for (const char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                out += kReplacement;
        }
        return out;
    }
    out.reserve(bytes.size() * 3 / 2);
    cd.reset();
    std::string_view rest = bytes;
    while (!rest.empty()) {
        if (cd.convert(rest, out) == 0) break;
        // One undecodable byte becomes one mark; the next byte may start a
        // character again (a lead byte with a bad trail byte, a lone lead
        // byte at the end).
        out += kReplacement;
        rest.remove_prefix(1);
        cd.reset();
    }
    return out;
}

Encoded fromUtf8(std::string_view utf8) {
    Encoded result;
    if (isAscii(utf8)) {
        result.bytes = std::string(utf8);
        return result;
    }
    Converter& cd = encoder();
    if (!cd.ok()) {
        // No converter: only ASCII can be written.
        std::size_t i = 0;
        while (static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
        noteStop(result, utf8.substr(i));
        return result;
    }
    cd.reset();
    std::string_view rest = utf8;
    if (cd.convert(rest, result.bytes) != 0) {
        noteStop(result, rest);
        result.bytes.clear();
    }
    return result;
}

}  // namespace rq::cp932
