#include "cli/TextOption.h"

#include <cstdio>

namespace rq::cli {

std::string utf8Of(char32_t cp) {
    std::string s;
    auto put = [&s](unsigned v) { s.push_back(static_cast<char>(v)); };
    const auto v = static_cast<unsigned>(cp);
    if (v < 0x80) {
        put(v);
    } else if (v < 0x800) {
        put(0xC0 | (v >> 6));
        put(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        put(0xE0 | (v >> 12));
        put(0x80 | ((v >> 6) & 0x3F));
        put(0x80 | (v & 0x3F));
    } else {
        put(0xF0 | (v >> 18));
        put(0x80 | ((v >> 12) & 0x3F));
        put(0x80 | ((v >> 6) & 0x3F));
        put(0x80 | (v & 0x3F));
    }
    return s;
}

std::string unencodableMessage(std::string_view option, char32_t cp, bool invalidUtf8) {
    // Bytes that are not UTF-8 (an overlong form too) are named as such,
    // never as the character they would spell.
    if (invalidUtf8)
        return std::string(option) +
               ": UTF-8 として読めないバイトがあります（端末の文字コードを UTF-8 にしてください）";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    // Control characters and surrogates would garble the line; show the code alone.
    const bool printable = cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0) &&
                           !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
    std::string shown = printable ? "「" + utf8Of(cp) + "」(" + code + ")" : std::string(code);
    return std::string(option) + ": 文字 " + shown + " は CP932 にないため書き込めません";
}

}  // namespace rq::cli
