// Loading a whole source file into the table: cells, counts, widths.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ReferenceRules.h"
#include "source/CsvSplit.h"
#include "platform/io_error.h"
#include "source/LineReader.h"
#include "source/SourceTable.h"
#include "GoldenTable.h"
#include "MemoryTable.h"
#include "TestFiles.h"

using namespace std::string_literals;

namespace {

// Both offset layouts must give the same table, and so must reading in
// pieces of the smallest size, where most lines are cut between two reads.
enum class Layout { Narrow, Wide, SmallPieces };
// Parses bytes held in memory through the same loader a file uses, with the encoding left to
// detection. SmallPieces keeps narrow offsets and changes just the read size, to 64 bytes, so a
// difference between layouts points at one setting.
rq::SourceTable parseAs(Layout layout, std::string_view bytes) {
    rq::LoadOptions options;
    options.wideOffsets = layout == Layout::Wide;
    if (layout == Layout::SmallPieces) options.pieceBytes = 64;
    return rq::testing::tableOf(bytes, rq::SourceEncoding::Auto, options);
}

// Rows as the grid shows them, data columns only ("" past a line's fields).
using Grid = std::vector<std::vector<std::string>>;
// Starts at column 1 because column 0 is the caller's line number, which colCount() counts too.
// Rows come out equally long, colCount() - 1 cells: in a table four fields wide, the line "5"
// gives {"5", "", "", ""}.
Grid gridOf(const rq::SourceTable& t) {
    Grid g;
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        std::vector<std::string> row;
        for (std::size_t c = 1; c < t.colCount(); ++c) row.emplace_back(t.cell(c, r));
        g.push_back(std::move(row));
    }
    return g;
}

// The grid alone can't tell a missing field from an empty one, since both read as "". fieldCounts
// holds that difference: "5" has 1 field although its grid row has 4 cells.
struct TableCase {
    const char* name;
    std::string file;
    Grid grid;                             // rows x (cols - 1)
    std::vector<std::size_t> fieldCounts;  // per row
};

class SourceTableLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(SourceTableLayouts, Cases) {
    // A line end closes a row and does not open another, so "h\r1\r\r2\r" is four rows, the third
    // empty. One CR anywhere makes LF plain text, even an LF before that CR, hence the cell
    // "b\nc". Text behind Ctrl-Z does not widen the table: "c,d,e" leaves it at one data column.
    // The NUL case needs the s suffix, as a plain literal would end at its first NUL.
    const TableCase cases[] = {
        {"header and one row",
         "Name,Text,Keys\r\nApple,red,fruit\r\n",
         {{"Name", "Text", "Keys"}, {"Apple", "red", "fruit"}},
         {3, 3}},
        {"rows wider and narrower than the header",
         "a,b\r\n1,2,3,4\r\n5\r\n",
         {{"a", "b", "", ""}, {"1", "2", "3", "4"}, {"5", "", "", ""}},
         {2, 4, 1}},
        {"header alone", "a,b,c", {{"a", "b", "c"}}, {3}},
        {"header alone with line end", "a,b,c\r\n", {{"a", "b", "c"}}, {3}},
        {"empty file", "", {{""}}, {1}},
        {"header and one empty line", "a,b\r\n\r\n", {{"a", "b"}, {"", ""}}, {2, 1}},
        {"empty middle line", "h\r1\r\r2\r", {{"h"}, {"1"}, {""}, {"2"}}, {1, 1, 1, 1}},
        {"LF-only lines", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {2, 2}},
        {"LF inside a line of a CR LF file", "a,b\nc\r\nd\r\n", {{"a", "b\nc"}, {"d", ""}}, {2, 1}},
        {"quotes compact in place across lines",
         "\"a,b\",\"c\"\"d\"\r\n\"\"\"x\",y\r\n,\r\n",
         {{"a,b", "c\"d"}, {"\"x", "y"}, {"", ""}},
         {2, 2, 2}},
        {"Ctrl-Z hides the rest", "a\r\nb\x1A\r\nc,d,e\r\n", {{"a"}, {"b"}}, {1, 1}},
        {"NUL and Shift-JIS bytes kept",
         "\x95\x5C\0,x\r\n\0\r\n"s,
         {{"\x95\x5C\0"s, "x"}, {"\0"s, ""}},
         {2, 1}},
    };
    for (const auto& c : cases) {
        const rq::SourceTable t = parseAs(GetParam(), c.file);
        EXPECT_EQ(gridOf(t), c.grid) << c.name;
        EXPECT_EQ(t.rowCount(), c.grid.size()) << c.name;
        // The first row's length is enough here because grid rows are padded to the widest line;
        // the 1 added is the line number column.
        EXPECT_EQ(t.colCount(), c.grid.front().size() + 1) << c.name;
        for (std::size_t r = 0; r < c.fieldCounts.size(); ++r) {
            EXPECT_EQ(t.fieldCount(r), c.fieldCounts[r]) << c.name << " row " << r;
        }
    }
}

