#pragma once
// A table model that reads its cells straight from a SourceTable its owner
// keeps: nothing is copied, and a cell's CP932 bytes are decoded only when it
// is drawn.
//
// Two shapes:
//  Plain  - every grid cell is a model cell: model (r, c) = grid (c, r);
//           column 0 shows the line numbers "1", "2", ...
//  Fixed  - grid row 0 and column 0 are the view's headers: model (r, c) =
//           grid (c + 1, r + 1); the horizontal header texts are row 0's
//           fields, the vertical header texts the line numbers "2", "3", ...
//  Hidden - no rows and no columns (used while the view changes its
//           default section sizes, so that no per-section work is done).
#include <QAbstractTableModel>

#include "source/SourceTable.h"

namespace rq::ui {

class SourceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Shape { Plain, Fixed, Hidden };

    explicit SourceTableModel(QObject* parent = nullptr);

    const SourceTable& table() const { return *table_; }
    // Shows `table`, which must outlive its showing (until the next
    // setTable() or clear()). A loaded table numbers its lines in column 0.
    void setTable(const SourceTable& table, bool numbered);
    void setTable(SourceTable&&, bool) = delete;  // would show a temporary
    // Shows the empty table: one empty cell.
    void clear();
    void setShape(Shape shape);
    Shape shape() const { return shape_; }

    // Grid-term text of cell (col, row), decoded whole; empty outside.
    QString gridText(std::size_t col, std::size_t row) const;
    // What the view draws for the cell: the text of its first kDrawnBytes
    // bytes (cut before a character that would not fit) and "…" when cut, so
    // that drawing, scrolling and clicking never cost time by a cell's length.
    QString drawnText(std::size_t col, std::size_t row) const;
    static constexpr std::size_t kDrawnBytes = 4096;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const SourceTable* table_;
    bool numbered_ = false;
    Shape shape_ = Shape::Plain;
};

}  // namespace rq::ui
