// The grid's model under Qt's own model checker: every change the grid
// makes to it (a table shown plain, the laid-out shape, a new table, the
// empty table) keeps the model consistent, as the views rely on. The
// checker stops the program at the first inconsistency.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <string>

#include "source/SourceTable.h"
#include "ui/SourceTableModel.h"
#include "ui/StringGrid.h"
#include "WindowKit.h"

namespace {

using Shape = rq::ui::SourceTableModel::Shape;
using rq::SourceTable;

// Rows of unequal length, an empty cell and a double-byte header field
// ("名前" in CP932).
SourceTable ragged(const rq::testing::ScratchDir& dir, const char* name) {
    const std::string path = dir / name;
    rq::testing::writeFile(path, "\x96\xbc\x91\x4f,B,C\r\n1,,3,4\r\nx\r\n\r\n");
    return SourceTable::load(path);
}

TEST(SourceTableModelTest, EveryChangeOfTheModelPassesQtsChecker) {
    rq::testing::ScratchDir dir;
    const SourceTable first = ragged(dir, "first.csv");
    const SourceTable headerOnly = SourceTable::load([&] {
        rq::testing::writeFile(dir / "header.csv", "a,b\r\n");
        return dir / "header.csv";
    }());

    rq::ui::SourceTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 1) << "the empty table: one empty cell";
    model.setTable(first, true);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 5);
    for (Shape shape : {Shape::Hidden, Shape::Fixed, Shape::Plain, Shape::Fixed, Shape::Hidden}) model.setShape(shape);
    model.setShape(Shape::Fixed);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    model.setTable(headerOnly, true);
    EXPECT_EQ(model.rowCount(), 0);
    model.clear();
    model.setShape(Shape::Plain);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 1);
}

// The same through the grid, in the order the read command drives it.
TEST(SourceTableModelTest, TheGridsChangesPassQtsChecker) {
    rq::testing::ScratchDir dir;
    const SourceTable first = ragged(dir, "first.csv");
    const SourceTable second = ragged(dir, "second.csv");

    rq::ui::StringGrid grid;
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid.setTable(first);
    grid.setCurrentCell(1, 1);
    grid.applyLayout();
    grid.clear();
    grid.setTableWithLayout(second);
    EXPECT_EQ(rqtest::GridTerms(grid).rowCount(), 4);
    grid.setTableWithLayout(first);
    grid.clear();
    EXPECT_EQ(rqtest::GridTerms(grid).rowCount(), 1);
}

}  // namespace
