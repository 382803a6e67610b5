/*
 * Draws a captioned column of radio items from a list of texts and reports the chosen index.
 * RadioGroup hands its calls on to one RadioItemList, which holds the texts and the choice, maps
 * rows to pixels and takes mouse and keys. Clicks, keys, setItemIndex() and a screen reader's
 * press all end in choose(), which bounds the index, scrolls to the row and signals a change. New
 * texts must be followed by itemsChanged(), which resets the choice, the scroll range and the
 * accessible interfaces.
 */
#include "ui/RadioGroup.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <functional>
#include <utility>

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

    // RadioGroup writes this directly and then calls itemsChanged(); until then the scroll range
    // and the choice belong to the old texts.
    QStringList items;
    int chosen = -1;
    // Called without a test for empty, so it has to be set before the first choice.
    std::function<void(int)> chosenChanged;  // the group's signal

    void itemsChanged() {
        const int before = chosen;
        chosen = -1;
        updateFocusPolicy();
        relayout();
        itemsReplaced();
        if (before != chosen) chosenChanged(chosen);
    }

    void choose(int index) {
        const int before = chosen;
        // An index outside the items becomes -1, so a value of 0 or more names a row that exists.
        chosen = (index >= 0 && index < items.size()) ? index : -1;
        updateFocusPolicy();
        if (chosen >= 0) showRow(chosen);
        viewport()->update();
        // Choosing the same item again still scrolls it into view but sends no signal.
        if (before != chosen) {
            choiceMoved(before);
            chosenChanged(chosen);
        }
    }

    int naturalHeight() const {
        QStyleOptionButton opt;
        opt.initFrom(this);
        const QSize text(0, fontMetrics().height());
        // The text width is 0 because only the height is used. At least 1, since callers divide by
        // pitch(), which may return this.
        return std::max(1, style()->sizeFromContents(QStyle::CT_RadioButton, &opt, text, this).height());
    }

    // Spread over the viewport while the items fit, else their own height.
    int pitch() const {
        const int natural = naturalHeight();
        const auto n = static_cast<qint64>(items.size());
        const int avail = viewport()->height();
        // With a natural height of 20 and a viewport of 100, three items get 100 / 3 = 33 pixels
        // each; six would need 120, so they keep 20 and scroll.
        if (n > 0 && n * natural <= avail) return static_cast<int>(avail / n);
        return natural;
    }

    QRect rowRect(int row) const {
        if (row < 0 || row >= items.size()) return {};
        const int p = pitch();
        const qint64 top = static_cast<qint64>(row) * p - verticalScrollBar()->value();
        // A far row may lie beyond an int: 200 million rows of 20 pixels reach 4 billion. Clamping
        // to half the range leaves QRect room to add the height.
        return QRect(0, static_cast<int>(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)),
                     viewport()->width(), p);
    }

    static QString label(const QString& text) {
        QString shown = text.size() > kDrawnChars ? text.left(kDrawnChars) : text;
        // Doubled after the cut, so the cut cannot split a pair; the result may reach 2048
        // characters.
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        return shown;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(viewport());
        const int p = pitch();
        const int natural = naturalHeight();
        const int scroll = verticalScrollBar()->value();
        // The first row in view may be cut at the top: scroll 45 with pitch 20 gives row 2, drawn
        // from 40 - 45 = -5.
        const int first = scroll / p;
        const int width = viewport()->width();
        for (int row = first; row < items.size(); ++row) {
            const qint64 top64 = static_cast<qint64>(row) * p - scroll;
            if (top64 >= viewport()->height()) break;
            const int top = static_cast<int>(top64);
            QStyleOptionButton opt;
            opt.initFrom(this);
            // initFrom() takes focus and hover from the whole widget; both are cleared here and
            // set again just for the row they belong to.
            opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
            opt.state |= row == chosen ? QStyle::State_On : QStyle::State_Off;
            if (row == chosen && hasFocus()) opt.state |= QStyle::State_HasFocus;
            if (row == hovered_) opt.state |= QStyle::State_MouseOver;
            // Centred in its row: pitch 33 and natural height 20 give an offset of 6. When the
            // items scroll, the two heights are equal and the offset is 0.
            opt.rect = QRect(kIndent, top + (p - natural) / 2, width - kIndent, natural);
            opt.text = label(items[row]);
            style()->drawControl(QStyle::CE_RadioButton, &opt, &painter, this);
        }
    }

    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        // The pitch depends on the viewport's height, so the scroll range is renewed before
        // showRow() works within it.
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
        // Without a choice there is no row to move from, so the base class gets the key. The clamp
        // below also needs at least one item.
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
        // Steps past either end stop there: with five rows to a page, PageUp from row 3 asks for
        // -2 and chooses 0.
        choose(std::clamp(to, 0, static_cast<int>(items.size()) - 1));
        event->accept();
    }

    void focusInEvent(QFocusEvent* event) override {
        QAbstractScrollArea::focusInEvent(event);
        viewport()->update();
        announceFocus();
    }

    void focusOutEvent(QFocusEvent* event) override {
        QAbstractScrollArea::focusOutEvent(event);
        viewport()->update();
    }

