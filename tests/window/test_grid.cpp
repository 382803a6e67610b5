// The grid, radio group and progress bar on their own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QHeaderView>
#include <QAbstractScrollArea>
#include <QWheelEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "text/cp932.h"
#include "source/SourceTable.h"
#include "MemoryTable.h"
#include "ui/RadioGroup.h"
#include "ui/StepProgressBar.h"
#include "ui/StringGrid.h"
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
    EXPECT_EQ(g.RowHeight(0), 24);
    EXPECT_TRUE(g.horizontalHeader()->isHidden());
    EXPECT_TRUE(g.verticalHeader()->isHidden());
    EXPECT_EQ(indexErrorOf(g, 1, 1), kIndexError);
}

TEST(StringGridTest, TableBeforeLayoutShowsEveryCellPlainAtDefaultSizes) {
    const SourceTable table = rq::testing::tableOf("Name,LongerHeader\r\nx,y\r\n");
    StringGrid g;
    g.setTable(table);
    EXPECT_EQ(g.FixedRows(), 0);
    EXPECT_EQ(g.FixedCols(), 0);
    ASSERT_EQ(g.model()->rowCount(), 2);
    ASSERT_EQ(g.model()->columnCount(), 3);
    // Row 0 and column 0 are ordinary cells: the numbers are cell texts.
    EXPECT_EQ(g.model()->index(0, 0).data().toString(), "1");
    EXPECT_EQ(g.model()->index(1, 0).data().toString(), "2");
    EXPECT_EQ(g.model()->index(0, 2).data().toString(), "LongerHeader");
    for (int c = 0; c < 3; ++c) EXPECT_EQ(g.ColWidth(c), 64) << c;
    for (int r = 0; r < 2; ++r) EXPECT_EQ(g.RowHeight(r), 24) << r;
}

TEST(StringGridTest, HeaderOnlyTableRefusesTheFirstDataCell) {
    const SourceTable table = rq::testing::tableOf("H1,H2\r\n");
    StringGrid g;
    g.setTable(table);
    EXPECT_EQ(indexErrorOf(g, 1, 1), kIndexError);
    EXPECT_EQ(indexErrorOf(g, 3, 0), kIndexError);  // column 3 does not exist
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.Cell(0, 0), "1");
    EXPECT_EQ(g.Cell(2, 0), "H2");
}

TEST(StringGridTest, LayoutMakesHeaderRowAndNumberColumnFixed) {
    const SourceTable table = rq::testing::tableOf(kName + ",,C\r\n" + kTenA + ",,c1,extra\r\n\r\nz\r\n");
    StringGrid g;
    g.setTable(table);
    g.setCurrentCell(1, 1);
    g.applyLayout();

    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_FALSE(g.horizontalHeader()->isHidden());
    EXPECT_FALSE(g.verticalHeader()->isHidden());

    // 64 for the numbers; 8 px per byte of the longest field, header
    // included; 0 for a column with no text at all.
    const int widths[] = {64, 160, 0, 16, 40};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(g.ColWidth(c), widths[c]) << "column " << c;
    const int heights[] = {24, 18, 18, 18};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(g.RowHeight(r), heights[r]) << "row " << r;

    // Grid terms stay the same while the model shifts under the headers.
    EXPECT_EQ(g.Cell(0, 0), "1");
    EXPECT_EQ(g.Cell(0, 3), "4");
    EXPECT_EQ(g.Cell(1, 0), QString::fromUtf8("名前"));
    EXPECT_EQ(g.Cell(1, 1), QString::fromUtf8("ああああああああああ"));
    EXPECT_EQ(g.Cell(4, 0), "");
    EXPECT_EQ(g.Cell(4, 1), "extra");
    EXPECT_EQ(g.Cell(3, 2), "");
    EXPECT_EQ(g.Cell(1, 3), "z");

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
    EXPECT_EQ(g.Col(), 4);
    EXPECT_EQ(g.Row(), 3);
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
        GridView v{g.RowCount(),
                   g.ColCount(),
                   g.FixedRows(),
                   g.FixedCols(),
                   g.Col(),
                   g.Row(),
                   {g.horizontalHeader()->isHidden(), g.verticalHeader()->isHidden()},
                   {},
                   {},
                   {},
                   {}};
        for (const QModelIndex& i : g.selectionModel()->selectedIndexes())
            v.selected.emplace_back(i.row(), i.column());
        for (int c = 0; c < g.ColCount(); ++c) v.widths.push_back(g.ColWidth(c));
        for (int r = 0; r < g.RowCount(); ++r) v.heights.push_back(g.RowHeight(r));
        for (int r = 0; r < g.RowCount(); ++r)
            for (int c = 0; c < g.ColCount(); ++c) v.cells << g.Cell(c, r);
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
        EXPECT_EQ(g.ColWidth(1), c.width);
        EXPECT_EQ(g.ColWidth(2), 8);
        EXPECT_EQ(g.model()->index(0, 0).data().toString(), c.drawn);
        EXPECT_EQ(g.model()->headerData(0, Qt::Horizontal).toString(), c.drawn);
        EXPECT_EQ(g.table().cell(1, 1).size(), c.field.size());
        EXPECT_EQ(g.Cell(1, 1).size(), QString::fromStdString(rq::cp932::toUtf8(c.field)).size());
    }
}

