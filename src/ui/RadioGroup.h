#pragma once
// Radio group: a captioned box with one radio button per item, one column.
// Items that do not fit scroll instead of being squeezed.
#include <QGroupBox>
#include <QStringList>
#include <vector>

class QRadioButton;
class QScrollArea;
class QButtonGroup;

namespace rq::ui {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString& caption, QWidget* parent = nullptr);
    ~RadioGroup() override;

    void clearItems();
    void addItem(const QString& text);
    // Adds many items with one layout pass (adding them one by one to a
    // visible group lays the whole column out again for every item).
    void addItems(const QStringList& texts);
    int itemCount() const;
    QString item(int index) const;
    // -1: no item chosen. Setting it checks that item.
    int ItemIndex() const;
    void setItemIndex(int index);
    // The chosen item's button (the group's tab stop), or nullptr.
    QRadioButton* chosenButton() const;

private:
    QWidget* makeColumn();
    QButtonGroup* makeButtonGroup();

    QScrollArea* scroll_ = nullptr;
    QWidget* inner_ = nullptr;
    QButtonGroup* buttons_ = nullptr;
    std::vector<QRadioButton*> items_;
};

}  // namespace rq::ui
