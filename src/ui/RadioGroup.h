#pragma once
// Radio group: a captioned box with one radio item per entry, one column.
// The items are a list of texts drawn as radio buttons, not one widget each:
// only the items on screen cost anything to draw, so a header of a million
// fields fills, scrolls and answers clicks as fast as one of three. While the
// items fit they spread over the height; when they do not, they keep their
// natural height and scroll.
#include <QGroupBox>
#include <QStringList>

namespace rq::ui {

class RadioItemList;

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString& caption, QWidget* parent = nullptr);
    ~RadioGroup() override;

    void clearItems();
    void addItem(const QString& text);
    // Adds many items at once; a list handed to an empty group is shared,
    // not copied, so three groups offering the same header hold it once.
    void addItems(const QStringList& texts);
    int itemCount() const;
    QString item(int index) const;
    // -1: no item chosen. Setting it chooses that item and scrolls it into
    // view; an index outside the items chooses none.
    int ItemIndex() const;
    void setItemIndex(int index);
    // The widget that holds the keyboard focus for the group: it is the
    // group's only tab stop, and only while an item is chosen (else nullptr).
    // The arrow keys move the choice; a click chooses the item under it.
    QWidget* chosenButton() const;

    // Drawing, for tests: where item `index` is drawn in the item list's
    // viewport (empty for an index outside the items), the height an item
    // needs, and the label drawn for it ("&" doubled, so that it shows as
    // itself and marks no mnemonic; a long text is drawn from its start).
    QRect itemRect(int index) const;
    int naturalItemHeight() const;
    QString itemLabel(int index) const;
    QWidget* itemViewport() const;

Q_SIGNALS:
    // The chosen item changed (by a click, a key, setItemIndex() or new
    // items); -1: none.
    void itemIndexChanged(int index);

private:
    RadioItemList* list_ = nullptr;
};

}  // namespace rq::ui
