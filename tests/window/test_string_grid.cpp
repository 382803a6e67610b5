// The string grid on its own: its plain and laid-out shapes, the index
// error, long and wide tables, and what it draws of long cells.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QHeaderView>
#include <string>
#include <utility>
#include <vector>

#include "text/cp932.h"
#include "source/SourceTable.h"
#include "ui/StringGrid.h"
#include "MemoryTable.h"
#include "WindowKit.h"

namespace {

using rq::SourceTable;
using rq::ui::StringGrid;

const std::string kIndexError = "グリッドインデックス が範囲を超えています";

std::string indexErrorOf(StringGrid& g, int col, int row) {
    try {
        g.setCurrentCell(col, row);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// "名前" and ten times "あ" in CP932.
const std::string kName = "\x96\xbc\x91\x4f";
const std::string kTenA = [] {
    std::string s;
    for (int i = 0; i < 10; ++i) s += "\x82\xa0";
    return s;
}();

TEST(StringGridTest, EmptyGridIsOneBlankCellWithoutFixedCells) {
    const SourceTable table = rq::testing::tableOf("a,b\r\nc,d\r\n");
    StringGrid g;
    g.setTable(table);
    g.applyLayout();
    g.clear();
    rqtest::expectClearedGrid(g);
    EXPECT_EQ(rqtest::GridTerms(g).rowHeight(0), 24);
    EXPECT_TRUE(g.horizontalHeader()->isHidden());
    EXPECT_TRUE(g.verticalHeader()->isHidden());
    EXPECT_EQ(indexErrorOf(g, 1, 1), kIndexError);
}

TEST(StringGridTest, TableBeforeLayoutShowsEveryCellPlainAtDefaultSizes) {
    const SourceTable table = rq::testing::tableOf("Name,LongerHeader\r\nx,y\r\n");
    StringGrid g;
    g.setTable(table);
    EXPECT_EQ(rqtest::GridTerms(g).fixedRows(), 0);
    EXPECT_EQ(rqtest::GridTerms(g).fixedCols(), 0);
    ASSERT_EQ(g.model()->rowCount(), 2);
    ASSERT_EQ(g.model()->columnCount(), 3);
    // Row 0 and column 0 are ordinary cells: the numbers are cell texts.
    EXPECT_EQ(g.model()->index(0, 0).data().toString(), "1");
    EXPECT_EQ(g.model()->index(1, 0).data().toString(), "2");
    EXPECT_EQ(g.model()->index(0, 2).data().toString(), "LongerHeader");
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rqtest::GridTerms(g).colWidth(c), 64) << c;
    for (int r = 0; r < 2; ++r) EXPECT_EQ(rqtest::GridTerms(g).rowHeight(r), 24) << r;
}

TEST(StringGridTest, HeaderOnlyTableRefusesTheFirstDataCell) {
    const SourceTable table = rq::testing::tableOf("H1,H2\r\n");
    StringGrid g;
    g.setTable(table);
    EXPECT_EQ(indexErrorOf(g, 1, 1), kIndexError);
    EXPECT_EQ(indexErrorOf(g, 3, 0), kIndexError);  // column 3 does not exist
    EXPECT_EQ(rqtest::GridTerms(g).rowCount(), 1);
    EXPECT_EQ(rqtest::GridTerms(g).colCount(), 3);
    EXPECT_EQ(rqtest::GridTerms(g).cell(0, 0), "1");
    EXPECT_EQ(rqtest::GridTerms(g).cell(2, 0), "H2");
}

TEST(StringGridTest, LayoutMakesHeaderRowAndNumberColumnFixed) {
    const SourceTable table = rq::testing::tableOf(kName + ",,C\r\n" + kTenA + ",,c1,extra\r\n\r\nz\r\n");
    StringGrid g;
    g.setTable(table);
    g.setCurrentCell(1, 1);
    g.applyLayout();

    EXPECT_EQ(rqtest::GridTerms(g).rowCount(), 4);
    EXPECT_EQ(rqtest::GridTerms(g).colCount(), 5);
    EXPECT_EQ(rqtest::GridTerms(g).fixedRows(), 1);
    EXPECT_EQ(rqtest::GridTerms(g).fixedCols(), 1);
    EXPECT_EQ(rqtest::GridTerms(g).col(), 1);
    EXPECT_EQ(rqtest::GridTerms(g).row(), 1);
    EXPECT_FALSE(g.horizontalHeader()->isHidden());
    EXPECT_FALSE(g.verticalHeader()->isHidden());

    // 64 for the numbers; 8 px per byte of the longest field, header
    // included; 0 for a column with no text at all.
    const int widths[] = {64, 160, 0, 16, 40};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(rqtest::GridTerms(g).colWidth(c), widths[c]) << "column " << c;
    const int heights[] = {24, 18, 18, 18};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(rqtest::GridTerms(g).rowHeight(r), heights[r]) << "row " << r;

    // Grid terms stay the same while the model shifts under the headers.
    EXPECT_EQ(rqtest::GridTerms(g).cell(0, 0), "1");
    EXPECT_EQ(rqtest::GridTerms(g).cell(0, 3), "4");
    EXPECT_EQ(rqtest::GridTerms(g).cell(1, 0), QString::fromUtf8("名前"));
    EXPECT_EQ(rqtest::GridTerms(g).cell(1, 1), QString::fromUtf8("ああああああああああ"));
    EXPECT_EQ(rqtest::GridTerms(g).cell(4, 0), "");
    EXPECT_EQ(rqtest::GridTerms(g).cell(4, 1), "extra");
    EXPECT_EQ(rqtest::GridTerms(g).cell(3, 2), "");
    EXPECT_EQ(rqtest::GridTerms(g).cell(1, 3), "z");

    // What the headers draw: field texts across, line numbers from "2" down.
    const QAbstractItemModel* m = g.model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("名前"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "C");
    EXPECT_EQ(m->headerData(0, Qt::Vertical).toString(), "2");
    EXPECT_EQ(m->headerData(2, Qt::Vertical).toString(), "4");
    EXPECT_EQ(m->index(0, 3).data().toString(), "extra");

    EXPECT_EQ(indexErrorOf(g, 0, 1), kIndexError);  // a fixed cell
    EXPECT_EQ(indexErrorOf(g, 1, 4), kIndexError);
    g.setCurrentCell(4, 3);
    EXPECT_EQ(rqtest::GridTerms(g).col(), 4);
    EXPECT_EQ(rqtest::GridTerms(g).row(), 3);
}

// Everything a caller can see of the grid, for comparing two ways to the
// same state.
struct GridView {
    int rows, cols, fixedRows, fixedCols, col, row;
    bool headersHidden[2];
    std::vector<int> widths, heights;
    QStringList cells;
    std::vector<std::pair<int, int>> selected;  // model (row, column)
    bool operator==(const GridView&) const = default;

    static GridView of(const StringGrid& g) {
        GridView v{rqtest::GridTerms(g).rowCount(),
                   rqtest::GridTerms(g).colCount(),
                   rqtest::GridTerms(g).fixedRows(),
                   rqtest::GridTerms(g).fixedCols(),
                   rqtest::GridTerms(g).col(),
                   rqtest::GridTerms(g).row(),
                   {g.horizontalHeader()->isHidden(), g.verticalHeader()->isHidden()},
                   {},
                   {},
                   {},
                   {}};
        for (const QModelIndex& i : g.selectionModel()->selectedIndexes())
            v.selected.emplace_back(i.row(), i.column());
        for (int c = 0; c < rqtest::GridTerms(g).colCount(); ++c) v.widths.push_back(rqtest::GridTerms(g).colWidth(c));
        for (int r = 0; r < rqtest::GridTerms(g).rowCount(); ++r) v.heights.push_back(rqtest::GridTerms(g).rowHeight(r));
        for (int r = 0; r < rqtest::GridTerms(g).rowCount(); ++r)
            for (int c = 0; c < rqtest::GridTerms(g).colCount(); ++c) v.cells << rqtest::GridTerms(g).cell(c, r);
        return v;
    }
};

// The read command's one step ends where setTable, setCurrentCell(1, 1) and
// applyLayout end, also for tables without cell (1, 1), where both stop at
// the index error with the table shown plain; and it replaces whatever the
// grid showed before, laid out or not.
TEST(StringGridTest, LayingOutInOneStepEqualsTheThreeSteps) {
    const std::pair<const char*, std::string> sources[] = {
        {"two by two", "a,b\r\nc,d\r\n"},
        {"ragged, an empty column, a blank line", kName + ",,C\r\n" + kTenA + ",,c1,extra\r\n\r\nz\r\n"},
        {"one column", "H\r\n1\r\n2\r\n"},
        {"header alone", "H1,H2\r\n"},
        {"empty file", ""},
    };
    const std::pair<const char*, std::string> before[] = {
        {"after nothing", ""},
        {"after a laid-out table", "x,y,z\r\n1,2,3\r\n"},
        {"after a plain table", "H\r\n"},
    };
    for (const auto& [name, bytes] : sources) {
        for (const auto& [beforeName, beforeBytes] : before) {
            SCOPED_TRACE(std::string(name) + ", " + beforeName);
            const SourceTable shownBefore = rq::testing::tableOf(beforeBytes);
            const SourceTable table = rq::testing::tableOf(bytes);
            auto prepared = [&](StringGrid& g) {
                if (beforeBytes.empty()) return;
                g.setTable(shownBefore);
                if (indexErrorOf(g, 1, 1).empty()) g.applyLayout();
            };
            StringGrid steps;
            prepared(steps);
            steps.setTable(table);
            const std::string stepsError = indexErrorOf(steps, 1, 1);
            if (stepsError.empty()) steps.applyLayout();

            StringGrid oneStep;
            prepared(oneStep);
            std::string oneStepError;
            try {
                oneStep.setTableWithLayout(table);
            } catch (const std::runtime_error& e) {
                oneStepError = e.what();
            }
            EXPECT_EQ(oneStepError, stepsError);
            const GridView a = GridView::of(steps), b = GridView::of(oneStep);
            EXPECT_EQ(a.rows, b.rows);
            EXPECT_EQ(a.fixedRows, b.fixedRows);
            EXPECT_EQ(a.col, b.col);
            EXPECT_EQ(a.row, b.row);
            EXPECT_EQ(a.widths, b.widths);
            EXPECT_EQ(a.heights, b.heights);
            EXPECT_EQ(a.cells, b.cells);
            EXPECT_EQ(a.selected, b.selected);
            EXPECT_TRUE(a == b);  // and the rest
        }
    }
}

// The grid shows its owner's table without copying it; clearing the grid
// leaves the table with its owner.
TEST(StringGridTest, ClearingEmptiesTheGridAndLeavesTheTableToItsOwner) {
    const SourceTable table = rq::testing::tableOf("a,b\r\nc,d\r\n");
    StringGrid g;
    g.setTableWithLayout(table);
    EXPECT_EQ(&g.table(), &table);
    g.clear();
    rqtest::expectClearedGrid(g);
    EXPECT_TRUE(g.horizontalHeader()->isHidden());
    EXPECT_TRUE(g.verticalHeader()->isHidden());
    EXPECT_EQ(g.table().rowCount(), 1u);
    ASSERT_EQ(table.rowCount(), 2u);
    EXPECT_EQ(table.cell(2, 1), "d");
}

// A long cell is drawn from its first 4096 bytes, cut between characters,
// and its column is capped at the width of that part: what the view draws,
// scrolls and measures is the same for a cell of 1 MB as of 2 MB. The table
// and Cell() keep every byte.
TEST(StringGridTest, LongCellsAreDrawnFromTheirStartInACappedColumn) {
    const std::string sjisA = "\x82\xa0";  // "あ"
    std::string wide;
    for (int i = 0; i < 3000; ++i) wide += sjisA;
    struct Case {
        const char* name;
        std::string field;
        int width;
        QString drawn;
    };
    const QString ellipsis(QChar(0x2026));
    const Case cases[] = {
        {"short", "abc", 24, "abc"},
        {"exactly 4096 bytes", std::string(4096, 'a'), 32768, QString(4096, 'a')},
        {"1 MB", std::string(1u << 20, 'b'), 32768, QString(4096, 'b') + ellipsis},
        {"2 MB", std::string(2u << 20, 'b'), 32768, QString(4096, 'b') + ellipsis},
        {"double-byte", wide, 32768, QString(2048, QChar(0x3042)) + ellipsis},
        {"cut would split a character", "x" + wide, 32768, "x" + QString(2047, QChar(0x3042)) + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SourceTable table = rq::testing::tableOf(c.field + ",h\r\n" + c.field + ",y\r\n");
        StringGrid g;
        g.setTable(table);
        g.setCurrentCell(1, 1);
        g.applyLayout();
        EXPECT_EQ(rqtest::GridTerms(g).colWidth(1), c.width);
        EXPECT_EQ(rqtest::GridTerms(g).colWidth(2), 8);
        EXPECT_EQ(g.model()->index(0, 0).data().toString(), c.drawn);
        EXPECT_EQ(g.model()->headerData(0, Qt::Horizontal).toString(), c.drawn);
        EXPECT_EQ(g.table().cell(1, 1).size(), c.field.size());
        EXPECT_EQ(rqtest::GridTerms(g).cell(1, 1).size(), QString::fromStdString(rq::cp932::toUtf8(c.field)).size());
    }
}

TEST(StringGridTest, UndecodableBytesAreDrawnAsReplacementAndKeptInTheTable) {
    const SourceTable table = rq::testing::tableOf(std::string("H\r\nA\x81\r\n"));
    StringGrid g;
    g.setTable(table);
    g.setCurrentCell(1, 1);
    g.applyLayout();
    EXPECT_TRUE(rqtest::GridTerms(g).cell(1, 1).startsWith("A"));
    EXPECT_TRUE(rqtest::GridTerms(g).cell(1, 1).contains(QChar(0xFFFD)));
    EXPECT_EQ(g.table().cell(1, 1), std::string_view("A\x81"));
}

TEST(StringGridTest, BehavesAsAReadOnlyRangeSelectingGrid) {
    StringGrid g;
    EXPECT_EQ(g.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(g.selectionMode(), QAbstractItemView::ContiguousSelection);
    EXPECT_EQ(g.selectionBehavior(), QAbstractItemView::SelectItems);
    EXPECT_FALSE(g.tabKeyNavigation());
    EXPECT_TRUE(g.showGrid());
    for (QHeaderView* h : {g.horizontalHeader(), g.verticalHeader()}) {
        EXPECT_EQ(h->sectionResizeMode(0), QHeaderView::Fixed);
        EXPECT_FALSE(h->sectionsMovable());
        EXPECT_FALSE(h->sectionsClickable());
    }
}

// A table of a million rows: the layout must not walk the rows (a per-row
// height or a measured header would take many seconds here), and the view
// can jump to the last row.
TEST(StringGridTest, LongTableLaysOutWithoutPerRowWork) {
    const int rows = 1'000'000;
    std::string bytes = "id,text\r\n";
    bytes.reserve(static_cast<std::size_t>(rows) * 12);
    for (int i = 1; i < rows; ++i) bytes += std::to_string(i) + ",row\r\n";
    const SourceTable table = rq::testing::tableOf(bytes);
    StringGrid g;
    g.resize(450, 105);
    g.setTable(table);
    g.setCurrentCell(1, 1);
    g.applyLayout();
    g.show();
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(rqtest::GridTerms(g).rowCount(), rows);
    EXPECT_EQ(rqtest::GridTerms(g).rowHeight(rows - 1), 18);
    EXPECT_EQ(g.verticalHeader()->length(), 18 * (rows - 1));
    EXPECT_EQ(rqtest::GridTerms(g).cell(1, rows - 1), QString::number(rows - 1));
    EXPECT_EQ(g.model()->headerData(rows - 2, Qt::Vertical).toString(), QString::number(rows));
}

// A line of a hundred thousand fields: setting the column widths one by one
// must not walk all columns each time (that took ten seconds).
TEST(StringGridTest, WideTableSetsItsWidthsInOnePass) {
    const int fields = 100'000;
    std::string header, data;
    for (int i = 0; i < fields; ++i) {
        header += (i ? ",h" : "h") + std::to_string(i % 10);
        data += (i ? "," : "") + std::string(static_cast<std::size_t>(i % 3), 'x');
    }
    const SourceTable table = rq::testing::tableOf(header + "\r\n" + data + "\r\n");
    StringGrid g;
    g.resize(450, 105);
    g.show();
    g.setTable(table);
    g.setCurrentCell(1, 1);
    g.applyLayout();
    QCoreApplication::processEvents();
    EXPECT_EQ(rqtest::GridTerms(g).colCount(), fields + 1);
    EXPECT_EQ(rqtest::GridTerms(g).colWidth(1), 16);       // "h0"
    EXPECT_EQ(rqtest::GridTerms(g).colWidth(fields), 16);  // "h9", "x"
    EXPECT_EQ(g.horizontalHeader()->length(), 16 * fields);
}

}  // namespace
