// The grid, radio group and progress bar on their own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHeaderView>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <string>

#include "source/SourceTable.h"
#include "ui/RadioGroup.h"
#include "ui/StepProgressBar.h"
#include "ui/StringGrid.h"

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
    StringGrid g;
    g.setTable(SourceTable::parse("a,b\r\nc,d\r\n"));
    g.applyLayout();
    g.clear();
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.FixedRows(), 0);
    EXPECT_EQ(g.FixedCols(), 0);
    EXPECT_EQ(g.Cell(0, 0), "");
    EXPECT_EQ(g.ColWidth(0), 64);
    EXPECT_EQ(g.RowHeight(0), 24);
    EXPECT_TRUE(g.horizontalHeader()->isHidden());
    EXPECT_TRUE(g.verticalHeader()->isHidden());
    EXPECT_EQ(indexErrorOf(g, 1, 1), kIndexError);
}

TEST(StringGridTest, TableBeforeLayoutShowsEveryCellPlainAtDefaultSizes) {
    StringGrid g;
    g.setTable(SourceTable::parse("Name,LongerHeader\r\nx,y\r\n"));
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
    StringGrid g;
    g.setTable(SourceTable::parse("H1,H2\r\n"));
    EXPECT_EQ(indexErrorOf(g, 1, 1), kIndexError);
    EXPECT_EQ(indexErrorOf(g, 3, 0), kIndexError);  // column 3 does not exist
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.Cell(0, 0), "1");
    EXPECT_EQ(g.Cell(2, 0), "H2");
}

TEST(StringGridTest, LayoutMakesHeaderRowAndNumberColumnFixed) {
    StringGrid g;
    g.setTable(SourceTable::parse(kName + ",,C\r\n" + kTenA + ",,c1,extra\r\n\r\nz\r\n"));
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

// A field too long for a section still gets the widest column the view can
// draw, not the default width.
TEST(StringGridTest, HugeFieldGetsTheWidestColumn) {
    StringGrid g;
    g.setTable(SourceTable::parse("h,x\r\n" + std::string(300'000, 'a') + ",y\r\n"));
    g.setCurrentCell(1, 1);
    g.applyLayout();
    EXPECT_EQ(g.ColWidth(1), g.horizontalHeader()->maximumSectionSize());
    EXPECT_GT(g.ColWidth(1), 1'000'000);
    EXPECT_EQ(g.ColWidth(2), 8);
}

TEST(StringGridTest, UndecodableBytesAreDrawnAsReplacementAndKeptInTheTable) {
    StringGrid g;
    g.setTable(SourceTable::parse(std::string("H\r\nA\x81\r\n")));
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
    StringGrid g;
    g.resize(450, 105);
    const auto start = std::chrono::steady_clock::now();
    g.setTable(SourceTable::parse(bytes));
    g.setCurrentCell(1, 1);
    g.applyLayout();
    g.show();
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0);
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
    StringGrid g;
    g.resize(450, 105);
    g.show();
    g.setTable(SourceTable::parse(header + "\r\n" + data + "\r\n"));
    g.setCurrentCell(1, 1);
    const auto start = std::chrono::steady_clock::now();
    g.applyLayout();
    QCoreApplication::processEvents();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(g.ColCount(), fields + 1);
    EXPECT_EQ(g.ColWidth(1), 16);       // "h0"
    EXPECT_EQ(g.ColWidth(fields), 16);  // "h9", "x"
    EXPECT_EQ(g.horizontalHeader()->length(), 16 * fields);
}

TEST(RadioGroupTest, ItemsChoiceAndTabStop) {
    rq::ui::RadioGroup g(QStringLiteral("タイトル項目"));
    EXPECT_EQ(g.ItemIndex(), -1);
    EXPECT_EQ(g.chosenButton(), nullptr);
    for (const char* t : {"A&B", "", "C"}) g.addItem(QString::fromUtf8(t));
    ASSERT_EQ(g.itemCount(), 3);
    EXPECT_EQ(g.item(0), "A&B");  // the item text, not the mnemonic-escaped caption
    EXPECT_EQ(g.ItemIndex(), -1);

    g.setItemIndex(2);
    EXPECT_EQ(g.ItemIndex(), 2);
    ASSERT_NE(g.chosenButton(), nullptr);
    EXPECT_EQ(g.chosenButton()->focusPolicy(), Qt::StrongFocus);
    const auto buttons = g.findChildren<QRadioButton*>();
    int tabStops = 0;
    for (QRadioButton* b : buttons) tabStops += (b->focusPolicy() & Qt::TabFocus) ? 1 : 0;
    EXPECT_EQ(tabStops, 1);

    g.setItemIndex(0);
    EXPECT_EQ(g.ItemIndex(), 0);
    EXPECT_EQ(g.chosenButton()->text(), "A&&B");
    g.setItemIndex(-1);
    EXPECT_EQ(g.ItemIndex(), -1);
    for (QRadioButton* b : g.findChildren<QRadioButton*>()) EXPECT_FALSE(b->isChecked());

    g.clearItems();
    EXPECT_EQ(g.itemCount(), 0);
    EXPECT_EQ(g.ItemIndex(), -1);
    EXPECT_TRUE(g.findChildren<QRadioButton*>().isEmpty());
}

TEST(RadioGroupTest, ArrowKeysMoveTheChoiceAndTheTabStop) {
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
    EXPECT_EQ(g->findChildren<QRadioButton*>()[0]->focusPolicy(), Qt::ClickFocus);
}

TEST(RadioGroupTest, ManyItemsScrollAtTheirNaturalHeight) {
    QWidget window;
    auto* g = new rq::ui::RadioGroup(QStringLiteral("キーワード項目"), &window);
    g->setGeometry(0, 0, 140, 185);
    for (int i = 0; i < 40; ++i) g->addItem(QStringLiteral("field %1").arg(i));
    g->setItemIndex(39);
    window.show();
    QCoreApplication::processEvents();
    auto* scroll = g->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    const QRadioButton* last = g->chosenButton();
    EXPECT_GE(last->height(), last->sizeHint().height());
    // The chosen item is scrolled into view.
    const QPoint inViewport = last->mapTo(scroll->viewport(), QPoint(0, 0));
    EXPECT_GE(inViewport.y(), 0);
    EXPECT_LE(inViewport.y() + last->height(), scroll->viewport()->height());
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
