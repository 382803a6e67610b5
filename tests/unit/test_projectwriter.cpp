// The project file writer against the golden files, and its rules that the
// golden table cannot show (identifiers past six digits, steps, the file).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/io_error.h"
#include "project/GenerationRules.h"
#include "project/ProjectWriter.h"
#include "source/SourceTable.h"

namespace fs = std::filesystem;

namespace {

class StringSink : public rq::ByteSink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> splitOn(const std::string& s, char sep) {
    std::vector<std::string> out(1);
    for (char ch : s) {
        if (ch == sep) out.emplace_back();
        else out.back() += ch;
    }
    return out;
}

std::string cp932(const std::string& utf8) {
    auto e = rq::cp932::fromUtf8(utf8);
    EXPECT_TRUE(e.ok()) << utf8;
    return e.bytes;
}

struct GoldenCase {
    std::string name, source;
    rq::PageInputs inputs;
};

std::vector<GoldenCase> goldenCases() {
    std::vector<GoldenCase> cases;
    std::istringstream table(readBytes(fs::path(ROWQUILL_GOLDEN) / "cases.tsv"));
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto f = splitOn(line, '\t');
        EXPECT_EQ(f.size(), 9u) << line;
        if (f.size() != 9) continue;
        GoldenCase c{f[0], f[1], {}};
        c.inputs.titleColumn = std::stoul(f[2]);
        c.inputs.explanationColumn = std::stoul(f[3]);
        c.inputs.keywordColumn = std::stoul(f[4]);
        c.inputs.lineBreakText = cp932(f[5]);
        c.inputs.title = cp932(f[6]);
        c.inputs.copyright = cp932(f[7]);
        cases.push_back(std::move(c));
    }
    return cases;
}

// Names the first line that differs, CR LF split, so a failure reads well.
std::string firstDifference(const std::string& got, const std::string& want) {
    std::size_t line = 1, start = 0;
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (got[i] != want[i]) {
            const auto end = [&](const std::string& s) { return s.substr(start, s.find("\r\n", start) - start); };
            return "line " + std::to_string(line) + ": got [" + end(got) + "] want [" + end(want) + "]";
        }
        if (got[i] == '\n') { ++line; start = i + 1; }
    }
    return got.size() == want.size() ? "" : "lengths differ: " + std::to_string(got.size()) +
                                                " vs " + std::to_string(want.size());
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
    const fs::path dir = fs::temp_directory_path() / ("rq-writer-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "out.twp";
    { std::ofstream(out, std::ios::binary) << "an older, longer project file than the new one......................................................................................................................................................................................................................................................................................................................................................................................................................................"; }
    rq::writeProjectFile(out.string(), table, c.inputs);
    EXPECT_EQ(readBytes(out), readBytes(fs::path(ROWQUILL_GOLDEN) / (c.name + ".twp")));

    try {
        rq::writeProjectFile((dir / "missing" / "x.twp").string(), table, c.inputs);
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const rq::EInOutError& e) {
        EXPECT_EQ(e.code(), 3);
    }
    fs::remove_all(dir);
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
    const auto table = rq::SourceTable::parse(source);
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

TEST(ProjectWriter, ChoicesBeyondTheTableGiveEmptyCells) {
    const auto table = rq::SourceTable::parse(std::string_view("Title,Body\r\nOne,Two\r\n"));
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

TEST(GenerationRules, TrimControls) {
    EXPECT_EQ(rq::trimControls(""), "");
    EXPECT_EQ(rq::trimControls(" \t\x01 "), "");
    EXPECT_EQ(rq::trimControls(" \x81\x5E "), "\x81\x5E");
    EXPECT_EQ(rq::trimControls("\x1F" "a b\x20"), "a b");
    EXPECT_EQ(rq::trimControls("\x7F"), "\x7F");  // DEL is above 32
}

TEST(GenerationRules, R7Extension) {
    struct Case { const char* name; bool r7; };
    const Case cases[] = {
        {"data.r7", true},       {"/home/u/DATA.R7", true}, {"x.R7", true},
        {"x.r7x", false},        {"x.csv", false},          {"r7", false},
        {"/dir.r7/file", false}, {"/dir.r7/", false},       {"x.r7.csv", false},
        {".r7", true},           {"x.7r", false},           {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(rq::isR7Source(c.name), c.r7) << c.name;
}

}  // namespace
