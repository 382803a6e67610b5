#include "source/SourceDecoding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "commonutil/CommonUtil.h"
#include "platform/cp932.h"

namespace rq {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t load8(const unsigned char* p) noexcept {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

bool continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// The multi-byte sequence at p (*p >= 0x80, p < end): its length (2 to 4)
// and code point, or 0 when the bytes there are not UTF-8.
//   C2..DF 80..BF                 U+0080..U+07FF
//   E0..EF 80..BF 80..BF          U+0800..U+FFFF, no surrogates
//   F0..F4 80..BF 80..BF 80..BF   U+10000..U+10FFFF
int decodeSequence(const unsigned char* p, const unsigned char* end, char32_t& cp) noexcept {
    const unsigned char b0 = p[0];
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (left < 2 || !continuation(p[1])) return 0;
        cp = (char32_t{b0} & 0x1F) << 6 | (p[1] & 0x3Fu);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3 || !continuation(p[1]) || !continuation(p[2])) return 0;
        cp = (char32_t{b0} & 0x0F) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) return 0;
        cp = (char32_t{b0} & 0x07) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
        if (cp < 0x10000 || cp > 0x10FFFF) return 0;
        return 4;
    }
    return 0;
}

// Line number (from 1) of the end of converted text, and where that line
// starts in it.
struct LinePlace {
    std::size_t line = 1;
    std::size_t start = 0;
};

LinePlace placeAtEnd(std::string_view done, LineEnd lineEnd) {
    LinePlace at;
    const char endByte = lineEnd == LineEnd::Cr ? '\r' : '\n';
    for (std::size_t i = 0; i < done.size(); ++i) {
        if (done[i] != endByte) continue;
        ++at.line;
        at.start = i + 1;
        if (lineEnd == LineEnd::Cr && at.start < done.size() && done[at.start] == '\n') at.start = ++i + 1;
    }
    return at;
}

// Number of the field (from 1) that the end of a line's beginning lies in,
// by the splitter's own rules.
std::size_t fieldAtEnd(std::string_view lineStart) {
    std::string scratch(lineStart.size(), '\0');
    std::size_t fields = 0;
    csvSplitInto(lineStart, scratch.data(), [&](std::size_t) { ++fields; });
    return fields;
}

std::string utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// "3 行目 2 番目の項目の文字「😀」(U+1F600) は Shift-JIS にないため読み込めません"
// "3 行目に UTF-8 として読めないバイト 0x82 があります（ファイルの 57 バイト目）"
std::string messageOf(SourceDecodeError::Kind kind, std::size_t line, std::size_t field, char32_t c,
                      unsigned char byte, std::size_t offset) {
    char code[16];
    if (kind == SourceDecodeError::Kind::Unencodable) {
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        return std::to_string(line) + " 行目 " + std::to_string(field) + " 番目の項目の文字「" + utf8Of(c) +
               "」(" + code + ") は Shift-JIS にないため読み込めません";
    }
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(byte));
    return std::to_string(line) + " 行目に UTF-8 として読めないバイト " + code + " があります（ファイルの " +
           std::to_string(offset) + " バイト目）";
}

}  // namespace

SourceDecodeError::SourceDecodeError(Kind kind, std::size_t line, std::size_t field, char32_t character,
                                     unsigned char byte, std::size_t fileOffset)
    : std::runtime_error(messageOf(kind, line, field, character, byte, fileOffset)),
      kind_(kind),
      line_(line),
      field_(field),
      character_(character),
      byte_(byte),
      offset_(fileOffset) {}

Utf8Scan scanUtf8(std::string_view text) noexcept {
    Utf8Scan scan;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* p = begin;
    while (p < end) {
        // ASCII runs eight bytes at a time.
        while (end - p >= 8 && (load8(p) & kHighBits) == 0) p += 8;
        if (p == end) break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char32_t cp;
        const int len = decodeSequence(p, end, cp);
        if (len == 0) {
            scan.valid = false;
            scan.invalidAt = static_cast<std::size_t>(p - begin);
            return scan;
        }
        scan.multiByte = true;
        p += len;
    }
    return scan;
}

SourceFormat decideFormat(SourceEncoding choice, std::string_view counted) noexcept {
    SourceFormat f;
    f.lineEnd = lineEndOf(counted);
    const bool mark = startsWithUtf8Mark(counted);
    switch (choice) {
        case SourceEncoding::ShiftJis:
            break;
        case SourceEncoding::Utf8:
            f.encoding = TextEncoding::Utf8;
            f.byteOrderMark = mark;
            break;
        case SourceEncoding::Auto:
            if (mark) {
                f.encoding = TextEncoding::Utf8;
                f.byteOrderMark = true;
            } else {
                const Utf8Scan scan = scanUtf8(counted);
                if (scan.valid && scan.multiByte) f.encoding = TextEncoding::Utf8;
            }
            break;
    }
    return f;
}

std::size_t convertUtf8ToCp932(const char* in, std::size_t size, char* out, LineEnd lineEnd,
                               std::size_t fileOffset) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(in);
    const unsigned char* const end = begin + size;
    const unsigned char* p = begin;
    char* w = out;
    while (p < end) {
        // ASCII is itself in CP932: eight bytes at a time, loaded before they
        // are stored since the output may trail the input closely.
        while (end - p >= 8) {
            const std::uint64_t x = load8(p);
            if ((x & kHighBits) != 0) break;
            std::memcpy(w, &x, 8);
            p += 8;
            w += 8;
        }
        if (p == end) break;
        if (*p < 0x80) {
            *w++ = static_cast<char>(*p++);
            continue;
        }
        char32_t cp;
        const int len = decodeSequence(p, end, cp);
        if (len == 0) {
            const LinePlace at = placeAtEnd(std::string_view(out, static_cast<std::size_t>(w - out)), lineEnd);
            throw SourceDecodeError(SourceDecodeError::Kind::InvalidUtf8, at.line, 0, 0, *p,
                                    fileOffset + static_cast<std::size_t>(p - begin) + 1);
        }
        char bytes[2];
        const int n = cp932::encodeCharacterFast(cp, bytes);
        if (n == 0) {
            const std::string_view done(out, static_cast<std::size_t>(w - out));
            const LinePlace at = placeAtEnd(done, lineEnd);
            throw SourceDecodeError(SourceDecodeError::Kind::Unencodable, at.line,
                                    fieldAtEnd(done.substr(at.start)), cp, 0, 0);
        }
        // Never more bytes than the sequence had: w stays behind p.
        w[0] = bytes[0];
        if (n == 2) w[1] = bytes[1];
        w += n;
        p += len;
    }
    return static_cast<std::size_t>(w - out);
}

std::string utf8LineToCp932(std::string_view line, std::size_t fileOffset) {
    std::string out(line.size(), '\0');
    out.resize(convertUtf8ToCp932(line.data(), line.size(), out.data(), LineEnd::Cr, fileOffset));
    return out;
}

const char* encodingLabel(TextEncoding encoding) noexcept {
    return encoding == TextEncoding::Utf8 ? "UTF-8 → Shift-JIS" : "Shift-JIS";
}

}  // namespace rq
