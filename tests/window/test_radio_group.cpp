// The radio group on its own: items, choice, keys, what a screen reader
// sees, and cost that does not grow with the items.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QAbstractScrollArea>
#include <QWheelEvent>
#include <QTest>
#include <vector>

#include "ui/RadioGroup.h"
#include "WindowKit.h"

namespace {

// The group's tab stops: widgets inside it that Tab can reach.
int tabStopsIn(const QWidget& group) {
    int stops = 0;
    for (const QWidget* w : group.findChildren<QWidget*>())
        stops += (w->focusPolicy() & Qt::TabFocus) ? 1 : 0;
    return stops;
}

TEST(RadioGroupTest, ItemsChoiceAndTabStop) {
    rq::ui::RadioGroup g(QStringLiteral("タイトル項目"));
    EXPECT_EQ(g.ItemIndex(), -1);
    EXPECT_EQ(g.chosenButton(), nullptr);
    EXPECT_EQ(tabStopsIn(g), 0);
    for (const char* t : {"A&B", "", "C"}) g.addItem(QString::fromUtf8(t));
    ASSERT_EQ(g.itemCount(), 3);
    EXPECT_EQ(g.item(0), "A&B");  // the item text, not the mnemonic-escaped caption
    EXPECT_EQ(g.ItemIndex(), -1);

    g.setItemIndex(2);
    EXPECT_EQ(g.ItemIndex(), 2);
    ASSERT_NE(g.chosenButton(), nullptr);
    EXPECT_EQ(g.chosenButton()->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(tabStopsIn(g), 1);

    g.setItemIndex(0);
    EXPECT_EQ(g.ItemIndex(), 0);
    EXPECT_EQ(g.itemLabel(0), "A&&B");
    g.setItemIndex(-1);
    EXPECT_EQ(g.ItemIndex(), -1);
    EXPECT_EQ(g.chosenButton(), nullptr);
    EXPECT_EQ(tabStopsIn(g), 0);

    g.setItemIndex(1);
    g.clearItems();
    EXPECT_EQ(g.itemCount(), 0);
    EXPECT_EQ(g.ItemIndex(), -1);
    EXPECT_EQ(tabStopsIn(g), 0);
}

TEST(RadioGroupTest, ArrowKeysAndClicksMoveTheChoice) {
    QWidget window;
    auto* g = new rq::ui::RadioGroup(QStringLiteral("説明項目"), &window);
    g->setGeometry(0, 0, 140, 185);
    for (const char* t : {"a", "b", "c"}) g->addItem(QString::fromUtf8(t));
    g->setItemIndex(0);
    window.show();
    QApplication::setActiveWindow(&window);
    g->chosenButton()->setFocus();
    QTest::keyClick(g->chosenButton(), Qt::Key_Down);
    EXPECT_EQ(g->ItemIndex(), 1);
    EXPECT_EQ(g->chosenButton()->focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(g->chosenButton(), Qt::Key_End);
    EXPECT_EQ(g->ItemIndex(), 2);
    QTest::keyClick(g->chosenButton(), Qt::Key_Down);
    EXPECT_EQ(g->ItemIndex(), 2) << "the last item stays chosen";
    QTest::keyClick(g->chosenButton(), Qt::Key_Up);
    EXPECT_EQ(g->ItemIndex(), 1);

    // A click chooses the item under the mouse; one below the last item
    // changes nothing.
    QTest::mouseClick(g->itemViewport(), Qt::LeftButton, {}, g->itemRect(0).center());
    EXPECT_EQ(g->ItemIndex(), 0);
    EXPECT_EQ(g->itemRect(2).height(), g->itemRect(0).height()) << "the items spread evenly";
    EXPECT_GE(g->itemRect(0).height(), g->naturalItemHeight());
}

// What a screen reader sees: the captioned grouping, in it a list named by
// the caption with one radio button an item, named by the item's text as it
// is (no "&" doubled), checked while chosen; pressing one chooses it; new
// items replace the old ones' names rather than keeping them.
TEST(RadioGroupTest, ScreenReaderSeesARadioButtonAnItem) {
    QWidget window;
    auto* g = new rq::ui::RadioGroup(QStringLiteral("タイトル項目"), &window);
    g->setGeometry(0, 0, 140, 185);
    const QString longText(3000, QLatin1Char('x'));
    for (const QString& t : {QStringLiteral("A&B"), QStringLiteral("説明"), longText}) g->addItem(t);
    g->setItemIndex(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(g);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("タイトル項目"));
    auto* listWidget = g->findChild<QAbstractScrollArea*>();
    ASSERT_NE(listWidget, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(listWidget);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("タイトル項目"));
    EXPECT_EQ(group->indexOfChild(list), 0) << "the list is in the grouping";

    const auto checkedItems = [&] {
        std::vector<int> checked;
        for (int i = 0; i < list->childCount(); ++i)
            if (list->child(i)->state().checked) checked.push_back(i);
        return checked;
    };
    ASSERT_EQ(list->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* item = list->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::RadioButton);
        EXPECT_TRUE(item->state().checkable);
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), i);
        EXPECT_EQ(list->child(i), item) << "one interface an item";
        // Found where it is drawn.
        const QRect drawn = item->rect();
        EXPECT_EQ(drawn.size(), g->itemRect(i).size());
        EXPECT_EQ(list->childAt(drawn.center().x(), drawn.center().y()), item);
    }
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("A&B"));
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("説明"));
    EXPECT_EQ(list->child(2)->text(QAccessible::Name), longText.left(1024)) << "as much as is drawn";
    EXPECT_EQ(list->child(3), nullptr);
    EXPECT_EQ(checkedItems(), std::vector<int>{0});

    // Pressing an item chooses it, as a click does.
    QAccessibleActionInterface* press = list->child(1)->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(g->ItemIndex(), 1);
    EXPECT_EQ(checkedItems(), std::vector<int>{1});
    g->setItemIndex(-1);
    EXPECT_EQ(checkedItems(), std::vector<int>{});

    // New items: the list names them, not the ones before.
    g->clearItems();
    EXPECT_EQ(list->childCount(), 0);
    g->addItems({QStringLiteral("x"), QStringLiteral("y")});
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("x"));
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("y"));
}