TEST(StringGridTest, UndecodableBytesAreDrawnAsReplacementAndKeptInTheTable) {
    const SourceTable table = rq::testing::tableOf(std::string("H\r\nA\x81\r\n"));
    StringGrid g;
    g.setTable(table);
    g.setCurrentCell(1, 1);
    g.applyLayout();
    EXPECT_TRUE(g.Cell(1, 1).startsWith("A"));
    EXPECT_TRUE(g.Cell(1, 1).contains(QChar(0xFFFD)));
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
    EXPECT_EQ(g.RowCount(), rows);
    EXPECT_EQ(g.RowHeight(rows - 1), 18);
    EXPECT_EQ(g.verticalHeader()->length(), 18 * (rows - 1));
    EXPECT_EQ(g.Cell(1, rows - 1), QString::number(rows - 1));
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
    EXPECT_EQ(g.ColCount(), fields + 1);
    EXPECT_EQ(g.ColWidth(1), 16);       // "h0"
    EXPECT_EQ(g.ColWidth(fields), 16);  // "h9", "x"
    EXPECT_EQ(g.horizontalHeader()->length(), 16 * fields);
}

// The group's tab stops: widgets inside it that Tab can reach.
int tabStopsIn(const QWidget& group) {
    int stops = 0;
    for (const QWidget* w : group.findChildren<QWidget*>())
        stops += (w->focusPolicy() & Qt::TabFocus) ? 1 : 0;
    return stops;
}

