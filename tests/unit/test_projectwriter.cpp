// The project file writer against the golden files, and its rules that the
// golden table cannot show (identifiers past six digits, steps, the file).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "text/ReplaceAll.h"
#include "text/cp932.h"
#include "platform/io_error.h"
#include "project/GenerationRules.h"
#include "ReferenceRules.h"
#include "project/ProjectWriter.h"
#include "source/SourceTable.h"
#include "MemoryTable.h"
#include "GoldenTable.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

class StringSink : public rq::ByteSink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

std::string readBytes(const fs::path& p) { return rq::testing::readFile(p.string()); }

struct GoldenCase {
    std::string name, source;
    rq::PageInputs inputs;
};

// The golden table's cases with their texts in CP932.
std::vector<GoldenCase> goldenCases() {
    std::vector<GoldenCase> cases;
    for (const rq::testing::GoldenCase& g : rq::testing::goldenCases(ROWQUILL_GOLDEN)) {
        for (const std::string* text : {&g.lineBreak, &g.title, &g.copyright})
            EXPECT_TRUE(rq::cp932::fromUtf8(*text).ok()) << *text;
        cases.push_back({g.name, g.source, rq::testing::pageInputsOf(g)});
    }
    return cases;
}

// Names the first line that differs, CR LF split, so a failure reads well.
std::string firstDifference(const std::string& got, const std::string& want) {
    std::size_t line = 1, start = 0;
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (got[i] != want[i]) {
            const auto end = [&](const std::string& s) {
                return s.substr(start, s.find("\r\n", start) - start);
            };
            return "line " + std::to_string(line) + ": got [" + end(got) + "] want [" + end(want) + "]";
        }
        if (got[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    return got.size() == want.size()
               ? ""
               : "lengths differ: " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
}

TEST(ProjectWriter, GoldenFiles) {
    const auto cases = goldenCases();
    ASSERT_GE(cases.size(), 10u);
    for (const auto& c : cases) {
        const auto table = rq::SourceTable::load((fs::path(ROWQUILL_TEST_DATA) / c.source).string());
        StringSink sink;
        std::size_t steps = 0;
        rq::writeProject(sink, table, c.inputs, [&] { ++steps; });
        const std::string want = readBytes(fs::path(ROWQUILL_GOLDEN) / (c.name + ".twp"));
        EXPECT_EQ(sink.text, want) << c.name << ": " << firstDifference(sink.text, want);
        EXPECT_EQ(steps, table.rowCount() - 1) << c.name;
    }
}

TEST(ProjectWriter, FileMatchesTheStreamAndReplacesAnEarlierFile) {
    const auto c = goldenCases().front();
    const auto table = rq::SourceTable::load((fs::path(ROWQUILL_TEST_DATA) / c.source).string());
    const rq::testing::ScratchDir scratch;
    const fs::path dir = scratch.path();
    const fs::path out = dir / "out.twp";
    {
        std::ofstream(out, std::ios::binary)
            << "an older, longer project file than the new "
               "one.........................................................................................."
               "............................................................................................."
               "............................................................................................."
               "............................................................................................."
               ".....................................................";
    }
    rq::writeProjectFile(out.string(), table, c.inputs);
    EXPECT_EQ(readBytes(out), readBytes(fs::path(ROWQUILL_GOLDEN) / (c.name + ".twp")));

    try {
        rq::writeProjectFile((dir / "missing" / "x.twp").string(), table, c.inputs);
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const rq::EInOutError& e) {
        EXPECT_EQ(e.code(), 3);
    }
}

// Keeps only the end of a long stream.
class TailSink : public rq::ByteSink {
public:
    void write(std::string_view bytes) override {
        total += bytes.size();
        tail.append(bytes);
        if (tail.size() > 8192) tail.erase(0, tail.size() - 4096);
    }
    std::string tail;
    std::size_t total = 0;
};

TEST(ProjectWriter, IdentifierGrowsPastSixDigits) {
    std::string source = "T,E,K\r\n";
    for (int r = 1; r <= 1000000; ++r) source += "t,e,k\r\n";
    const auto table = rq::testing::tableOf(source);
    ASSERT_EQ(table.rowCount(), 1000001u);
    rq::PageInputs in;
    in.title = "x";
    in.copyright = "y";
    TailSink sink;
    rq::writeProject(sink, table, in);
    const std::string lastPage =
        "//Page//\r\nHLP999999\r\nt\r\nk\r\nFalse\r\n0\r\n\r\n\r\n999999\r\nbegin{\r\n\\keepn\r\n"
        "{\\f3\\b\\i\\fs32\\cf2 t}\r\n\\par\\pard\r\ne\r\n\r\n\\pard\\brdrt\\brdrdb\\par\\pard\r\n"
        "}end\r\n\r\n"
        "//Page//\r\nHLP1000000\r\nt\r\nk\r\nFalse\r\n0\r\n\r\n\r\n1000000\r\nbegin{\r\n\\keepn\r\n"
        "{\\f3\\b\\i\\fs32\\cf2 t}\r\n\\par\\pard\r\ne\r\n\r\n\\pard\\brdrt\\brdrdb\\par\\pard\r\n"
        "}end\r\n\r\n//End//\r\n";
    ASSERT_GE(sink.tail.size(), lastPage.size());
    EXPECT_EQ(sink.tail.substr(sink.tail.size() - lastPage.size()), lastPage);
}

// The other columns' label lines of the first 1024 columns are made once
// per run, those past them from their pieces on every page; both give the
// same lines, skip the title, explanation and keyword columns on either
// side of the 1024th, and give a data field past the header an empty label.
TEST(ProjectWriter, OtherColumnsOfWideRows) {
    std::string header, row;
    for (int c = 1; c <= 1100; ++c) {
        header += (c > 1 ? "," : "") + ("h" + std::to_string(c));
        row += (c > 1 ? "," : "") + ("v" + std::to_string(c));
    }
    const auto table = rq::testing::tableOf(header + "\r\n" + row + ",past\r\n");
    rq::PageInputs in;
    in.title = "t";
    in.copyright = "c";
    in.titleColumn = 1030;
    in.explanationColumn = 2;
    in.keywordColumn = 700;
    StringSink sink;
    rq::writeProject(sink, table, in);
    const auto otherLine = [](int c) {
        return "{\\b\\i\\cf5h" + std::to_string(c) + "}\r\n    v" + std::to_string(c) + "\r\n";
    };
    for (const int c : {1, 3, 699, 701, 1023, 1024, 1025, 1026, 1029, 1031, 1100})
        EXPECT_NE(sink.text.find(otherLine(c)), std::string::npos) << "column " << c;
    for (const int c : {2, 700, 1030})
        EXPECT_EQ(sink.text.find(otherLine(c)), std::string::npos) << "column " << c;
    EXPECT_NE(sink.text.find("HLP000001\r\nv1030\r\nv700\r\n"), std::string::npos);
    EXPECT_NE(sink.text.find("v1100\r\n{\\b\\i\\cf5}\r\n    past\r\n}end\r\n"), std::string::npos);
    const std::size_t page = sink.text.find("//Page//");
    EXPECT_EQ(rq::projectPage(table, in, 1), sink.text.substr(page, sink.text.find("//End//") - page));
}

// A page cut for a look at it: each cell and header field past the cap
// keeps its first whole characters within it, then "…" (81 63); a cell of
// exactly the cap stays whole; the break text applies to the part kept and
// never to the mark, even when the break text is "…" itself.
TEST(ProjectWriter, CutPageKeepsWholeCharactersAndMarksTheCut) {
    const std::string ellipsis = "\x81\x63";
    const std::string a5 = "\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0";  // あ x5, 10 bytes
    const auto table = rq::testing::tableOf("Title,Body,Key,LongLabel1234\r\n" + a5 + ",12" + ellipsis +
                                              "45678xyz,12345678,x\r\n");
    rq::PageInputs in;
    in.title = "t";
    in.copyright = "c";
    in.titleColumn = 1;
    in.explanationColumn = 2;
    in.keywordColumn = 3;
    in.lineBreakText = ellipsis;
    // The cap ends inside the fifth あ: four are kept.
    const std::string title = a5.substr(0, 8) + ellipsis;
    const std::string expected = "//Page//\r\nHLP000001\r\n" + title + "\r\n12345678\r\nFalse\r\n0\r\n\r\n\r\n1\r\n"
                                 "begin{\r\n\\keepn\r\n{\\f3\\b\\i\\fs32\\cf2 " + title + "}\r\n\\par\\pard\r\n"
                                 "12\r\n4567" + ellipsis + "\r\n\r\n\\pard\\brdrt\\brdrdb\\par\\pard\r\n"
                                 "{\\b\\i\\cf5LongLabe" + ellipsis + "}\r\n    x\r\n}end\r\n\r\n";
    EXPECT_EQ(rq::projectPage(table, in, 1, 8), expected);
    // A cap no cell reaches gives the page the file holds.
    EXPECT_EQ(rq::projectPage(table, in, 1, 64), rq::projectPage(table, in, 1));
    // A lead byte whose trail would pass the cap stays out.
    EXPECT_NE(rq::projectPage(table, in, 1, 7).find("\\cf2 " + a5.substr(0, 6) + ellipsis + "}"), std::string::npos);
    EXPECT_TRUE(rq::projectPage(table, in, 2, 8).empty());
}

TEST(ProjectWriter, ChoicesBeyondTheTableGiveEmptyCells) {
    const auto table = rq::testing::tableOf(std::string_view("Title,Body\r\nOne,Two\r\n"));
    rq::PageInputs in;
    in.titleColumn = in.explanationColumn = in.keywordColumn = 9;
    in.title = "t";
    in.copyright = "c";
    StringSink sink;
    rq::writeProject(sink, table, in);
    const std::string page =
        "//Page//\r\nHLP000001\r\n\r\n\r\nFalse\r\n0\r\n\r\n\r\n1\r\nbegin{\r\n\\keepn\r\n"
        "{\\f3\\b\\i\\fs32\\cf2 }\r\n\\par\\pard\r\n\r\n\r\n"
        "{\\b\\i\\cf5Title}\r\n    One\r\n{\\b\\i\\cf5Body}\r\n    Two\r\n}end\r\n\r\n//End//\r\n";
    ASSERT_GE(sink.text.size(), page.size());
    EXPECT_EQ(sink.text.substr(sink.text.size() - page.size()), page);
}

// The page writer replaces the break text in the explanation as it copies
// it, deciding from the bytes just before a match whether the match starts a
// character; it must agree with the reference rule, which walks every
// character from the start. Texts are drawn from lead bytes (81, 95), bytes that are
// trail bytes and ASCII alike (5E, 5C), ASCII and half-width katakana (B1),
// so runs of lead bytes of both parities stand before the matches. Both the
// plain and the padded way of copying cells are checked. The rounds of one
// break text go through one writer (its buffer is megabytes, and one per
// page would cost the sanitizer build most of this test's time); on a
// difference the first page that differs names its round.
TEST(ProjectWriter, ExplanationBreaksAgreeWithTheCharacterWalk) {
    const char alphabet[] = {'\x81', '\x5E', '\x95', '\x5C', 'a', '\xB1'};
    const std::string searches[] = {"\x81\x5E", "^", "\\", "\x5C\x95", "a\x81", "\x95\x5C\x95", "\x5C\x95\x5C\x95" "a"};
    const std::string_view headerNames[] = {"T", "E", "K", "X"};
    const rq::LineFields header = rq::LineFields::copyOf(headerNames);
    struct Round {
        std::string text;
        std::size_t search;
    };
    std::mt19937 rng(11);
    std::vector<Round> rounds(3000);
    for (Round& round : rounds) {
        // Up to 139 bytes: matches in the first, second and third 64-byte
        // window of the padded search, and across their edges.
        round.text.assign(rng() % 140, 'a');
        for (char& c : round.text) c = alphabet[rng() % std::size(alphabet)];
        round.search = rng() % std::size(searches);
    }
    // The pages of the rounds with break text `search`, in order, each cut
    // off at its end, and the rounds they came from.
    const auto pagesOf = [&](std::size_t search, const std::string& lineBreak, bool padded, bool reference) {
        rq::PageInputs in;
        in.title = "t";
        in.copyright = "c";
        in.lineBreakText = lineBreak;
        StringSink sink;
        rq::ProjectPages pages(sink, header, 5, in);
        std::vector<std::size_t> from;
        for (std::size_t r = 0; r < rounds.size(); ++r) {
            if (rounds[r].search != search) continue;
            const std::string explanation =
                reference ? reference::replaceAll(rounds[r].text, searches[search], "\r\n") : rounds[r].text;
            // The fields lie in one buffer, followed by 64 spare bytes.
            const std::string buffer = "ti" + explanation + "kw" + "x" + std::string(64, '#');
            rq::LineFields fields;
            fields.start(buffer.data(), buffer.size());
            fields.add(0, 2);
            fields.add(2, 2 + explanation.size());
            fields.add(2 + explanation.size(), 4 + explanation.size());
            fields.add(4 + explanation.size(), 5 + explanation.size());
            pages.page(from.size() + 1, fields, padded);
            from.push_back(r);
        }
        pages.end();
        std::vector<std::string> cut;
        for (std::size_t at = sink.text.find("//Page//"); at != std::string::npos;) {
            const std::size_t next = sink.text.find("//Page//", at + 1);
            cut.push_back(sink.text.substr(at, (next == std::string::npos ? sink.text.size() : next) - at));
            at = next;
        }
        EXPECT_EQ(cut.size(), from.size());
        return std::make_pair(cut, from);
    };
    for (std::size_t search = 0; search < std::size(searches); ++search) {
        const auto [want, from] = pagesOf(search, "", false, true);
        for (const bool padded : {false, true}) {
            const auto got = pagesOf(search, searches[search], padded, false).first;
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << "round " << from[i] << (padded ? " padded" : "");
        }
    }
}

TEST(GenerationRules, TrimControls) {
    EXPECT_EQ(rq::trimControls(""), "");
    EXPECT_EQ(rq::trimControls(" \t\x01 "), "");
    EXPECT_EQ(rq::trimControls(" \x81\x5E "), "\x81\x5E");
    EXPECT_EQ(rq::trimControls("\x1F"
                               "a b\x20"),
              "a b");
    EXPECT_EQ(rq::trimControls("\x7F"), "\x7F");  // DEL is above 32
}

TEST(GenerationRules, R7Extension) {
    struct Case {
        const char* name;
        bool r7;
    };
    const Case cases[] = {
        {"data.r7", true},       {"/home/u/DATA.R7", true}, {"x.R7", true},
        {"x.r7x", false},        {"x.csv", false},          {"r7", false},
        {"/dir.r7/file", false}, {"/dir.r7/", false},       {"x.r7.csv", false},
        {".r7", true},           {"x.7r", false},           {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(rq::isR7Source(c.name), c.r7) << c.name;
}

TEST(GenerationRules, DefaultColumnsAreOneTwoThreeCappedAtTheHeader) {
    const struct {
        std::size_t headerFields, title, explanation, keywords;
    } cases[] = {{1, 1, 1, 1}, {2, 1, 2, 2}, {3, 1, 2, 3}, {40, 1, 2, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(rq::defaultColumn(rq::PageColumn::Title, c.headerFields), c.title) << c.headerFields;
        EXPECT_EQ(rq::defaultColumn(rq::PageColumn::Explanation, c.headerFields), c.explanation)
            << c.headerFields;
        EXPECT_EQ(rq::defaultColumn(rq::PageColumn::Keywords, c.headerFields), c.keywords) << c.headerFields;
    }
}

// The checks both front ends make, in their order: each case holds the
// first problem, with the later ones present too where they can be.
TEST(GenerationRules, PageInputChecksFindTheFirstProblem) {
    using P = rq::PageInputProblem;
    using T = rq::PageText;
    const struct {
        const char* name;
        bool sourceRead;
        const char* sourceName;
        const char *title, *copyright, *lineBreak;
        P problem;
        T text;
        char32_t character;
    } cases[] = {
        {"nothing read wins over everything", false, "a.r7", "", "", "😀", P::NoSource, T::Title, 0},
        {"empty title before empty copyright", true, "a.csv", "", "", "", P::EmptyTitle, T::Title, 0},
        {"blank title passes", true, "a.csv", " ", "", "", P::EmptyCopyright, T::Title, 0},
        {"line break in the title", true, "a.csv", "a\rb", "c\nd", "", P::LineBreakInText, T::Title, 0},
        {"line break in the copyright", true, "a.csv", "T", "c\nd", "😀", P::LineBreakInText, T::Copyright, 0},
        {"line break before encoding", true, "a.csv", "😀\n", "C", "", P::LineBreakInText, T::Title, 0},
        {"title CP932 lacks", true, "a.r7", "A😀", "한", "", P::Unencodable, T::Title, U'\U0001F600'},
        {"copyright CP932 lacks", true, "a.csv", "T", "(c) 한", "é", P::Unencodable, T::Copyright, U'\uD55C'},
        {"break text CP932 lacks", true, "a.r7", "T", "C", "é", P::Unencodable, T::LineBreak, U'\u00E9'},
        {"R7 without break text", true, "/d/a.R7", "T", "C", "", P::R7WithoutLineBreak, T::Title, 0},
        {"R7, break text of blanks", true, "a.r7", "T", "C", " \t", P::R7WithoutLineBreak, T::Title, 0},
        {"R7 with break text", true, "a.r7", "T", "C", "／", P::None, T::Title, 0},
        {"no R7, no break text", true, "a.csv", "T", "C", "", P::None, T::Title, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rq::PageInputs in;
        const rq::PageInputCheck got =
            rq::checkPageInputs(c.sourceRead, c.sourceName, {c.title, c.copyright, c.lineBreak}, in);
        EXPECT_EQ(got.problem, c.problem);
        if (c.problem == P::LineBreakInText || c.problem == P::Unencodable) {
            EXPECT_EQ(got.text, c.text);
        }
        EXPECT_EQ(got.character, c.character);
        EXPECT_EQ(got.ok(), c.problem == P::None);
    }
}

TEST(GenerationRules, PageInputChecksHandOnTheTextsInCp932) {
    rq::PageInputs in;
    in.titleColumn = 4;
    const rq::PageInputCheck check = rq::checkPageInputs(true, "x.r7", {"表 A", " ", "／"}, in);
    ASSERT_TRUE(check.ok());
    EXPECT_EQ(in.title, "\x95\x5C A");
    EXPECT_EQ(in.copyright, " ");
    EXPECT_EQ(in.lineBreakText, "\x81\x5E");
    EXPECT_EQ(in.titleColumn, 4u) << "the columns are the caller's";
}

}  // namespace
