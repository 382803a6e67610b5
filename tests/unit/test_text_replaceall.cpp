// The replace-all rule for CP932 text and the plain search under it.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <random>
#include <string>

#include "text/ReplaceAll.h"
#include "ReferenceRules.h"

using namespace std::string_literals;

namespace {

// The rule as the writer applies it, once over a plain string and once over
// a padded one (the 64-at-a-time search); both must agree.
std::string replaced(const std::string& source, const std::string& search, const std::string& replacement) {
    std::string plain;
    rq::forEachMatch<false>(
        source, search, [&](std::string_view text) { plain.append(text); }, [&] { plain.append(replacement); });
    std::string padded = source + std::string(64 + search.size(), '\xFF');
    std::string wide;
    rq::forEachMatch<true>(
        std::string_view(padded.data(), source.size()), search, [&](std::string_view text) { wide.append(text); },
        [&] { wide.append(replacement); });
    EXPECT_EQ(plain, wide) << "plain and padded search disagree";
    EXPECT_EQ(plain, reference::replaceAll(source, search, replacement)) << "the character walk disagrees";
    return plain;
}

struct ReplaceCase {
    const char* name;
    std::string source, search, replacement, expected;
};

TEST(ReplaceAll, Cases) {
    const ReplaceCase cases[] = {
        {"empty search is never found", "abc", "", "X", "abc"},
        {"absent search", "abc", "z", "X", "abc"},
        {"empty source", "", "a", "X", ""},
        // Full-width solidus (CP932 81 5E) three times by CR LF: same length.
        {"two-byte search by CR LF",
         "a\x81\x5E"
         "b\x81\x5E"
         "c\x81\x5E",
         "\x81\x5E", "\r\n", "a\r\nb\r\nc\r\n"},
        {"non-overlapping from the left", "aaa", "aa", "b", "ba"},
        {"adjacent occurrences", "aaaa", "aa", "b", "bb"},
        {"search a shrinking step leaves", "aab", "ab", "a", "aa"},
        // A search text inside its replacement: searching again from the
        // start would never end; the pass does.
        {"replacement holds the search", "xa", "a", "aa", "xaa"},
        {"replacement re-forms with a neighbour", "aab", "ab", "b", "ab"},
        {"NUL bytes", "a\0b\0"s, "\0"s, "-", "a-b-"},
    };
    for (const auto& c : cases) {
        const std::string got = replaced(c.source, c.search, c.replacement);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// A break text of one byte that is also a trail byte (0x5C "\\", 0x5E "^",
// 0x7C "|") must not cut a double-byte character: 表 95 5C, ソ 83 5C,
// 十 8F 5C, ／ 81 5E, ゙ 81 4A...
TEST(ReplaceAll, MatchesStartOnlyAtCharacterBoundaries) {
    const ReplaceCase cases[] = {
        {"0x5C inside 表 and ソ is left alone", "\x95\x5C\x83\x5C", "\\", "\r\n", "\x95\x5C\x83\x5C"},
        {"0x5C at a boundary between them breaks", "\x95\x5C\\\x83\x5C", "\\", "\r\n",
         "\x95\x5C\r\n\x83\x5C"},
        {"ASCII 0x5C after ASCII breaks", "a\\b\\", "\\", "\r\n", "a\r\nb\r\n"},
        {"0x5E inside ／ (81 5E) is left alone",
         "A red\x81\x5E"
         "fruit",
         "^", "\r\n",
         "A red\x81\x5E"
         "fruit"},
        {"0x5E at a boundary breaks", "\x81\x5E^x", "^", "\r\n", "\x81\x5E\r\nx"},
        {"two-byte search across two characters is no match", "\x95\x5C\x83\x41", "\x5C\x83", "\r\n",
         "\x95\x5C\x83\x41"},
        {"a run of trail-byte lookalikes", "\x95\x5C\x95\x5C\x95\x5C", "\\", "X", "\x95\x5C\x95\x5C\x95\x5C"},
        {"half-width katakana is one byte", "\xB1\\\xB2", "\\", "\r\n", "\xB1\r\n\xB2"},
        {"a lone lead byte at the end is one character", "a\\\x95", "\\", "-", "a-\x95"},
        // Where every match is at a boundary the bytes are today's.
        {"／ in ordinary text",
         "a\x81\x5E"
         "b\x95\x5C\x81\x5E",
         "\x81\x5E", "\r\n", "a\r\nb\x95\x5C\r\n"},
        {"after a match the walk goes on from its end", "\x81\x5E\x83\x5C\\", "\x81\x5E", "", "\x83\x5C\\"},
        // A search text that ends in a byte of the lead range: the next
        // match right after it still starts a character.
        {"a match's last byte never leads what follows", "\x5C\x95\x5C\x95", "\x5C\x95", "-", "--"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replaced(c.source, c.search, c.replacement), c.expected) << c.name;
    }
}

// The replace pass's search, by its last byte, against the library's.
TEST(ReplaceAll, FindTextAgreesWithStringFind) {
    std::mt19937 rng(5);
    const char alphabet[] = {'\x81', '\x5e', 'a', '\0'};
    for (int round = 0; round < 2000; ++round) {
        std::string text(rng() % 40, 'a'), search(rng() % 4, 'a');
        for (char& c : text) c = alphabet[rng() % 4];
        for (char& c : search) c = alphabet[rng() % 4];
        const std::size_t from = rng() % 45;
        const std::size_t want =
            search.empty() ? std::string::npos : std::string_view(text).find(search, from);
        ASSERT_EQ(rq::findText(text, search, from), want) << round;
    }
}

}  // namespace
