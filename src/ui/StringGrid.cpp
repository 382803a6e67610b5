#include "ui/StringGrid.h"


#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <algorithm>
#include <climits>
#include <stdexcept>

#include "ui/SourceTableModel.h"

namespace rq::ui {

namespace {

constexpr int kDefaultColWidth = 64;   // column 0, and every column before the layout
constexpr int kDefaultRowHeight = 24;  // row 0, and every row before the layout
constexpr int kDataRowHeight = 18;


// A header whose thickness is fixed (the fixed row's height, the fixed
// column's width) instead of being measured from its texts, which would
// also mean sampling a two-million-row header on every layout.
class FixedHeader : public QHeaderView {
public:
    FixedHeader(Qt::Orientation orientation, int thickness, QWidget* parent)
        : QHeaderView(orientation, parent), thickness_(thickness) {
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsMovable(false);
        setSectionsClickable(false);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setMinimumSectionSize(0);
    }

    QSize sizeHint() const override {
        return orientation() == Qt::Horizontal ? QSize(length(), thickness_) : QSize(thickness_, length());
    }

private:
    int thickness_;
};

// The corner cell of the fixed row and column holds the header's line
// number "1": the view's corner button is painted as a header section.
class CornerPainter : public QObject {
public:
    explicit CornerPainter(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* corner = qobject_cast<QWidget*>(watched);
        if (!corner) return false;
        QStylePainter painter(corner);
        QStyleOptionHeader opt;
        opt.initFrom(corner);
        // The button is disabled (a click selects nothing) but draws as an
        // ordinary fixed cell.
        opt.state |= QStyle::State_Enabled;
        opt.palette.setCurrentColorGroup(QPalette::Active);
        opt.rect = corner->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.orientation = Qt::Horizontal;
        opt.text = QStringLiteral("1");
        opt.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        painter.drawControl(QStyle::CE_Header, opt);
        return true;
    }
};

// A column is 8 px per byte of its longest field, but never wider than the
// part of a cell that is drawn: a cell of megabytes would otherwise make a
// column no one can scroll across.
constexpr std::uint64_t kMaxColWidth = 8 * SourceTableModel::kDrawnBytes;

int clampWidth(std::uint64_t px, int maxSection) {
    const std::uint64_t cap = std::min<std::uint64_t>(kMaxColWidth, static_cast<std::uint64_t>(maxSection));
    return static_cast<int>(std::min<std::uint64_t>(px, cap));
}

// Whether setCurrentCell(1, 1) finds its cell.
bool hasFirstDataCell(const SourceTable& table) { return table.rowCount() >= 2 && table.colCount() >= 2; }

}  // namespace

StringGrid::StringGrid(QWidget* parent) : QTableView(parent), model_(std::make_unique<SourceTableModel>()) {
    setHorizontalHeader(new FixedHeader(Qt::Horizontal, kDefaultRowHeight, this));
    setVerticalHeader(new FixedHeader(Qt::Vertical, kDefaultColWidth, this));
    horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    horizontalHeader()->hide();
    verticalHeader()->hide();

    setModel(model_.get());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(new CornerPainter(this));
}

StringGrid::~StringGrid() {
    // The view must let go of the model before the model goes.
    setModel(nullptr);
}

const SourceTable& StringGrid::table() const { return model_->table(); }

void StringGrid::setTable(const SourceTable& table) {
    model_->setShape(SourceTableModel::Shape::Hidden);
    model_->setTable(table, true);
    showPlain();
}

QString StringGrid::whyTooLarge(const SourceTable& table) {
    const QLocale numbers(QLocale::English);
    if (table.colCount() > kMaxColumns)
        return QStringLiteral("列の数 %1 が、表に表示できる上限 %2 を超えています。")
            .arg(numbers.toString(static_cast<qulonglong>(table.colCount() - 1)),
                 numbers.toString(static_cast<qulonglong>(kMaxColumns - 1)));
    if (table.rowCount() > kMaxRows)
        return QStringLiteral("行の数 %1 が、表に表示できる上限 %2 を超えています。")
            .arg(numbers.toString(static_cast<qulonglong>(table.rowCount())),
                 numbers.toString(static_cast<qulonglong>(kMaxRows)));
    std::uint64_t width = 0;
    for (std::size_t c = 1; c < table.colCount(); ++c)
        width += static_cast<std::uint64_t>(clampWidth(table.columnWidthPx(c), INT_MAX));
    if (width > kMaxTotalWidthPx)
        return QStringLiteral("列の幅の合計 %1 ピクセルが、表に表示できる上限 %2 ピクセルを超えています（列の数 %3）。")
            .arg(numbers.toString(static_cast<qulonglong>(width)),
                 numbers.toString(static_cast<qulonglong>(kMaxTotalWidthPx)),
                 numbers.toString(static_cast<qulonglong>(table.colCount() - 1)));
    return {};
}

void StringGrid::throwIndexError() { throw std::runtime_error(kIndexError); }

void StringGrid::setTableWithLayout(const SourceTable& table) {
    if (!hasFirstDataCell(table)) {
        setTable(table);
        setCurrentCell(1, 1);  // throws
        applyLayout();
        return;
    }
    // Straight from no rows to the laid-out shape: showing the table plain
    // first would make the view build its row sections only to drop them.
    model_->setShape(SourceTableModel::Shape::Hidden);
    model_->setTable(table, true);
    layOut(1, 1);
}

void StringGrid::clear() {
    model_->setShape(SourceTableModel::Shape::Hidden);
    model_->clear();
    showPlain();
}

void StringGrid::showPlain() {
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    model_->setShape(SourceTableModel::Shape::Plain);
}

void StringGrid::setCurrentCell(int col, int row) {
    // The row is checked first, then the column; a fixed cell or one outside
    // the table is refused with the same index error.
    if (row < fixedCells() || row >= rowCount()) throwIndexError();
    if (col < fixedCells() || col >= colCount()) throwIndexError();
    const QModelIndex index = model_->index(row - fixedCells(), col - fixedCells());
    setCurrentIndex(index);
    scrollTo(index);
}

void StringGrid::applyLayout() {
    const int col = currentCol();
    const int row = currentRow();
    model_->setShape(SourceTableModel::Shape::Hidden);
    layOut(col, row);
}

void StringGrid::layOut(int col, int row) {
    // Sections are created at the default size when the model shows its
    // rows again, so changing the default while it shows none costs nothing
    // per row, however long the table.
    verticalHeader()->setDefaultSectionSize(kDataRowHeight);
    model_->setShape(SourceTableModel::Shape::Fixed);
    horizontalHeader()->show();
    verticalHeader()->show();

    QHeaderView* header = horizontalHeader();
    const int maxSection = header->maximumSectionSize();
    const SourceTable& t = model_->table();
    // With updates on, every resize measures where its section lies on
    // screen, which costs a walk over all sections: quadratic for a line of
    // a hundred thousand fields.
    header->setUpdatesEnabled(false);
    for (std::size_t c = 1; c < t.colCount() && c - 1 < static_cast<std::size_t>(INT_MAX); ++c)
        header->resizeSection(static_cast<int>(c - 1), clampWidth(t.columnWidthPx(c), maxSection));
    header->setUpdatesEnabled(true);

    if (row >= 1 && col >= 1 && row < rowCount() && col < colCount())
        setCurrentIndex(model_->index(row - 1, col - 1));
}

int StringGrid::rowCount() const {
    const std::size_t n = model_->table().rowCount();
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

int StringGrid::colCount() const {
    const std::size_t n = model_->table().colCount();
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

int StringGrid::fixedCells() const { return model_->shape() == SourceTableModel::Shape::Fixed ? 1 : 0; }

int StringGrid::currentCol() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.column() + fixedCells() : fixedCells();
}

int StringGrid::currentRow() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() + fixedCells() : fixedCells();
}

}  // namespace rq::ui