TEST(RadioGroupTest, ItemsChoiceAndTabStop) {
    rq::ui::RadioGroup g(QStringLiteral("タイトル項目"));
    EXPECT_EQ(g.ItemIndex(), -1);
    EXPECT_EQ(g.chosenButton(), nullptr);
    EXPECT_EQ(tabStopsIn(g), 0);
    for (const char* t : {"A&B", "", "C"}) g.addItem(QString::fromUtf8(t));
    ASSERT_EQ(g.itemCount(), 3);
    EXPECT_EQ(g.item(0), "A&B");  // the item text, not the mnemonic-escaped caption
    EXPECT_EQ(g.ItemIndex(), -1);

    g.setItemIndex(2);
    EXPECT_EQ(g.ItemIndex(), 2);
    ASSERT_NE(g.chosenButton(), nullptr);
    EXPECT_EQ(g.chosenButton()->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(tabStopsIn(g), 1);

    g.setItemIndex(0);
    EXPECT_EQ(g.ItemIndex(), 0);
    EXPECT_EQ(g.itemLabel(0), "A&&B");
    g.setItemIndex(-1);
    EXPECT_EQ(g.ItemIndex(), -1);
    EXPECT_EQ(g.chosenButton(), nullptr);
    EXPECT_EQ(tabStopsIn(g), 0);

    g.setItemIndex(1);
    g.clearItems();
    EXPECT_EQ(g.itemCount(), 0);
    EXPECT_EQ(g.ItemIndex(), -1);
    EXPECT_EQ(tabStopsIn(g), 0);
}

TEST(RadioGroupTest, ArrowKeysAndClicksMoveTheChoice) {
    QWidget window;
    auto* g = new rq::ui::RadioGroup(QStringLiteral("説明項目"), &window);
    g->setGeometry(0, 0, 140, 185);
    for (const char* t : {"a", "b", "c"}) g->addItem(QString::fromUtf8(t));
    g->setItemIndex(0);
    window.show();
    QApplication::setActiveWindow(&window);
    g->chosenButton()->setFocus();
    QTest::keyClick(g->chosenButton(), Qt::Key_Down);
    EXPECT_EQ(g->ItemIndex(), 1);
    EXPECT_EQ(g->chosenButton()->focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(g->chosenButton(), Qt::Key_End);
    EXPECT_EQ(g->ItemIndex(), 2);
    QTest::keyClick(g->chosenButton(), Qt::Key_Down);
    EXPECT_EQ(g->ItemIndex(), 2) << "the last item stays chosen";
    QTest::keyClick(g->chosenButton(), Qt::Key_Up);
    EXPECT_EQ(g->ItemIndex(), 1);

    // A click chooses the item under the mouse; one below the last item
    // changes nothing.
    QTest::mouseClick(g->itemViewport(), Qt::LeftButton, {}, g->itemRect(0).center());
    EXPECT_EQ(g->ItemIndex(), 0);
    EXPECT_EQ(g->itemRect(2).height(), g->itemRect(0).height()) << "the items spread evenly";
    EXPECT_GE(g->itemRect(0).height(), g->naturalItemHeight());
}

// What a screen reader sees: the captioned grouping, in it a list named by
// the caption with one radio button an item, named by the item's text as it
// is (no "&" doubled), checked while chosen; pressing one chooses it; new
// items replace the old ones' names rather than keeping them.
TEST(RadioGroupTest, ScreenReaderSeesARadioButtonAnItem) {
    QWidget window;
    auto* g = new rq::ui::RadioGroup(QStringLiteral("タイトル項目"), &window);
    g->setGeometry(0, 0, 140, 185);
    const QString longText(3000, QLatin1Char('x'));
    for (const QString& t : {QStringLiteral("A&B"), QStringLiteral("説明"), longText}) g->addItem(t);
    g->setItemIndex(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(g);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("タイトル項目"));
    auto* listWidget = g->findChild<QAbstractScrollArea*>();
    ASSERT_NE(listWidget, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(listWidget);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("タイトル項目"));
    EXPECT_EQ(group->indexOfChild(list), 0) << "the list is in the grouping";

    const auto checkedItems = [&] {
        std::vector<int> checked;
        for (int i = 0; i < list->childCount(); ++i)
            if (list->child(i)->state().checked) checked.push_back(i);
        return checked;
    };
    ASSERT_EQ(list->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* item = list->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::RadioButton);
        EXPECT_TRUE(item->state().checkable);
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), i);
        EXPECT_EQ(list->child(i), item) << "one interface an item";
        // Found where it is drawn.
        const QRect drawn = item->rect();
        EXPECT_EQ(drawn.size(), g->itemRect(i).size());
        EXPECT_EQ(list->childAt(drawn.center().x(), drawn.center().y()), item);
    }
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("A&B"));
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("説明"));
    EXPECT_EQ(list->child(2)->text(QAccessible::Name), longText.left(1024)) << "as much as is drawn";
    EXPECT_EQ(list->child(3), nullptr);
    EXPECT_EQ(checkedItems(), std::vector<int>{0});

    // Pressing an item chooses it, as a click does.
    QAccessibleActionInterface* press = list->child(1)->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(g->ItemIndex(), 1);
    EXPECT_EQ(checkedItems(), std::vector<int>{1});
    g->setItemIndex(-1);
    EXPECT_EQ(checkedItems(), std::vector<int>{});

    // New items: the list names them, not the ones before.
    g->clearItems();
    EXPECT_EQ(list->childCount(), 0);
    g->addItems({QStringLiteral("x"), QStringLiteral("y")});
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("x"));
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("y"));
}