// Every cell the line model and the splitter give, on random files dense in
// the bytes that matter; this drives the compaction into the arena hard.
TEST_P(SourceTableLayouts, AgreesWithLineByLineSplitting) {
    // The fixed seed gives the same files on every run and for each layout, so a failing file
    // number can be reproduced.
    std::mt19937 rng(777);
    // A braced char array has no terminator, so sizeof is exactly 10 and the '\0' is an element
    // like the others. Comma and quote are listed twice to be drawn twice as often. '\x83' is a
    // Shift-JIS lead byte, often left here without a valid second byte.
    const char alphabet[] = {'a', 'b', ',', ',', '"', '"', '\r', '\n', '\0', '\x83'};
    for (int round = 0; round < 400; ++round) {
        // Lengths run from 0 to 299, so the empty file can come up too.
        std::string file(rng() % 300, 'a');
        for (char& ch : file) ch = alphabet[rng() % sizeof alphabet];
        Grid expected;
        std::size_t widest = 0;
        for (std::string_view line : reference::splitLines(file)) {
            std::vector<std::string> fields;
            // The argument is evaluated before resize runs: CsvSplit fills the vector first, then
            // its returned count sets the final length.
            fields.resize(static_cast<std::size_t>(rq::CsvSplit(line, fields)));
            widest = std::max(widest, fields.size());
            expected.push_back(std::move(fields));
        }
        // Pads short lines with "" to the widest one, as gridOf does; without this, ragged rows
        // would never compare equal.
        for (auto& row : expected) row.resize(widest);

        const rq::SourceTable t = parseAs(GetParam(), file);
        ASSERT_EQ(gridOf(t), expected) << "file #" << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, SourceTableLayouts,
                         ::testing::Values(Layout::Narrow, Layout::Wide, Layout::SmallPieces),
                         [](const auto& layout) {
                             // The names become part of the test names, so they must be unique and
                             // hold no spaces.
                             switch (layout.param) {
                                 case Layout::Wide: return "Wide";
                                 case Layout::SmallPieces: return "SmallPieces";
                                 default: return "Narrow";
                             }
                         });

// A default-constructed table differs from a loaded empty file: it has one row with no field and
// just the line number column, while the empty file has one field and two columns.
TEST(SourceTable, EmptyTable) {
    const rq::SourceTable t;
    EXPECT_EQ(t.rowCount(), 1u);
    EXPECT_EQ(t.colCount(), 1u);
    EXPECT_EQ(t.fieldCount(0), 0u);
    EXPECT_EQ(t.cell(1, 0), "");
    EXPECT_EQ(t.maxFieldBytes(1), 0u);
}

// The table has columns 0 to 2 and rows 0 to 1, so column 3 and row 2 are the first ones outside.
// cell() takes the column before the row.
TEST(SourceTable, OutsideTheTableIsEmpty) {
    const auto t = rq::testing::tableOf(std::string_view("a,b\r\nc\r\n"));
    EXPECT_EQ(t.cell(0, 0), "");  // column 0 is the caller's line number
    EXPECT_EQ(t.cell(3, 0), "");
    EXPECT_EQ(t.cell(1, 2), "");
    EXPECT_EQ(t.cell(1000, 1000), "");
    EXPECT_EQ(t.fieldCount(2), 0u);
}

TEST(SourceTable, ColumnWidthsFollowTheLongestField) {
    // Ten double-byte characters (20 bytes) in column 3; column 2 all empty.
    const std::string tenWide =
        "\x83\x41\x83\x43\x83\x45\x83\x47\x83\x49"
        "\x83\x4A\x83\x4C\x83\x4E\x83\x50\x83\x52";
    const auto t = rq::testing::tableOf("ab,,x\r\nabcd,,\r\n,," + tenWide + "\r\nz,,,seven77\r\n");
    // Widths are 8 pixels per byte of the longest field: 4 bytes give 32, 20 bytes give 160 and 7
    // bytes give 56. A double-byte character therefore counts as two.
    EXPECT_EQ(t.columnWidthPx(1), 32u);   // "abcd"
    EXPECT_EQ(t.columnWidthPx(2), 0u);    // no byte in any row
    EXPECT_EQ(t.columnWidthPx(3), 160u);  // header "x" is shorter
    EXPECT_EQ(t.columnWidthPx(4), 56u);   // only a data row reaches it
    EXPECT_EQ(t.columnWidthPx(5), 0u);    // beyond the table
}

TEST(SourceTable, NoLimitOnLineLengthOrFieldCount) {
    std::string file = "h\r\n";
    for (int i = 0; i < 100000; ++i) file += "f" + std::to_string(i) + ",";
    file += "\r\n" + std::string(10000, 'L') + "\r\n";
    const auto t = rq::testing::tableOf(file);
    EXPECT_EQ(t.rowCount(), 3u);
    // Each of the 100000 fields is followed by a comma, so an empty field 100001 ends the line;
    // the line number column makes 100002.
    EXPECT_EQ(t.colCount(), 100002u);
    EXPECT_EQ(t.cell(100000, 1), "f99999");
    EXPECT_EQ(t.cell(100001, 1), "");
    EXPECT_EQ(t.cell(1, 2), std::string(10000, 'L'));
    EXPECT_EQ(t.maxFieldBytes(1), 10000u);
}

// A file and the same bytes in memory go through one reader: every golden
// source, in every encoding its cases read it with, gives the same table and
// format, or the same refusal.
TEST(SourceTable, MemoryAndFileGiveTheSameTable) {
    std::vector<std::pair<std::string, rq::SourceEncoding>> reads;
    for (const rq::testing::GoldenCase& g : rq::testing::goldenCases(ROWQUILL_GOLDEN))
        reads.emplace_back(g.source, rq::SourceEncoding::Auto);
    for (const rq::testing::SourceCase& c : rq::testing::sourceCases(ROWQUILL_GOLDEN)) {
        const rq::SourceEncoding encoding = c.encoding == "utf-8"       ? rq::SourceEncoding::Utf8
                                            : c.encoding == "shift-jis" ? rq::SourceEncoding::ShiftJis
                                                                        : rq::SourceEncoding::Auto;
        reads.emplace_back(c.source, encoding);
    }
    // Guards against a case table that reads as empty, with which the loop below would pass
    // without comparing anything.
    ASSERT_GE(reads.size(), 10u);
    for (const auto& [source, encoding] : reads) {
        SCOPED_TRACE(source);
        const std::string path = ROWQUILL_TEST_DATA "/" + source;
        const std::string bytes = rq::testing::readFile(path);
        std::string fileError, memoryError;
        // Both start as default tables and stay so when their load throws, so the comparisons
        // below also hold for a source refused on both sides.
        rq::SourceTable fromFile, fromMemory;
        try {
            fromFile = rq::SourceTable::load(path, encoding);
        } catch (const rq::SourceDecodeError& e) {
            fileError = e.what();
        }
        // A try block of its own lets the memory read run even after the file was refused. A
        // refusal on one side alone then shows as a message compared with "".
        try {
            fromMemory = rq::testing::tableOf(bytes, encoding);
        } catch (const rq::SourceDecodeError& e) {
            memoryError = e.what();
        }
        EXPECT_EQ(fileError, memoryError);
        EXPECT_EQ(fromFile.format(), fromMemory.format());
        EXPECT_EQ(gridOf(fromFile), gridOf(fromMemory));
        // Runs up to colCount() itself, one past the last data column, so the answer outside the
        // table is compared as well.
        for (std::size_t c = 1; c <= fromFile.colCount(); ++c)
            EXPECT_EQ(fromFile.maxFieldBytes(c), fromMemory.maxFieldBytes(c)) << c;
    }
}

TEST(SourceTable, LoadsAFileAndReportsAMissingOne) {
    const auto t = rq::SourceTable::load(ROWQUILL_TEST_DATA "/apple.csv");
    EXPECT_EQ(t.rowCount(), 2u);
    EXPECT_EQ(t.cell(4, 1), "120");
    // The literal is split after \x5E because a hex escape takes in every hex digit that follows,
    // and the "f" of "fruit" is one.
    EXPECT_EQ(t.cell(2, 1),
              "A red\x81\x5E"
              "fruit");

    try {
        (void)rq::SourceTable::load(ROWQUILL_TEST_DATA "/no such file.csv");
        // FAIL() records the failure and returns from the test. An exception of another type is
        // not caught below and fails the test too.
        FAIL() << "no error for a missing file";
    } catch (const rq::EInOutError& e) {
        EXPECT_EQ(e.code(), 2);
    }
}

}  // namespace
