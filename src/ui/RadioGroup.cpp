#include "ui/RadioGroup.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <functional>

namespace rq::ui {

namespace {

// A label this long fills many times the group's width; drawing more of a
// header field of megabytes would only cost time.
constexpr qsizetype kDrawnChars = 1024;

}  // namespace

// The item column: a scroll area that paints the items in view and nothing
// else. Rows are `pitch()` pixels high, row i starting at i * pitch().
class RadioItemList : public QAbstractScrollArea {
public:
    explicit RadioItemList(QWidget* parent) : QAbstractScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setFocusPolicy(Qt::ClickFocus);
        setAttribute(Qt::WA_Hover);
    }

    QStringList items;
    int chosen = -1;
    std::function<void(int)> chosenChanged;  // the group's signal

    void itemsChanged() {
        const int before = chosen;
        chosen = -1;
        updateFocusPolicy();
        relayout();
        if (before != chosen) chosenChanged(chosen);
    }

    void choose(int index) {
        const int before = chosen;
        chosen = (index >= 0 && index < items.size()) ? index : -1;
        updateFocusPolicy();
        if (chosen >= 0) showRow(chosen);
        viewport()->update();
        if (before != chosen) chosenChanged(chosen);
    }

    int naturalHeight() const {
        QStyleOptionButton opt;
        opt.initFrom(this);
        const QSize text(0, fontMetrics().height());
        return std::max(1, style()->sizeFromContents(QStyle::CT_RadioButton, &opt, text, this).height());
    }

    // Spread over the viewport while the items fit, else their own height.
    int pitch() const {
        const int natural = naturalHeight();
        const auto n = static_cast<qint64>(items.size());
        const int avail = viewport()->height();
        if (n > 0 && n * natural <= avail) return static_cast<int>(avail / n);
        return natural;
    }

    QRect rowRect(int row) const {
        if (row < 0 || row >= items.size()) return {};
        const int p = pitch();
        const qint64 top = static_cast<qint64>(row) * p - verticalScrollBar()->value();
        return QRect(0, static_cast<int>(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)),
                     viewport()->width(), p);
    }

    static QString label(const QString& text) {
        QString shown = text.size() > kDrawnChars ? text.left(kDrawnChars) : text;
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        return shown;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(viewport());
        const int p = pitch();
        const int natural = naturalHeight();
        const int scroll = verticalScrollBar()->value();
        const int first = scroll / p;
        const int width = viewport()->width();
        for (int row = first; row < items.size(); ++row) {
            const qint64 top64 = static_cast<qint64>(row) * p - scroll;
            if (top64 >= viewport()->height()) break;
            const int top = static_cast<int>(top64);
            QStyleOptionButton opt;
            opt.initFrom(this);
            opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
            opt.state |= row == chosen ? QStyle::State_On : QStyle::State_Off;
            if (row == chosen && hasFocus()) opt.state |= QStyle::State_HasFocus;
            if (row == hovered_) opt.state |= QStyle::State_MouseOver;
            opt.rect = QRect(kIndent, top + (p - natural) / 2, width - kIndent, natural);
            opt.text = label(items[row]);
            style()->drawControl(QStyle::CE_RadioButton, &opt, &painter, this);
        }
    }

    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        relayout();
        if (chosen >= 0) showRow(chosen);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
        const int row = rowAt(event->position().toPoint().y());
        if (row >= 0) choose(row);
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        setHovered(rowAt(event->position().toPoint().y()));
        QAbstractScrollArea::mouseMoveEvent(event);
    }

    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) setHovered(-1);
        return QAbstractScrollArea::viewportEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (chosen < 0 || items.isEmpty()) return QAbstractScrollArea::keyPressEvent(event);
        const int page = std::max(1, viewport()->height() / pitch());
        int to = chosen;
        switch (event->key()) {
            case Qt::Key_Up:
            case Qt::Key_Left:
                to = chosen - 1;
                break;
            case Qt::Key_Down:
            case Qt::Key_Right:
                to = chosen + 1;
                break;
            case Qt::Key_Home:
                to = 0;
                break;
            case Qt::Key_End:
                to = static_cast<int>(items.size()) - 1;
                break;
            case Qt::Key_PageUp:
                to = chosen - page;
                break;
            case Qt::Key_PageDown:
                to = chosen + page;
                break;
            default:
                return QAbstractScrollArea::keyPressEvent(event);
        }
        choose(std::clamp(to, 0, static_cast<int>(items.size()) - 1));
        event->accept();
    }

    void focusInEvent(QFocusEvent* event) override {
        QAbstractScrollArea::focusInEvent(event);
        viewport()->update();
    }

    void focusOutEvent(QFocusEvent* event) override {
        QAbstractScrollArea::focusOutEvent(event);
        viewport()->update();
    }

