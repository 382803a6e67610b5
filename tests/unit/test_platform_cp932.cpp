/*
 * Converts text between UTF-8 and CP932 and compares the exact bytes in both directions. Encoding
 * can fail: the result then names the first character that has no form in the code page. Decoding
 * has no failure result; it puts U+FFFD in place of what it cannot read and goes on. The last test
 * chains the two to show that encoded text comes back unchanged.
 */
#include <gtest/gtest.h>
#include <string>

#include "platform/cp932.h"

namespace rq {
namespace {

// Covers one-byte and two-byte forms. The second byte of 83 5C equals an ASCII backslash, so it
// must be kept as half of a character and not treated as a separate one.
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
#ifndef _WIN32
        // iconv also takes the JIS minus sign for 81 7C; the Win32 code page
        // has it only as a best fit, which the program never uses (see the
        // Windows tests).
        {"minus sign", "\u2212", "\x81\x7c"},
#endif
        {"fullwidth hyphen-minus", "\uFF0D", "\x81\x7c"},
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

// The earliest offender is the one reported: in "a", U+00E9, U+1F600 that is U+00E9. A byte that
// is not UTF-8 is reported as U+FFFD.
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
        {"invalid UTF-8", "a\xff", U'\uFFFD'},
    };
    for (const auto& c : cases) {
        const cp932::Encoded e = cp932::fromUtf8(c.utf8);
        ASSERT_FALSE(e.ok()) << c.name;
        // Compared as plain numbers, so a failure prints the code values.
        EXPECT_EQ(static_cast<unsigned>(*e.unencodable), static_cast<unsigned>(c.first)) << c.name;
    }
}

// A mark replaces only the byte that failed. In 83 0D the second byte cannot trail, so 83 becomes
// the mark and 0D is read again as a CR; swallowing it would lose a line end.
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
    };
    for (const auto& c : cases) EXPECT_EQ(cp932::toUtf8(c.cp932), c.utf8) << c.name;
}

// The sample leaves out the minus sign, since U+2212 and U+FF0D can share the bytes 81 7C and only
// one of them could decode back.
TEST(Cp932, EncodedTextDecodesBack) {
    const std::string text = "プロジェクト／終了(&X)　～①ｱ\\";
    const cp932::Encoded e = cp932::fromUtf8(text);
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(cp932::toUtf8(e.bytes), text);
}

}  // namespace
}  // namespace rq
