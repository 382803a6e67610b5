/*
 * Turns outside bytes into text for one terminal line in a single pass from left to right. Each
 * step decodes one UTF-8 sequence and then copies it, escapes its bytes or doubles a backslash.
 * The pass moves on by the whole sequence, or by one byte where none starts, so it ends for every
 * input.
 */
#include "commonutil/DisplayText.h"

#include <cstddef>
#include <cstdint>

#include "platform/path_names.h"

namespace rq {
namespace {

// The length of the well-formed UTF-8 sequence starting at `at`, with its
// code point; 0 when the byte there starts none (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF).
std::size_t sequenceAt(std::string_view text, std::size_t at, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // 80-BF only continue a sequence, and C0 and C1 could only start overlong forms, so none of
    // them is a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    // Written as a subtraction because `at` is below the size, so it cannot wrap.
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // The lead byte alone doesn't rule out every bad form: E0 80 AF decodes to U+002F, below the
    // 0x800 minimum, and is refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

bool reordersOrBreaksLine(char32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void appendEscaped(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
}

}  // namespace

std::string displayText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t cp = 0;
        const std::size_t length = sequenceAt(text, at, cp);
        if (length == 0) {
            // Only this byte is escaped; the next one may start a good sequence.
            appendEscaped(out, text.substr(at, 1));
            ++at;
            continue;
        }
        const std::string_view sequence = text.substr(at, length);
        if (isControl(cp) || reordersOrBreaksLine(cp))
            appendEscaped(out, sequence);
        else if (cp == '\\' && !kBackslashSeparates)
            out += "\\\\";
        else
            out += sequence;
        at += length;
    }
    return out;
}

}  // namespace rq
