#include "ui/RadioGroup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace rq::ui {

namespace {

// The item's own text, kept apart from the button's text in which "&" is
// doubled so that it shows as itself and not as a mnemonic mark.
const char* const kItemText = "rowquillItemText";

QString buttonText(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

// Keeps the chosen item in view whenever the item column changes size
// (items added, the group laid out or resized).
class KeepChosenVisible : public QObject {
public:
    KeepChosenVisible(RadioGroup* group, QScrollArea* scroll) : QObject(group), group_(group), scroll_(scroll) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            if (QRadioButton* chosen = group_->chosenButton()) scroll_->ensureWidgetVisible(chosen, 0, 0);
        return false;
    }

private:
    RadioGroup* group_;
    QScrollArea* scroll_;
};

}  // namespace

RadioGroup::RadioGroup(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 0, 2, 2);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    inner_ = new QWidget(scroll_);
    inner_->setAutoFillBackground(false);
    // No stretch: while the items fit they spread over the height; when they
    // do not, the inner widget grows past the viewport and scrolls.
    auto* column = new QVBoxLayout(inner_);
    column->setContentsMargins(4, 0, 0, 0);
    column->setSpacing(0);
    scroll_->setWidget(inner_);
    inner_->installEventFilter(new KeepChosenVisible(this, scroll_));
    outer->addWidget(scroll_);
    buttons_ = new QButtonGroup(this);
    buttons_->setExclusive(true);
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (!checked) return;
        // Tab reaches the group through its chosen item only; the arrow keys
        // still move between the items.
        for (QRadioButton* b : items_) b->setFocusPolicy(b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        if (QRadioButton* chosen = chosenButton()) scroll_->ensureWidgetVisible(chosen, 0, 0);
    });
}

// Children shown or removed while their column is hidden cost no layout
// pass each; showing the column again lays it out once.
class ColumnHiddenWhile {
public:
    explicit ColumnHiddenWhile(QWidget* column) : column_(column), shown_(!column->isHidden()) {
        if (shown_) column_->hide();
    }
    ~ColumnHiddenWhile() {
        if (shown_) column_->show();
    }
    ColumnHiddenWhile(const ColumnHiddenWhile&) = delete;
    ColumnHiddenWhile& operator=(const ColumnHiddenWhile&) = delete;

private:
    QWidget* column_;
    bool shown_;
};

void RadioGroup::clearItems() {
    ColumnHiddenWhile batch(inner_);
    for (QRadioButton* b : items_) {
        buttons_->removeButton(b);
        delete b;
    }
    items_.clear();
}

void RadioGroup::addItems(const QStringList& texts) {
    ColumnHiddenWhile batch(inner_);
    for (const QString& text : texts) addItem(text);
}

void RadioGroup::addItem(const QString& text) {
    auto* b = new QRadioButton(buttonText(text), inner_);
    b->setProperty(kItemText, text);
    b->setFocusPolicy(Qt::ClickFocus);
    const int id = static_cast<int>(items_.size());
    buttons_->addButton(b, id);
    inner_->layout()->addWidget(b);
    items_.push_back(b);
}

int RadioGroup::itemCount() const { return static_cast<int>(items_.size()); }

QString RadioGroup::item(int index) const {
    if (index < 0 || index >= itemCount()) return {};
    return items_[static_cast<std::size_t>(index)]->property(kItemText).toString();
}

int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    if (index >= 0 && index < itemCount()) {
        items_[static_cast<std::size_t>(index)]->setChecked(true);
        return;
    }
    // No item chosen: an exclusive group refuses to uncheck its last button.
    buttons_->setExclusive(false);
    for (QRadioButton* b : items_) {
        b->setChecked(false);
        b->setFocusPolicy(Qt::ClickFocus);
    }
    buttons_->setExclusive(true);
}

QRadioButton* RadioGroup::chosenButton() const {
    const int index = ItemIndex();
    return index < 0 ? nullptr : items_[static_cast<std::size_t>(index)];
}

}  // namespace rq::ui
