/*
 * Serves a table it does not own to a Qt view, reading through one pointer that is never null
 * because it starts at a static empty table. A view asks for counts, cells and headers; data() and
 * headerData() turn model positions into grid positions and pass them to drawnText(), which leaves
 * short cells to gridText() and cuts long ones itself. Changes of table or shape are bracketed by
 * a model reset, so views drop their old indexes before they read the new layout.
 */
#include "ui/SourceTableModel.h"

#include <climits>

#include "text/cp932.h"

namespace rq::ui {

namespace {

int clampToInt(std::size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

constexpr Qt::Alignment kCellAlignment = Qt::AlignLeft | Qt::AlignVCenter;

// What a cleared grid shows: one empty cell.
const SourceTable& emptyTable() {
    // Static, so that the pointer kept by the model stays valid for as long as the program runs.
    static const SourceTable empty;
    return empty;
}

}  // namespace

SourceTableModel::SourceTableModel(QObject* parent) : QAbstractTableModel(parent), table_(&emptyTable()) {}

void SourceTableModel::setTable(const SourceTable& table, bool numbered) {
    beginResetModel();
    table_ = &table;
    numbered_ = numbered;
    endResetModel();
}

void SourceTableModel::clear() { setTable(emptyTable(), false); }

void SourceTableModel::setShape(Shape shape) {
    // An unchanged shape skips the reset, which would cost the view its selection and current
    // cell.
    if (shape == shape_) return;
    beginResetModel();
    shape_ = shape;
    endResetModel();
}

QString SourceTableModel::gridText(std::size_t col, std::size_t row) const {
    if (row >= table_->rowCount() || col >= table_->colCount()) return {};
    // Column 0 never reads the table's own cell: grid row 0 gives "1" when numbered, otherwise the
    // text is empty.
    if (col == 0) return numbered_ ? QString::number(static_cast<qulonglong>(row) + 1) : QString();
    const std::string_view bytes = table_->cell(col, row);
    if (bytes.empty()) return {};
    return QString::fromStdString(cp932::toUtf8(bytes));
}

QString SourceTableModel::drawnText(std::size_t col, std::size_t row) const {
    if (col == 0 || row >= table_->rowCount() || col >= table_->colCount()) return gridText(col, row);
    const std::string_view bytes = table_->cell(col, row);
    if (bytes.size() <= kDrawnBytes) return gridText(col, row);
    // The cut never splits a character.
    return QString::fromStdString(cp932::toUtf8(cp932::wholeCharPrefix(bytes, kDrawnBytes))) + QChar(0x2026);
}

int SourceTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    switch (shape_) {
        case Shape::Plain:
            return clampToInt(table_->rowCount());
        case Shape::Fixed:
            // Row 0 is drawn as the header, so 5 grid rows give 4 model rows.
            return clampToInt(table_->rowCount() - 1);
        case Shape::Hidden:
            break;
    }
    return 0;
}

int SourceTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    switch (shape_) {
        case Shape::Plain:
            return clampToInt(table_->colCount());
        case Shape::Fixed:
            return clampToInt(table_->colCount() - 1);
        case Shape::Hidden:
            break;
    }
    return 0;
}

QVariant SourceTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kCellAlignment);
    if (role != Qt::DisplayRole) return {};
    const std::size_t offset = shape_ == Shape::Fixed ? 1 : 0;
    return drawnText(static_cast<std::size_t>(index.column()) + offset,
                     static_cast<std::size_t>(index.row()) + offset);
}

QVariant SourceTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (shape_ != Shape::Fixed || section < 0) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kCellAlignment);
    if (role != Qt::DisplayRole) return {};
    // Section 0 stands for grid index 1: horizontally that is cell (1, 0), vertically cell (0, 1),
    // which reads "2".
    const auto s = static_cast<std::size_t>(section) + 1;
    return orientation == Qt::Horizontal ? drawnText(s, 0) : drawnText(0, s);
}

Qt::ItemFlags SourceTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace rq::ui
