// The line splitter's byte rules and the replace-all pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "commonutil/CommonUtil.h"
#include "source/CsvSplit.h"
#include "WordwiseSplit.h"
#include "ReferenceRules.h"

using namespace std::string_literals;

namespace {

struct SplitCase {
    const char* name;
    std::string line;
    std::vector<std::string> fields;
};

std::vector<std::string> split(std::string_view line) {
    std::vector<std::string> fields;
    const int count = rq::CsvSplit(line, fields);
    fields.resize(static_cast<std::size_t>(count));
    return fields;
}

TEST(CsvSplit, ByteRules) {
    const SplitCase cases[] = {
        {"empty line", "", {""}},
        {"one comma", ",", {"", ""}},
        {"trailing comma", "a,", {"a", ""}},
        {"two quotes are an empty field", R"("",b)", {"", "b"}},
        {"three quotes keep one at the start", R"("""a")", {R"("a)"}},
        {"quoted comma", R"(",")", {","}},
        {"pair inside quotes", R"("a""b",c)", {R"(a"b)", "c"}},
        {"pair outside quotes", R"(a""b)", {R"(a"b)"}},
        {"lone quote mid field dropped", R"(a"b,c)", {"ab", "c"}},
        {"quote open at end of line", R"(x,"a,b)", {"x", "a,b"}},
        {"bytes after closing quote", R"("ab"cd)", {"abcd"}},
        {"text after closing quote then comma", R"("a,b"c,d)", {"a,bc", "d"}},
        {"blank before quote does not open", R"( "a,b")", {" a", "b"}},
        {"quote as last byte dropped", R"(ab")", {"ab"}},
        {"lone quote reopens nothing", R"("a"b"c,d)", {"abc", "d"}},
        {"Shift-JIS trail bytes 5C and 41", "\x95\x5C,\x83\x41", {"\x95\x5C", "\x83\x41"}},
        {"NUL is an ordinary byte", "a\0b,c"s, {"a\0b"s, "c"}},
        {"LF is an ordinary byte", "a\nb,c", {"a\nb", "c"}},
        // Longer than a word, specials at every offset of a word.
        {"long runs",
         R"("abcdefghijklmnop,qrstuvwx""yz",0123456789abcdef,)",
         {R"(abcdefghijklmnop,qrstuvwx"yz)", "0123456789abcdef", ""}},
        {"specials at word ends", R"(1234567,"abcdef""",""""""""x)", {"1234567", R"(abcdef")", R"("""x)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split(c.line), c.fields) << c.name;
    }
}

TEST(CsvSplit, SlotsBeyondTheCountKeepEarlierFields) {
    std::vector<std::string> fields;
    EXPECT_EQ(rq::CsvSplit("a,b,c", fields), 3);
    EXPECT_EQ(rq::CsvSplit("x", fields), 1);
    EXPECT_EQ(fields, (std::vector<std::string>{"x", "b", "c"}));
}

TEST(CsvSplit, NoFieldLimit) {
    std::string line;
    for (int i = 0; i < 600; ++i) line += "f" + std::to_string(i) + ",";
    const auto fields = split(line);
    ASSERT_EQ(fields.size(), 601u);
    EXPECT_EQ(fields[599], "f599");
    EXPECT_EQ(fields[600], "");
}

// The plain byte loop (ReferenceRules.h, shared with the fuzz target) the
// word-at-a-time splitter must agree with, on random lines dense in commas
// and quotes, both into a separate buffer and in place.
TEST(CsvSplit, AgreesWithPlainByteLoopInPlaceAndNot) {
    std::mt19937 rng(12345);
    const char alphabet[] = {'a', ',', '"', '"', '\0', '\x83', ' ', 'b'};
    for (int round = 0; round < 3000; ++round) {
        std::string line(rng() % 70, 'a');
        for (char& ch : line) ch = alphabet[rng() % sizeof alphabet];
        const auto expected = reference::splitLine(line);
        EXPECT_EQ(split(line), expected) << "line #" << round;

        std::string buf = line;
        std::vector<std::string> inPlace;
        std::size_t start = 0;
        rq::csvSplitInto(buf, buf.data(), [&](std::size_t end) {
            inPlace.push_back(buf.substr(start, end - start));
            start = end;
        });
        EXPECT_EQ(inPlace, expected) << "in place, line #" << round;
    }
}

struct ReplaceCase {
    const char* name;
    std::string source, search, replacement, expected;
};

TEST(StrReplaceAll, Cases) {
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
        const std::string got = rq::StrReplaceAll(c.source, c.search, c.replacement);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// A break text of one byte that is also a trail byte (0x5C "\\", 0x5E "^",
// 0x7C "|") must not cut a double-byte character: 表 95 5C, ソ 83 5C,
// 十 8F 5C, ／ 81 5E, ゙ 81 4A...
TEST(StrReplaceAll, MatchesStartOnlyAtCharacterBoundaries) {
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rq::StrReplaceAll(c.source, c.search, c.replacement), c.expected) << c.name;
    }
}

// The replace pass's search, by its last byte, against the library's.
TEST(StrReplaceAll, FindTextAgreesWithStringFind) {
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

// The 64-position candidate mask of the page writer's search, both ways of
// making it, against a byte-by-byte loop: every gap from 0 to 40, every
// start position, bytes with the high bit set among them.
TEST(StrReplaceAll, PairStartsMatchBytewise) {
    std::mt19937 rng(7);
    const char alphabet[] = {'\x81', '\x5E', 'a', '\0', '\xFF'};
    std::string bytes(64 + 40, 'a');
    for (int round = 0; round < 400; ++round) {
        for (char& c : bytes) c = alphabet[rng() % std::size(alphabet)];
        const char first = alphabet[rng() % std::size(alphabet)];
        const char last = alphabet[rng() % std::size(alphabet)];
        for (std::size_t gap = 0; gap <= 40; ++gap) {
            std::uint64_t want = 0;
            for (std::size_t j = 0; j < 64; ++j)
                if (bytes[j] == first && bytes[j + gap] == last) want |= std::uint64_t{1} << j;
            ASSERT_EQ(rq::pairStarts64(bytes.data(), first, last, gap), want) << round << " gap " << gap;
            ASSERT_EQ(rq::pairStarts64Portable(bytes.data(), first, last, gap), want) << round << " gap " << gap;
        }
    }
}

TEST(StrReplaceAll, AppendKeepsWhatWasThere) {
    std::string out = "head:";
    rq::appendReplaced(out, "a/b", "/", "\r\n");
    EXPECT_EQ(out, "head:a\r\nb");
}

}  // namespace