private:
    static constexpr int kIndent = 4;

    // A screen reader's view (below): told when the items are replaced,
    // when the choice moves and which item has the focus.
    void itemsReplaced();
    void choiceMoved(int before);
    void announceFocus();

    int rowAt(int y) const {
        // A drag above the viewport gives a negative y, and division rounds toward zero: y = -5
        // with pitch 20 would count as row 0.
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
        // Six rows of 20 in a viewport of 100 give the range 0..20. When the rows fit, the range
        // is 0..0 and nothing scrolls.
        bar->setRange(0, static_cast<int>(std::clamp<qint64>(total - avail, 0, INT_MAX)));
        bar->setPageStep(std::max(1, avail));
        bar->setSingleStep(p);
        viewport()->update();
    }

    // Scrolls no further than needed: a row above the view lands at its top edge, one below at its
    // bottom edge. Row 5 at pitch 20 in a viewport of 100 starts at 100, so the value becomes 100
    // + 20 - 100 = 20.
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

// ---- what a screen reader sees ----
// The group is a captioned grouping (Qt's own); its item column is a list
// named after the caption, with one radio button a item, named by its text
// and checked while chosen. The items are no widgets, so their interfaces
// are made here, one per item asked for, and dropped with the items.

namespace {

// Knows its row by number alone and reads text, place and state from the list at each call. The
// list may be destroyed first, so the pointer is a QPointer and is tested before it is followed.
class RadioItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RadioItemAccessible(RadioItemList* list, int row) : list_(list), row_(row) {}

    bool isValid() const override { return list_ != nullptr && row_ < list_->items.size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ != nullptr ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::RadioButton; }
    void setText(QAccessible::Text, const QString&) override {}

    // Unlike label(), this leaves "&" single, as the name is not drawn as a button's text.
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) return {};
        // As much of the text as the group draws.
        return list_->items[row_].left(kDrawnChars);
    }

    QRect rect() const override {
        if (!isValid()) return {};
        const QRect row = list_->rowRect(row_);
        return QRect(list_->viewport()->mapToGlobal(row.topLeft()), row.size());
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.checkable = true;
        s.checked = row_ == list_->chosen;
        s.focusable = true;
        s.focused = s.checked && list_->hasFocus();
        s.disabled = !list_->isEnabled();
        s.invisible = !list_->isVisible();
        s.offscreen = !list_->rowRect(row_).intersects(list_->viewport()->rect());
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // With two base classes the action part has its own address inside the object, so the cast
        // must come before the pointer turns into void*.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        // Going through choose() makes a screen reader's press repaint and signal as a click does.
        if (name == pressAction() && isValid() && list_->isEnabled()) list_->choose(row_);
    }

private:
    QPointer<RadioItemList> list_;
    int row_;
};

class RadioListAccessible : public QAccessibleWidget {
public:
    explicit RadioListAccessible(RadioItemList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~RadioListAccessible() override { forget(); }

    RadioItemList* list() const { return static_cast<RadioItemList*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && list()->accessibleName().isEmpty())
            if (auto* group = qobject_cast<const QGroupBox*>(list()->parentWidget())) return group->title();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return static_cast<int>(list()->items.size()); }

