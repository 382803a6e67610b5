// Cutting a source file's bytes into lines: the rules as the table read
// applies them (each line's fields joined again with commas; the cases hold
// no quotes but where they say so).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/LineReader.h"
#include "source/SourceTable.h"
#include "MemoryTable.h"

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
        {"LF alone is data in a file with a CR", "a\nb\r\n", {"a\nb"}},
        {"LF before CR is data", "a\n\rb", {"a\n", "b"}},
        {"one lone CR anywhere keeps LF as data", "a\nb\nc\r", {"a\nb\nc"}},
        // Without any CR, LF ends a line, just as CR LF does.
        {"LF-only lines", "a,b\nc,d", {"a,b", "c,d"}},
        {"final LF adds no line", "a\nb\n", {"a", "b"}},
        {"only an LF", "\n", {""}},
        {"empty lines between LFs", "a\n\n\nb\n", {"a", "", "", "b"}},
        {"a CR after Ctrl-Z does not count", "a\nb\x1A\r\n", {"a", "b"}},
        {"LF-only file cut at Ctrl-Z",
         "a\n\x1A"
         "b\nc\n",
         {"a"}},
        {"empty middle line", "a\r\n\r\nb", {"a", "", "b"}},
        {"two CRs", "\r\r", {"", ""}},
        {"CR then CR LF", "a\r\r\n", {"a", ""}},
        {"Ctrl-Z mid line ends the file", "a\r\nb\x1A\r\nc", {"a", "b"}},
        {"Ctrl-Z after a line end",
         "a\r\n\x1A"
         "b\r\n",
         {"a"}},
        {"Ctrl-Z first",
         "\x1A"
         "abc",
         {""}},
        {"LF after Ctrl-Z is not read", "a\r\x1A\nb", {"a"}},
        {"NUL is data", "a\0b\r\nc"s, {"a\0b"s, "c"}},
        // Quotes decide which LF ends a line in a file without a CR; in a
        // file with one they never do.
        {"LF inside quotes is data in an LF-only file", "\"a\nb\",c\nd\n", {"a\nb,c", "d"}},
        {"LF after closed quotes ends a line", "\"a\"\nb\n", {"a", "b"}},
        {"open quotes run to the end of an LF-only file", "x\n\"a\nb\n", {"x", "a\nb\n"}},
        {"open quotes end at a CR", "\"a\nb\r\nc\r\n", {"a\nb", "c"}},
    };
    for (const auto& c : cases) {
        const rq::SourceTable t = rq::testing::tableOf(c.data, rq::SourceEncoding::ShiftJis);
        std::vector<std::string> got;
        for (std::size_t r = 0; r < t.rowCount(); ++r) {
            std::string line;
            for (std::size_t f = 1; f <= t.fieldCount(r); ++f) {
                if (f > 1) line += ',';
                line += t.cell(f, r);
            }
            got.push_back(line);
        }
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(LineReader, LineEndRuleFollowsTheBytesBeforeCtrlZ) {
    const auto ruleOf = [](std::string_view bytes) {
        return rq::decideFormat(rq::SourceEncoding::ShiftJis, rq::cutAtEndOfFile(bytes)).lineEnd;
    };
    EXPECT_EQ(ruleOf(""), rq::LineEnd::Cr);
    EXPECT_EQ(ruleOf("a\nb"), rq::LineEnd::Lf);
    EXPECT_EQ(ruleOf("a\nb\r"), rq::LineEnd::Cr);
    EXPECT_EQ(ruleOf("abc"), rq::LineEnd::Lf);  // one line either way
    EXPECT_EQ(ruleOf("a\nb\x1A\r"), rq::LineEnd::Lf);
}

TEST(LineReader, CutAtEndOfFile) {
    EXPECT_EQ(rq::cutAtEndOfFile("ab\x1A"
                                 "cd\x1A"),
              "ab");
    EXPECT_EQ(rq::cutAtEndOfFile("abc"), "abc");
    EXPECT_EQ(rq::cutAtEndOfFile(""), "");
}

}  // namespace