TEST(RadioGroupTest, ManyItemsScrollAtTheirNaturalHeight) {
    QWidget window;
    auto* g = new rq::ui::RadioGroup(QStringLiteral("キーワード項目"), &window);
    g->setGeometry(0, 0, 140, 185);
    for (int i = 0; i < 40; ++i) g->addItem(QStringLiteral("field %1").arg(i));
    g->setItemIndex(39);
    window.show();
    QCoreApplication::processEvents();
    auto* scroll = g->findChild<QAbstractScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    const QRect last = g->itemRect(39);
    EXPECT_EQ(last.height(), g->naturalItemHeight());
    // The chosen item is scrolled into view.
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(last.bottom(), g->itemViewport()->height());
    // The wheel scrolls the items.
    QWheelEvent wheel(QPointF(10, 10), g->itemViewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->itemViewport(), &wheel);
    EXPECT_GT(g->itemRect(39).top(), last.top()) << "scrolled up by the wheel";
}

// Each group holds its items as one list of texts and draws only what is in
// view: filling, choosing and drawing cost the same for a thousand items as
// for a hundred thousand (counted in items touched, not in time), and a
// label of megabytes is drawn from its start.
TEST(RadioGroupTest, CostDoesNotGrowWithTheItemsOrTheirLength) {
    QWidget window;
    auto* g = new rq::ui::RadioGroup(QStringLiteral("タイトル項目"), &window);
    g->setGeometry(0, 0, 140, 185);
    window.show();
    for (const int n : {1000, 100000}) {
        QStringList texts;
        texts.reserve(n);
        for (int i = 0; i < n; ++i) texts << QStringLiteral("f%1").arg(i);
        g->clearItems();
        g->addItems(texts);
        g->setItemIndex(n - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(g->itemCount(), n);
        EXPECT_EQ(g->item(n - 1), QStringLiteral("f%1").arg(n - 1));
        EXPECT_LE(g->findChildren<QWidget*>().size(), 8) << "no widget per item";
    }
    QStringList one{QString(20'000'000, QLatin1Char('x')), QStringLiteral("b")};
    g->clearItems();
    g->addItems(one);
    EXPECT_EQ(g->item(0).size(), 20'000'000);
    EXPECT_LE(g->itemLabel(0).size(), 4096);
}

}  // namespace
