// Cutting a source file's bytes into lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/LineReader.h"

using namespace std::string_literals;

namespace {

struct LineCase {
    const char* name;
    std::string data;
    std::vector<std::string> lines;
};

TEST(LineReader, Rules) {
    const LineCase cases[] = {
        {"empty file is one empty line", "", {""}},
        {"no line end", "a", {"a"}},
        {"CR alone ends a line", "a\rb", {"a", "b"}},
        {"CR LF ends a line", "a\r\nb", {"a", "b"}},
        {"final CR LF adds no line", "a\r\nb\r\n", {"a", "b"}},
        {"final lone CR adds no line", "a\rb\r", {"a", "b"}},
        {"only a line end", "\r\n", {""}},
        {"LF alone is data", "a\nb\n", {"a\nb\n"}},
        {"LF before CR is data", "a\n\rb", {"a\n", "b"}},
        {"empty middle line", "a\r\n\r\nb", {"a", "", "b"}},
        {"two CRs", "\r\r", {"", ""}},
        {"CR then CR LF", "a\r\r\n", {"a", ""}},
        {"Ctrl-Z mid line ends the file", "a\r\nb\x1A\r\nc", {"a", "b"}},
        {"Ctrl-Z after a line end", "a\r\n\x1A" "b\r\n", {"a"}},
        {"Ctrl-Z first", "\x1A" "abc", {""}},
        {"LF after Ctrl-Z is not read", "a\r\x1A\nb", {"a"}},
        {"NUL is data", "a\0b\r\nc"s, {"a\0b"s, "c"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        const std::size_t n = rq::forEachLine(c.data, [&](std::string_view line) {
            got.emplace_back(line);
        });
        EXPECT_EQ(got, c.lines) << c.name;
        EXPECT_EQ(n, c.lines.size()) << c.name;
        EXPECT_EQ(rq::firstLine(c.data), c.lines.front()) << c.name;
    }
}

TEST(LineReader, CutAtEndOfFile) {
    EXPECT_EQ(rq::cutAtEndOfFile("ab\x1A" "cd\x1A"), "ab");
    EXPECT_EQ(rq::cutAtEndOfFile("abc"), "abc");
    EXPECT_EQ(rq::cutAtEndOfFile(""), "");
}

}  // namespace
