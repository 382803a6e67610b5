#include "ui/RadioGroup.h"

#include <QButtonGroup>
#include <QCoreApplication>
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
    inner_ = makeColumn();
    scroll_->setWidget(inner_);
    outer->addWidget(scroll_);
    buttons_ = makeButtonGroup();
}

RadioGroup::~RadioGroup() {
    // Without its group a button dies without looking itself up in the
    // group's list, which would make closing a group of many items quadratic.
    delete buttons_;
    buttons_ = nullptr;
}

QWidget* RadioGroup::makeColumn() {
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    // No stretch: while the items fit they spread over the height; when they
    // do not, the column grows past the viewport and scrolls.
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(0);
    column->installEventFilter(new KeepChosenVisible(this, scroll_));
    return column;
}

QButtonGroup* RadioGroup::makeButtonGroup() {
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (!checked) return;
        // Tab reaches the group through its chosen item only; the arrow keys
        // still move between the items.
        for (QRadioButton* b : items_) b->setFocusPolicy(b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        if (QRadioButton* chosen = chosenButton()) scroll_->ensureWidgetVisible(chosen, 0, 0);
    });
    return group;
}

namespace {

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

}  // namespace

void RadioGroup::clearItems() {
    if (items_.empty()) return;
    // Dropping the group and the whole column at once keeps this one pass:
    // taking thousands of buttons out one by one scans the group's and the
    // layout's lists for each of them.
    delete buttons_;
    buttons_ = makeButtonGroup();
    items_.clear();
    QWidget* old = scroll_->takeWidget();
    inner_ = makeColumn();
    scroll_->setWidget(inner_);
    // Buttons made since the event loop last ran still wait for their polish
    // event, and a widget with a waiting event searches the whole queue when
    // it dies: deliver them first so the column dies in one pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    delete old;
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
