// The line splitter's byte rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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
    // The return value, not the vector's size, tells how many fields the line has, since slots
    // past it may hold older text. Cutting the vector to it lets whole vectors be compared.
    const int count = rq::CsvSplit(line, fields);
    fields.resize(static_cast<std::size_t>(count));
    return fields;
}

TEST(CsvSplit, ByteRules) {
    // A quote opens only at the start of a field, and a pair gives one quote inside or outside
    // quotes. In the three-quote row the first quote opens, the next two give one quote, and the
    // one after a closes.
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
    // This line goes into the same vector and fills slot 0 alone, so b and c stay from the first
    // call. A caller that reuses a vector must go by the count.
    EXPECT_EQ(rq::CsvSplit("x", fields), 1);
    EXPECT_EQ(fields, (std::vector<std::string>{"x", "b", "c"}));
}

TEST(CsvSplit, NoFieldLimit) {
    std::string line;
    // Every field brings its own comma, so the line ends in one and an empty 601st field follows
    // f0 to f599.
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
    // Two of the eight entries are quotes, so pairs come up often. The array is no string literal,
    // so sizeof counts just these entries.
    const char alphabet[] = {'a', ',', '"', '"', '\0', '\x83', ' ', 'b'};
    for (int round = 0; round < 3000; ++round) {
        std::string line(rng() % 70, 'a');
        for (char& ch : line) ch = alphabet[rng() % sizeof alphabet];
        const auto expected = reference::splitLine(line);
        EXPECT_EQ(split(line), expected) << "line #" << round;

        std::string buf = line;
        std::vector<std::string> inPlace;
        std::size_t start = 0;
        // The output overwrites buf, and the callback gets the offset where each field ends in it.
        // Fields lie back to back without separators, so each starts where the one before ended:
        // ab,c gives ends 2 and 3 over the bytes abc.
        rq::csvSplitInto(buf, buf.data(), [&](std::size_t end) {
            inPlace.push_back(buf.substr(start, end - start));
            start = end;
        });
        EXPECT_EQ(inPlace, expected) << "in place, line #" << round;
    }
}

}  // namespace
