#pragma once
// The string grid: a QTableView over a model of the source table. The fixed
// row (the header line) and fixed column (line numbers) are shown as the
// view's horizontal and vertical headers, which stay in view when scrolling;
// the corner shows the header's line number "1".
#include <QTableView>
#include <cstdint>
#include <memory>

#include "source/SourceTable.h"

namespace rq::ui {

class SourceTableModel;

class StringGrid : public QTableView {
    Q_OBJECT
public:
    explicit StringGrid(QWidget* parent = nullptr);
    ~StringGrid() override;

    // The table the grid shows. The grid keeps no copy: whoever hands it a
    // table keeps it alive until the grid shows another one or is cleared.
    const SourceTable& table() const;
    // Shows `table` with no fixed row or column and default sizes (64 px
    // columns, 24 px rows) until applyLayout().
    void setTable(const SourceTable& table);
    // setTable(), setCurrentCell(1, 1) and applyLayout() in one step, which
    // resets the view over the table's rows once instead of twice. A table
    // without cell (1, 1) ends as those steps leave it: shown plain, and the
    // grid index error thrown.
    void setTableWithLayout(const SourceTable& table);
    void setTable(SourceTable&&) = delete;  // would show a temporary
    void setTableWithLayout(SourceTable&&) = delete;
    // Shows the empty table: one row, one column, no fixed row or column.
    void clear();
    // Whether the grid can show `table`, decided from its shape alone before
    // the grid is touched: Qt cannot recover from a failed allocation inside a
    // view, and a header's positions are ints, so a table past these limits
    // would end the program. Empty when it fits, else the limit it passes,
    // in the window's words.
    static QString whyTooLarge(const SourceTable& table);
    static constexpr std::size_t kMaxColumns = 2'000'000;
    static constexpr std::size_t kMaxRows = 50'000'000;
    // Half of what a header's int positions hold.
    static constexpr std::uint64_t kMaxTotalWidthPx = 0x3FFF'FFFF;

    // Throws the grid index error, kIndexError.
    static constexpr const char* kIndexError = "グリッドインデックス が範囲を超えています";
    [[noreturn]] static void throwIndexError();
    // Sets the current cell; throws the grid index error for a cell that
    // does not exist.
    void setCurrentCell(int col, int row);
    // Column widths from the table, data rows 18 px, fixed row and column on.
    void applyLayout();

    // The grid row of the current cell (the fixed row counts as row 0).
    int currentRow() const;

private:
    // Grid terms: rows and columns counting the fixed ones.
    int rowCount() const;
    int colCount() const;
    int fixedCells() const;  // 1 with the fixed row and column, else 0
    int currentCol() const;
    // applyLayout() from the hidden shape, with (col, row) as the grid cell
    // to make current.
    void layOut(int col, int row);
    // From the hidden shape to the plain one, at the default row height.
    void showPlain();

    std::unique_ptr<SourceTableModel> model_;
};

}  // namespace rq::ui
