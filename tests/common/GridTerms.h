#pragma once
// The string grid in grid terms, read through Qt's view and model API: rows
// and columns count the fixed row and column (the view's two headers, shown
// together), and cell (col, row) is what the grid shows there.
#include <QHeaderView>
#include <QString>

#include "ui/SourceTableModel.h"
#include "ui/StringGrid.h"

namespace rqtest {

class GridTerms {
public:
    explicit GridTerms(const rq::ui::StringGrid& grid)
        : grid_(grid), model_(*static_cast<const rq::ui::SourceTableModel*>(grid.model())) {}

    int fixedRows() const { return grid_.horizontalHeader()->isHidden() ? 0 : 1; }
    int fixedCols() const { return grid_.verticalHeader()->isHidden() ? 0 : 1; }
    int rowCount() const { return model_.rowCount() + fixedRows(); }
    int colCount() const { return model_.columnCount() + fixedCols(); }

    // The fixed column's width is the vertical header's, the fixed row's
    // height the horizontal header's.
    int colWidth(int col) const {
        if (col < 0 || col >= colCount()) return 0;
        if (fixedCols() == 0) return grid_.horizontalHeader()->sectionSize(col);
        return col == 0 ? grid_.verticalHeader()->sizeHint().width() : grid_.horizontalHeader()->sectionSize(col - 1);
    }
    int rowHeight(int row) const {
        if (row < 0 || row >= rowCount()) return 0;
        if (fixedRows() == 0) return grid_.verticalHeader()->sectionSize(row);
        return row == 0 ? grid_.horizontalHeader()->sizeHint().height() : grid_.verticalHeader()->sectionSize(row - 1);
    }

    // The whole cell, decoded (the view draws only its start).
    QString cell(int col, int row) const {
        if (col < 0 || row < 0) return {};
        return model_.gridText(static_cast<std::size_t>(col), static_cast<std::size_t>(row));
    }

    // The current cell in grid terms; the first non-fixed cell when none.
    int col() const {
        const QModelIndex index = grid_.currentIndex();
        return (index.isValid() ? index.column() : 0) + fixedCols();
    }
    int row() const {
        const QModelIndex index = grid_.currentIndex();
        return (index.isValid() ? index.row() : 0) + fixedRows();
    }

private:
    const rq::ui::StringGrid& grid_;
    const rq::ui::SourceTableModel& model_;
};

}  // namespace rqtest
