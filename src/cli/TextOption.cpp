#include "cli/TextOption.h"

#include <cstdio>

#include "text/utf8.h"

namespace rq::cli {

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
