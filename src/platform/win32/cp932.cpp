// CP932 through the Win32 code page 932, without best fit: a character the
// code page lacks has no form (never a look-alike or a "?").
#include <atomic>
#include <cstdint>

#include "platform/cp932.h"
#include "platform/utf8.h"
#include "platform/win32/win_calls.h"

namespace rq::cp932 {
namespace {

using detail::isAscii;
using detail::kReplacement;

constexpr UINT kCodePage = 932;

// The UTF-16 form of a scalar value; returns the count of units (1 or 2).
int utf16Units(char32_t c, wchar_t out[2]) {
    if (c < 0x10000) {
        out[0] = static_cast<wchar_t>(c);
        return 1;
    }
    c -= 0x10000;
    out[0] = static_cast<wchar_t>(0xD800 + (c >> 10));
    out[1] = static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    return 2;
}

// Remembered decodings of one- and two-byte units, indexed by the unit's
// bytes (a lead byte is at least 0x81, so the two kinds never share an
// index): 0 not asked yet, kUndecodable none, else the code point + 1.
constexpr std::uint32_t kUndecodable = 0xFFFFFFFF;
std::atomic<std::uint32_t> gDecoded[0x10000];

// The character of one unit of CP932 bytes, or nothing.
std::optional<char32_t> decodeUnit(const char* bytes, int n) {
    const auto index = n == 1 ? static_cast<unsigned char>(bytes[0])
                              : (static_cast<unsigned>(static_cast<unsigned char>(bytes[0])) << 8) |
                                    static_cast<unsigned char>(bytes[1]);
    std::uint32_t known = gDecoded[index].load(std::memory_order_relaxed);
    if (known == 0) {
        wchar_t wide[2];
        const int units = ::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, n, wide, 2);
        known = units == 1 ? static_cast<std::uint32_t>(wide[0]) + 1 : kUndecodable;
        gDecoded[index].store(known, std::memory_order_relaxed);
    }
    if (known == kUndecodable) return std::nullopt;
    return static_cast<char32_t>(known - 1);
}

}  // namespace

namespace detail {

std::uint16_t askConverter(char32_t c) {
    std::uint16_t form = kNoForm;
    const bool scalar = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    if (scalar) {
        wchar_t wide[2];
        const int units = utf16Units(c, wide);
        char out[4];
        BOOL lost = FALSE;
        const int n = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, units, out, sizeof out,
                                            nullptr, &lost);
        // The bytes must also read back as the character itself.
        wchar_t back[2];
        if (!lost && (n == 1 || n == 2) &&
            ::MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, out, n, back, 2) == units &&
            back[0] == wide[0] && (units == 1 || back[1] == wide[1])) {
            form = n == 1 ? static_cast<std::uint16_t>(0xFF00 | static_cast<unsigned char>(out[0]))
                          : static_cast<std::uint16_t>((static_cast<unsigned char>(out[0]) << 8) |
                                                       static_cast<unsigned char>(out[1]));
        }
    }
    if (c < 0x10000) gForms[c].store(form, std::memory_order_relaxed);
    return form;
}

}  // namespace detail

std::string toUtf8(std::string_view bytes) {
    if (isAscii(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const int n = isLeadByte(b) && i + 1 < bytes.size() ? 2 : 1;
        if (const std::optional<char32_t> c = decodeUnit(bytes.data() + i, n)) {
            char utf8[4];
            out.append(utf8, utf8Bytes(*c, utf8));
            i += static_cast<std::size_t>(n);
        } else {
            // One undecodable byte becomes one mark; the next byte may start
            // a character again (a lead byte with a bad trail byte, a lone
            // lead byte at the end).
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

}  // namespace rq::cp932