TEST(RadioGroupTest, ManyItemsScrollAtTheirNaturalHeight) {
    QWidget window;
    auto* g = new rq::ui::RadioGroup(QStringLiteral("キーワード項目"), &window);
    g->setGeometry(0, 0, 140, 185);
    for (int i = 0; i < 40; ++i) g->addItem(QStringLiteral("field %1").arg(i));
    g->setItemIndex(39);
    window.show();
    QCoreApplication::processEvents();
    auto* scroll = g->findChild<QAbstractScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    const QRect last = g->itemRect(39);
    EXPECT_EQ(last.height(), g->naturalItemHeight());
    // The chosen item is scrolled into view.
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(last.bottom(), g->itemViewport()->height());
    // The wheel scrolls the items.
    QWheelEvent wheel(QPointF(10, 10), g->itemViewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->itemViewport(), &wheel);
    EXPECT_GT(g->itemRect(39).top(), last.top()) << "scrolled up by the wheel";
}

// Each group holds its items as one list of texts and draws only what is in
// view: filling, choosing and drawing cost the same for a thousand items as
// for a hundred thousand (counted in items touched, not in time), and a
// label of megabytes is drawn from its start.
TEST(RadioGroupTest, CostDoesNotGrowWithTheItemsOrTheirLength) {
    QWidget window;
    auto* g = new rq::ui::RadioGroup(QStringLiteral("タイトル項目"), &window);
    g->setGeometry(0, 0, 140, 185);
    window.show();
    for (const int n : {1000, 100000}) {
        QStringList texts;
        texts.reserve(n);
        for (int i = 0; i < n; ++i) texts << QStringLiteral("f%1").arg(i);
        g->clearItems();
        g->addItems(texts);
        g->setItemIndex(n - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(g->itemCount(), n);
        EXPECT_EQ(g->item(n - 1), QStringLiteral("f%1").arg(n - 1));
        EXPECT_LE(g->findChildren<QWidget*>().size(), 8) << "no widget per item";
    }
    QStringList one{QString(20'000'000, QLatin1Char('x')), QStringLiteral("b")};
    g->clearItems();
    g->addItems(one);
    EXPECT_EQ(g->item(0).size(), 20'000'000);
    EXPECT_LE(g->itemLabel(0).size(), 4096);
}

struct ProgressCase {
    const char* name;
    int max;
    int startPos;
    int steps;
    int endPos;
};

TEST(StepProgressBarTest, StepsAndWraps) {
    const ProgressCase cases[] = {
        {"steps up to the maximum", 5, 0, 5, 5},
        {"a step past the maximum starts over at the minimum", 5, 5, 1, 0},
        {"wrap then go on", 5, 5, 4, 3},
        {"empty range: every step wraps to 0", 0, 0, 3, 0},
        {"large range", 2'000'000, 0, 2'000'000, 2'000'000},
    };
    for (const ProgressCase& c : cases) {
        rq::ui::StepProgressBar bar;
        bar.resize(428, 9);
        bar.setMax(c.max);
        bar.setPosition(c.startPos);
        for (int i = 0; i < c.steps; ++i) bar.StepIt();
        EXPECT_EQ(bar.Position(), c.endPos) << c.name;
        // At the ends the drawn value is exact.
        if (c.endPos == 0 || c.endPos == c.max) {
            if (c.max > 0) {
                EXPECT_EQ(bar.value(), c.endPos) << c.name;
            } else {
                EXPECT_EQ(bar.value(), 0) << c.name;
            }
        }
    }
}

TEST(StepProgressBarTest, StartsAtZeroOfHundredAndClampsOnNewMaximum) {
    rq::ui::StepProgressBar bar;
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Step(), 1);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_FALSE(bar.isTextVisible());
    bar.setPosition(80);
    bar.setMax(30);
    EXPECT_EQ(bar.Position(), 30);
    bar.setMax(0);
    EXPECT_EQ(bar.Position(), 0);
    // A 0..0 range would animate as "busy"; the bar shows empty instead.
    EXPECT_LT(bar.minimum(), bar.maximum());
    EXPECT_EQ(bar.value(), bar.minimum());
}

TEST(StepProgressBarTest, RedrawsOnlyWhenTheFilledPartMoves) {
    rq::ui::StepProgressBar bar;
    bar.resize(428, 9);
    bar.setMax(1'000'000);
    QSignalSpy changes(&bar, &QProgressBar::valueChanged);
    for (int i = 0; i < 1'000'000; ++i) bar.StepIt();
    EXPECT_EQ(bar.Position(), 1'000'000);
    EXPECT_EQ(bar.value(), 1'000'000);
    EXPECT_LE(changes.count(), 1000);
    EXPECT_GE(changes.count(), 100);
}

}  // namespace