private:
    static constexpr int kIndent = 4;

    int rowAt(int y) const {
        if (y < 0) return -1;
        const qint64 row = (static_cast<qint64>(y) + verticalScrollBar()->value()) / pitch();
        return row < items.size() ? static_cast<int>(row) : -1;
    }

    void setHovered(int row) {
        if (row == hovered_) return;
        hovered_ = row;
        viewport()->update();
    }

    // Tab reaches the group only while an item is chosen.
    void updateFocusPolicy() { setFocusPolicy(chosen >= 0 ? Qt::StrongFocus : Qt::ClickFocus); }

    void relayout() {
        const int p = pitch();
        const qint64 total = static_cast<qint64>(items.size()) * p;
        const int avail = viewport()->height();
        QScrollBar* bar = verticalScrollBar();
        bar->setRange(0, static_cast<int>(std::clamp<qint64>(total - avail, 0, INT_MAX)));
        bar->setPageStep(std::max(1, avail));
        bar->setSingleStep(p);
        viewport()->update();
    }

    void showRow(int row) {
        const int p = pitch();
        const qint64 top = static_cast<qint64>(row) * p;
        const int avail = viewport()->height();
        QScrollBar* bar = verticalScrollBar();
        if (top < bar->value()) {
            bar->setValue(static_cast<int>(top));
        } else if (top + p > static_cast<qint64>(bar->value()) + avail) {
            bar->setValue(static_cast<int>(std::min<qint64>(top + p - avail, bar->maximum())));
        }
    }

    int hovered_ = -1;
};

RadioGroup::RadioGroup(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 0, 2, 2);
    list_ = new RadioItemList(this);
    list_->chosenChanged = [this](int index) { Q_EMIT itemIndexChanged(index); };
    outer->addWidget(list_);
}

RadioGroup::~RadioGroup() = default;

void RadioGroup::clearItems() {
    list_->items = QStringList();
    list_->itemsChanged();
}

void RadioGroup::addItems(const QStringList& texts) {
    const int chosen = list_->chosen;
    if (list_->items.isEmpty()) {
        list_->items = texts;
    } else {
        list_->items += texts;
    }
    list_->itemsChanged();
    list_->choose(chosen);
}

void RadioGroup::addItem(const QString& text) { addItems(QStringList{text}); }

int RadioGroup::itemCount() const { return static_cast<int>(list_->items.size()); }

QString RadioGroup::item(int index) const {
    if (index < 0 || index >= itemCount()) return {};
    return list_->items[index];
}

int RadioGroup::ItemIndex() const { return list_->chosen; }

void RadioGroup::setItemIndex(int index) { list_->choose(index); }

QWidget* RadioGroup::chosenButton() const { return list_->chosen >= 0 ? list_ : nullptr; }

QRect RadioGroup::itemRect(int index) const { return list_->rowRect(index); }

int RadioGroup::naturalItemHeight() const { return list_->naturalHeight(); }

QString RadioGroup::itemLabel(int index) const {
    if (index < 0 || index >= itemCount()) return {};
    return RadioItemList::label(list_->items[index]);
}

QWidget* RadioGroup::itemViewport() const { return list_->viewport(); }

}  // namespace rq::ui
