// One page of the writer's output, alone and read back: the page the
// preview shows is the page the file holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/PageView.h"
#include "project/ProjectWriter.h"
#include "source/SourceTable.h"
#include "MemoryTable.h"

namespace {

// Joins the writer's pieces into one string, so a page can be searched for however the output was
// split into calls.
struct Sink final : rq::ByteSink {
    std::string bytes;
    void write(std::string_view b) override { bytes.append(b); }
};

rq::PageInputs inputs(std::size_t t, std::size_t e, std::size_t k, std::string lineBreak) {
    rq::PageInputs in;
    in.titleColumn = t;
    in.explanationColumn = e;
    in.keywordColumn = k;
    in.title = "T";
    in.copyright = "C";
    in.lineBreakText = std::move(lineBreak);
    return in;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

struct PageCase {
    const char* name;
    const char* source;
    // Columns for title, explanation and keyword; the same number may serve for more than one, as
    // in the 1, 1, 1 case.
    std::size_t t, e, k;
    const char* lineBreak;
    // Row 0 is the header line, so the first data row is 1.
    std::size_t row;
    const char* title;
    // One entry per line after cutting at `lineBreak`: "one/" with "/" gives "one" and an empty
    // last line, and an empty explanation still gives one empty line.
    std::vector<std::string> explanation;
    // Follows the grid's width, which is one more than the number of fields, and not whether
    // fields are listed: "a,b,c" makes four columns and has a separator with nothing after it,
    // while "a,b" makes three and has none although b is listed.
    bool separator;
    // Label and value of each column not chosen above, the label coming from the header line. A
    // field beyond the header's last one gets an empty label.
    Fields fields;
};

// Renders one page alone, looks for the same bytes in the whole project, then parses the page and
// compares its parts with the source cells. Braces and backslashes must survive the round trip,
// and a value that imitates a label must come back as a value.
TEST(PageViewTest, EachPageIsTheFilesPageAndReadsBackToItsParts) {
    const PageCase cases[] = {
        {"forced breaks and one other column",
         "Name,Text,Keys,Price\r\nApple,A red\x81\x5e"
         "fruit,fruit,120\r\n",
         1,
         2,
         3,
         "\x81\x5e",
         1,
         "Apple",
         {"A red", "fruit"},
         true,
         {{"Price", "120"}}},
        {"break at the end gives an empty last line",
         "a,b,c\r\nx,one/,k\r\n",
         1,
         2,
         3,
         "/",
         1,
         "x",
         {"one", ""},
         true,
         {}},
        {"four grid columns, all chosen: separator alone",
         "a,b,c\r\nx,y,z\r\n",
         1,
         2,
         3,
         "",
         1,
         "x",
         {"y"},
         true,
         {}},
        {"three grid columns, one listed: no separator",
         "a,b\r\nx,y\r\n",
         1,
         1,
         1,
         "",
         1,
         "x",
         {"x"},
         false,
         {{"b", "y"}}},
        {"extra field: empty label, blank value, empty title",
         "h1,h2\r\n,e,k,\r\n",
         1,
         2,
         3,
         "",
         1,
         "",
         {"e"},
         true,
         {{"", ""}}},
        {"RTF characters and a value that looks like a label",
         "a,b,c,d\r\n{\\x},\\par,k,    {\\b\\i\\cf5z}\r\n",
         1,
         2,
         3,
         "",
         1,
         "{\\x}",
         {"\\par"},
         true,
         {{"d", "    {\\b\\i\\cf5z}"}}},
        {"second row", "a,b,c\r\n1,2,3\r\n4,5,6\r\n", 1, 2, 3, "", 2, "4", {"5"}, true, {}},
        {"empty explanation", "a,b,c\r\nt,,k\r\n", 1, 2, 3, "", 1, "t", {""}, true, {}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const rq::SourceTable table = rq::testing::tableOf(std::string_view(c.source));
        const rq::PageInputs in = inputs(c.t, c.e, c.k, c.lineBreak);
        const std::string page = rq::projectPage(table, in, c.row);

        // The same bytes as in the whole file.
        Sink file;
        rq::writeProject(file, table, in);
        EXPECT_NE(file.bytes.find(page), std::string::npos);
        EXPECT_TRUE(page.starts_with("//Page//\r\n"));
        EXPECT_TRUE(page.ends_with("}end\r\n\r\n"));

        const std::optional<rq::PageView> view = rq::parsePage(page);
        // The checks below dereference `view`, so an unparsed page has to end the test here.
        ASSERT_TRUE(view.has_value());
        EXPECT_EQ(view->title, c.title);
        EXPECT_EQ(view->explanation, c.explanation);
        EXPECT_EQ(view->separator, c.separator);
        EXPECT_EQ(view->fields, c.fields);
    }
}

// The table has rows 0 and 1 only. The header row and the row just past the end both give an empty
// string, not an error, and a bare opening line is not enough to count as a page.
TEST(PageViewTest, NoPageOutsideTheDataRowsAndNothingReadFromOtherText) {
    const rq::SourceTable table = rq::testing::tableOf(std::string_view("a,b,c\r\nx,y,z\r\n"));
    const rq::PageInputs in = inputs(1, 2, 3, "");
    EXPECT_EQ(rq::projectPage(table, in, 0), "");
    EXPECT_EQ(rq::projectPage(table, in, 2), "");
    for (const char* text : {"", "//Page//\r\n", "Tomewright Project Ver1.45\r\n", "//End//\r\n"})
        EXPECT_FALSE(rq::parsePage(text).has_value()) << text;
    // A page cut short before its closing line.
    const std::string page = rq::projectPage(table, in, 1);
    // The closing "}end" with its two CR LF pairs is exactly 8 bytes, so this removes the whole
    // ending and nothing before it.
    EXPECT_FALSE(rq::parsePage(page.substr(0, page.size() - 8)).has_value());
}

}  // namespace
