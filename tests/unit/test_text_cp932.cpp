#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "text/cp932.h"
#include "text/utf8.h"

namespace rq {
namespace {

TEST(Cp932Encode, CharactersGetTheirCodePageBytes) {
    const struct {
        const char* name;
        std::string utf8;
        std::string cp932;
    } cases[] = {
        {"ASCII unchanged", "Apple,Price\t~\\", "Apple,Price\t~\\"},
        {"fullwidth solidus", "／", "\x81\x5e"},
        {"kanji", "終了", "\x8f\x49\x97\xb9"},
        {"ideographic space", "\u3000", "\x81\x40"},
        {"fullwidth tilde", "～", "\x81\x60"},
        // The JIS forms of the code page's own characters reach the same
        // bytes on every system (added to the code page's table).
        {"wave dash", "\u301C", "\x81\x60"},
        {"minus sign", "\u2212", "\x81\x7c"},
        {"em dash", "\u2014", "\x81\x5c"},
        {"double vertical line", "\u2016", "\x81\x61"},
        {"cent, pound, not", "\u00A2\u00A3\u00AC", "\x81\x91\x81\x92\x81\xca"},
        {"fullwidth hyphen-minus", "\uFF0D", "\x81\x7c"},
        {"horizontal bar", "\u2015", "\x81\x5c"},
        // A character with two byte forms gets the preferred one: JIS X
        // 0208 before NEC row 13, NEC row 13 before the IBM extensions, the
        // IBM extensions before the NEC-selected rows ED-EE.
        {"not sign, fullwidth", "\uFFE2", "\x81\xca"},
        {"because", "\u2235", "\x81\xe6"},
        {"roman numeral one", "\u2160", "\x87\x54"},
        {"small roman numeral one", "\u2170", "\xfa\x40"},
        {"IBM kanji", "\u7E8A", "\xfa\x5c"},
        {"user-defined area", "\uE000\uE757", "\xf0\x40\xf9\xfc"},
        {"trail byte equal to backslash", "ソ表", "\x83\x5c\x95\x5c"},
        {"halfwidth katakana", "ｱｲ", "\xb1\xb2"},
        {"vendor extension", "①", "\x87\x40"},
        {"mixed", "a終了b",
         "a\x8f\x49"
         "\x97\xb9"
         "b"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        const cp932::Encoded e = cp932::fromUtf8(c.utf8);
        EXPECT_TRUE(e.ok()) << c.name;
        EXPECT_EQ(e.bytes, c.cp932) << c.name;
    }
}

TEST(Cp932Encode, TheFirstCharacterWithoutAFormIsNamed) {
    const struct {
        const char* name;
        std::string utf8;
        char32_t first;
    } cases[] = {
        {"emoji", "\U0001F600", U'\U0001F600'},
        {"emoji after encodable text", "終了\U0001F600x", U'\U0001F600'},
        {"first of two", "a\u00e9\U0001F600", U'\u00e9'},
        {"hangul", "\uD55C", U'\uD55C'},
        // Look-alikes are never taken: not the JIS-Roman yen sign and
        // overline (5C and 7E are backslash and tilde), nor a best fit.
        {"yen sign", "\u00A5", U'\u00A5'},
        {"overline", "\u203E", U'\u203E'},
        {"e acute", "\u00E9", U'\u00E9'},
        {"broken bar", "\u00A6", U'\u00A6'},
        {"private use beyond the user-defined area", "\uE758", U'\uE758'},
        {"C1 control", "\u0080", U'\u0080'},
        {"invalid UTF-8", "a\xff", U'\uFFFD'},
    };
    for (const auto& c : cases) {
        const cp932::Encoded e = cp932::fromUtf8(c.utf8);
        ASSERT_FALSE(e.ok()) << c.name;
        EXPECT_EQ(static_cast<unsigned>(*e.unencodable), static_cast<unsigned>(c.first)) << c.name;
    }
}

TEST(Cp932Decode, BytesThatDoNotDecodeBecomeOneMarkEach) {
    const std::string mark = "\uFFFD";
    const struct {
        const char* name;
        std::string cp932;
        std::string utf8;
    } cases[] = {
        {"ASCII", "a,b\r\n", "a,b\r\n"},
        {"kanji", "\x8f\x49\x97\xb9", "終了"},
        {"trail byte equal to backslash", "\x83\x5c", "ソ"},
        {"halfwidth katakana", "\xb1", "ｱ"},
        {"lead byte at the end", "ab\x83", "ab" + mark},
        {"lead byte before a byte that cannot trail",
         "\x83\x0d"
         "x",
         mark + "\rx"},
        {"byte with no character",
         "a\xff"
         "b",
         "a" + mark + "b"},
        {"decoding goes on after a bad byte", "\xff\x8f\x49", mark + "終"},
        {"NUL passes", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"bytes outside the double-byte table", "\x80\xa0\xfd\xfe", mark + mark + mark + mark},
        {"trail byte 7F", "\x81\x7f", mark + "\x7f"},
        {"unassigned pair", "\x85\x40", mark + "@"},
        {"NEC-selected IBM extension", "\xed\x40", "纊"},
        {"user-defined area", "\xf0\x40", "\uE000"},
    };
    for (const auto& c : cases) EXPECT_EQ(cp932::toUtf8(c.cp932), c.utf8) << c.name;
}

TEST(Cp932, EncodedTextDecodesBack) {
    const std::string text = "プロジェクト／終了(&X)　～①ｱ\\";
    const cp932::Encoded e = cp932::fromUtf8(text);
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(cp932::toUtf8(e.bytes), text);
}

// The table file tests/data/cp932_table.txt, written by the same script as
// the program's table from an independent source, one line a mapping:
//   E <code point> <bytes>  encodes to the bytes, which decode back to it
//   A <code point> <bytes>  encodes to the bytes, which decode to another
//   D <bytes> <code point>  decodes to the character, which encodes otherwise
struct TableFile {
    std::map<char32_t, std::string> encode;  // code point -> bytes
    std::map<std::string, char32_t> decode;  // bytes -> code point
};

std::string unhex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TableFile loadTable() {
    TableFile t;
    std::ifstream in(ROWQUILL_TEST_DATA "/cp932_table.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, a, b;
        fields >> kind >> a >> b;
        if (kind == "D") {
            t.decode[unhex(a)] = static_cast<char32_t>(std::stoul(b, nullptr, 16));
        } else {
            const auto cp = static_cast<char32_t>(std::stoul(a, nullptr, 16));
            t.encode[cp] = unhex(b);
            if (kind == "E") t.decode[unhex(b)] = cp;
        }
    }
    return t;
}

std::string utf8Of(char32_t c) {
    char out[4];
    return std::string(out, utf8Bytes(c, out));
}

std::string hexOf(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
        out += two;
    }
    return out;
}

// Every Unicode scalar value, through the single-character lookup and
// through the text conversion, against the table file.
TEST(Cp932Table, EveryCharacterEncodesAsTheTableFileSays) {
    const TableFile t = loadTable();
    ASSERT_GT(t.encode.size(), 9000u);
    int wrong = 0;
    for (char32_t c = 0; c <= 0x10FFFF && wrong < 20; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const auto it = t.encode.find(c);
        const std::string expected = it == t.encode.end() ? std::string() : it->second;
        char out[2];
        const int n = cp932::encodeCharacter(c, out);
        const std::string got(out, static_cast<std::size_t>(n));
        const cp932::Encoded text = cp932::fromUtf8(utf8Of(c));
        if (got != expected || text.ok() != !expected.empty() || text.bytes != expected) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": " << hexOf(got) << " / "
                          << hexOf(text.bytes) << ", table " << hexOf(expected);
            ++wrong;
        }
    }
}

// Every unit of one byte and of a lead byte and any second byte decodes
// as the table file says, or to a mark; what decodes encodes back to the
// same bytes unless the file lists them as a duplicate.
TEST(Cp932Table, EveryUnitDecodesAsTheTableFileSays) {
    const TableFile t = loadTable();
    ASSERT_GT(t.decode.size(), 9000u);
    int wrong = 0;
    for (unsigned lead = 0; lead <= 0xFF && wrong < 20; ++lead) {
        const bool two = cp932::isLeadByte(static_cast<unsigned char>(lead));
        for (unsigned trail = 0; trail <= (two ? 0xFFu : 0u) && wrong < 20; ++trail) {
            std::string unit(1, static_cast<char>(lead));
            if (two) unit += static_cast<char>(trail);
            const auto it = t.decode.find(unit);
            const std::string shown = cp932::toUtf8(unit);
            const std::string mark = "\uFFFD";
            bool right;
            if (it != t.decode.end())
                right = shown == utf8Of(it->second) &&
                        cp932::fromUtf8(shown).bytes == t.encode.at(it->second);  // the preferred form
            else  // a mark for the lead byte; the second byte on its own
                right = shown.rfind(mark, 0) == 0 && (!two || shown.substr(mark.size()) == cp932::toUtf8(unit.substr(1)));
            if (!right) {
                ADD_FAILURE() << hexOf(unit) << " shows as " << hexOf(shown);
                ++wrong;
            }
        }
    }
    // The only units that do not come back from their character are the
    // NEC row 13 and the two IBM extension sets' duplicates.
    for (const auto& [bytes, c] : t.decode) {
        if (t.encode.at(c) == bytes) continue;
        const auto lead = static_cast<unsigned char>(bytes[0]);
        EXPECT_TRUE(lead == 0x87 || lead == 0xED || lead == 0xEE || (lead >= 0xFA && lead <= 0xFC))
            << hexOf(bytes);
    }
}

}  // namespace
}  // namespace rq