    // Makes a row's interface on the first request and hands out the same one afterwards;
    // indexOfChild() relies on this, as it compares pointers. An index outside the items, such as
    // -1 for no choice, gives nullptr, which choiceMoved() and announceFocus() count on.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        if (const auto known = items_.constFind(index); known != items_.cend())
            return QAccessible::accessibleInterface(*known);
        auto* item = new RadioItemAccessible(list(), index);
        // Registering hands the interface to Qt's cache, which then owns it, so forget() deletes
        // it by its id.
        items_.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = items_.cbegin(); it != items_.cend(); ++it)
            if (QAccessible::accessibleInterface(*it) == child) return it.key();
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
        for (int row = 0; row < childCount(); ++row)
            if (list()->rowRect(row).contains(at)) return child(row);
        return nullptr;
    }

    // The keyboard focus sits on the list widget; the chosen row stands in for it.
    QAccessibleInterface* focusChild() const override {
        return list()->hasFocus() && list()->chosen >= 0 ? child(list()->chosen) : nullptr;
    }

    // The items changed: their interfaces name other texts now.
    void forget() {
        for (QAccessible::Id id : std::as_const(items_)) QAccessible::deleteAccessibleInterface(id);
        items_.clear();
    }

private:
    // Maps a row to its interface's id; mutable because child() is const and fills it.
    mutable QHash<int, QAccessible::Id> items_;
};

QAccessibleInterface* radioListInterface(const QString&, QObject* object) {
    // RadioItemList has no Q_OBJECT, so qobject_cast could not tell it from its base. Returning
    // nullptr for other objects lets Qt ask its other factories.
    if (auto* list = dynamic_cast<RadioItemList*>(object)) return new RadioListAccessible(list);
    return nullptr;
}

// The list's interface while a screen reader looks (nothing otherwise: no
// interface is made for nobody). Checked, as another factory could have
// answered first.
RadioListAccessible* listInterface(RadioItemList* list) {
    if (!QAccessible::isActive()) return nullptr;
    return dynamic_cast<RadioListAccessible*>(QAccessible::queryAccessibleInterface(list));
}

}  // namespace

void RadioItemList::itemsReplaced() {
    RadioListAccessible* iface = listInterface(this);
    if (iface == nullptr) return;
    // Done before the event, so a screen reader that asks for the children in reply gets
    // interfaces made for the new texts.
    iface->forget();
    QAccessibleEvent event(iface, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void RadioItemList::choiceMoved(int before) {
    RadioListAccessible* iface = listInterface(this);
    if (iface == nullptr) return;
    QAccessible::State checked;
    // Marks which state changed, not its new value; that comes from the item's state(), so
    // `chosen` must already be set.
    checked.checked = true;
    // On a first choice `before` is -1, so just the new item is reported.
    for (int row : {before, chosen}) {
        if (QAccessibleInterface* item = iface->child(row)) {
            QAccessibleStateChangeEvent event(item, checked);
            QAccessible::updateAccessibility(&event);
        }
    }
    announceFocus();
}

void RadioItemList::announceFocus() {
    if (!hasFocus()) return;
    RadioListAccessible* iface = listInterface(this);
    if (iface == nullptr) return;
    if (QAccessibleInterface* item = iface->child(chosen)) {
        QAccessibleEvent event(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

RadioGroup::RadioGroup(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    // A static, so the factory is installed once, with the first group and before its list exists.
    static const bool factoryInstalled = (QAccessible::installFactory(radioListInterface), true);
    Q_UNUSED(factoryInstalled);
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
    // itemsChanged() drops the choice, so the index is kept here and chosen again at the end. It
    // still names the same text, as new items go after the old. With item 2 chosen, listeners get
    // -1 and then 2.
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

// Gives the shortened, "&"-doubled form; item() returns the whole text unchanged.
QString RadioGroup::itemLabel(int index) const {
    if (index < 0 || index >= itemCount()) return {};
    return RadioItemList::label(list_->items[index]);
}

QWidget* RadioGroup::itemViewport() const { return list_->viewport(); }

}  // namespace rq::ui
