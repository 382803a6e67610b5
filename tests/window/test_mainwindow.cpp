// The main window: layout, fonts, menu and wiring, anchors, tab order, keys,
// and the settings file it reads when created and writes when destroyed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/TRowquill.h"
#include "platform/program_dir.h"
#include "ui/Application.h"
#include "ui/RadioGroup.h"
#include "ui/StepProgressBar.h"
#include "ui/StringGrid.h"
#include "WindowKit.h"

namespace {

// Drives one main window at a time with synthetic focus, key and mouse events and compares its
// controls, dialogs and settings bytes with fixed expectations. The fixture clears the settings
// file around each test, so a new window starts with empty names unless the test writes a file
// first. Message boxes and dialog titles are collected by the hooked base, and the tests read them
// from boxes and dialogTitles. The settings tests depend on the window's lifetime: construction
// reads the file and window.reset() writes it, so the bytes may be checked only after the reset.
QString settingsFile() { return QString::fromStdString(rq::settingsFilePath()); }

// Turns the "<missing>" marker from readBytes into an empty array, so an absent file and an empty
// one look the same here. A test that has to tell them apart asks QFile::exists instead.
QByteArray readAll(const QString& path) {
    const std::string bytes = rqtest::readBytes(path);
    return bytes == "<missing>" ? QByteArray() : QByteArray::fromStdString(bytes);
}

void writeAll(const QString& path, const QByteArray& bytes) { rqtest::writeBytes(path, bytes.toStdString()); }

// The path may be a folder, because one test puts one there to make writing fail, and
// QFile::remove does not delete folders. An absent path takes the file branch and the failed
// removal is ignored, so this can be called at any time.
void removeSettings() {
    const QString path = settingsFile();
    QFileInfo info(path);
    if (info.isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

class MainWindowTest : public ::testing::Test, public rqtest::HookedDialogs {
protected:
    // Clearing here as well as in TearDown covers a file left by a run that ended early. The title
    // set here is the text the unwritable-settings test expects as the caption of its error box.
    void SetUp() override {
        removeSettings();
        rq::ui::setApplicationTitle(QStringLiteral("Rowquill"));
    }
    void TearDown() override {
        // The window must go before the file is removed, since its destructor writes the settings.
        // In the other order the file would come back and the next test would start from this
        // one's names.
        window.reset();
        removeSettings();
    }
    rq::TRowquill& make() {
        // The new window is constructed before the assignment destroys the old one. With a window
        // still alive, the new one would read the settings before the old one had written them, so
        // tests that make several windows call window.reset() in between. References to the old
        // window and its controls dangle afterwards.
        window = std::make_unique<rq::TRowquill>();
        return *window;
    }
    rq::TRowquill& shown() {
        make();
        window->show();
        window->activateWindow();
        // Key tests need an active window, because QApplication::focusWidget() is null without
        // one. The check is an EXPECT since an ASSERT cannot be used in a function that returns a
        // value, so a failure here does not stop the test.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    // As a member of the fixture it is destroyed before the base classes, so the dialog hooks
    // outlive the window even without TearDown.
    std::unique_ptr<rq::TRowquill> window;
};

struct ControlCase {
    const char* name;
    QRect place;    // in the client area
    // Shows which edges a control is tied to. BitBtn1 moves from x 377 to 417, Titleedit widens
    // from 222 to 262, and ProgressBar1 does both: 30 lower, from y 403 to 433, and 40 wider, from
    // 428 to 468. Controls tied to the top left keep the same rectangle.
    QRect widened;  // after the window grew by 40 x 30
    // Null means the control has no caption to compare, as for the grid and the progress bar; an
    // empty string demands that the caption be empty.
    const char* caption;
};

// Left, top, width, height of the layout; the labels take the width of their
// text in the window font (metric-compatible with the layout's face).
const ControlCase kControls[] = {
    {"OriginalCSVReadBtn", {8, 8, 145, 25}, {8, 8, 145, 25}, "OriginalCSV読み込み"},
    {"twpGenerateBtn", {168, 8, 121, 25}, {168, 8, 121, 25}, "twp作成"},
    {"BitBtn1", {377, 8, 75, 25}, {417, 8, 75, 25}, "中止"},
    {"LabelBtn", {8, 32, 145, 17}, {8, 32, 145, 17}, ""},
    {"StringGrid1", {0, 50, 450, 105}, {0, 50, 490, 105}, nullptr},
    {"TitleGroup", {16, 160, 140, 185}, {16, 160, 140, 185}, "タイトル項目"},
    {"ExpGroup", {160, 160, 140, 185}, {160, 160, 140, 185}, "説明項目"},
    {"keygroup", {304, 160, 140, 185}, {304, 160, 140, 185}, "キーワード項目"},
    {"Label1", {16, 358, 63, 12}, {16, 358, 63, 12}, "タイトル表示"},
    {"Titleedit", {99, 356, 222, 20}, {99, 356, 262, 20}, ""},
    {"Label3", {328, 358, 72, 12}, {368, 358, 72, 12}, "強制改行文字"},
    {"CharForceCRLF", {408, 356, 33, 20}, {448, 356, 33, 20}, ""},
    {"Label2", {16, 382, 60, 12}, {16, 382, 60, 12}, "著作権表示"},
    {"LicenceEdit", {99, 380, 346, 20}, {99, 380, 386, 20}, ""},
    {"ProgressBar1", {16, 403, 428, 9}, {16, 433, 468, 9}, nullptr},
};

// Labels are sized to their text: the layout's size, or a pixel more where
// the fallback face rounds up.
void expectPlace(QWidget* control, const QRect& place) {
    // Only labels get the one-pixel tolerance. Every other control has a size fixed by the layout
    // and must match exactly.
    if (qobject_cast<QLabel*>(control) == nullptr) {
        EXPECT_EQ(control->geometry(), place);
        return;
    }
    EXPECT_EQ(control->pos(), place.topLeft());
    EXPECT_GE(control->width(), place.width());
    EXPECT_LE(control->width(), place.width() + 1);
    EXPECT_GE(control->height(), place.height());
    EXPECT_LE(control->height(), place.height() + 1);
    // The tolerance alone could pass a label that cuts its text: a width of 63 is accepted for
    // Label1, but only if the text's advance in the font in use fits into it.
    EXPECT_GE(control->width(),
              control->fontMetrics().horizontalAdvance(qobject_cast<QLabel*>(control)->text()));
}

// Casts to the Qt base classes, so one branch serves the push buttons and the tool button alike,
// and the radio groups answer through QGroupBox. A widget of no listed kind gives a null string.
QString captionOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return {};
}

TEST_F(MainWindowTest, EveryControlHasItsNamePlaceCaptionAndVisibility) {
    rq::TRowquill& w = shown();
    // All places in the table hold for this client size only. With another size the anchored
    // controls would all be off, so the test stops here instead of reporting each of them.
    ASSERT_EQ(w.clientArea()->size(), QSize(455, 414));
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.name);
        auto* control = w.clientArea()->findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(control, nullptr);
        // findChild searches the whole tree below the client area, while the places are relative
        // to the direct parent. A control nested deeper could have the right numbers and still sit
        // elsewhere.
        EXPECT_EQ(control->parentWidget(), w.clientArea());
        expectPlace(control, c.place);
        if (c.caption != nullptr) {
            EXPECT_EQ(captionOf(control), QString::fromUtf8(c.caption));
        }
        // LabelBtn shows the name of the file that was read, so it is the one control hidden while
        // nothing is loaded.
        EXPECT_EQ(control->isVisible(), std::string(c.name) != "LabelBtn");
    }
    // The controls reach x = 452 and y = 412: all inside the client area.
    QRect all;
    // A null rectangle adds nothing to a union, so the first place starts it. The right edge comes
    // from BitBtn1, 377 + 75 = 452, and the bottom from ProgressBar1, 403 + 9 = 412, against a
    // client area of 455 x 414.
    for (const ControlCase& c : kControls) all |= c.place;
    EXPECT_TRUE(w.clientArea()->rect().contains(all));
}

TEST_F(MainWindowTest, ControlsAreOfTheirKindsWithTheirSettings) {
    rq::TRowquill& w = make();
    const rqtest::Controls ui(w);
    EXPECT_EQ(rqtest::GridTerms(*ui.StringGrid1).rowCount(), 1);
    EXPECT_EQ(rqtest::GridTerms(*ui.StringGrid1).colCount(), 1);
    EXPECT_EQ(rqtest::GridTerms(*ui.StringGrid1).fixedRows(), 0);
    EXPECT_EQ(rqtest::GridTerms(*ui.StringGrid1).fixedCols(), 0);
    for (rq::ui::RadioGroup* g : {ui.TitleGroup, ui.ExpGroup, ui.keygroup}) {
        EXPECT_EQ(g->itemCount(), 0);
        // An index of -1 means no item is chosen. The tab order depends on it, as a group in that
        // state is passed over.
        EXPECT_EQ(g->ItemIndex(), -1);
    }
    EXPECT_EQ(ui.ProgressBar1->minimum(), 0);
    EXPECT_EQ(ui.ProgressBar1->maximum(), 100);
    EXPECT_EQ(ui.ProgressBar1->value(), 0);
    EXPECT_EQ(ui.ProgressBar1->orientation(), Qt::Horizontal);
    EXPECT_FALSE(ui.BitBtn1->icon().isNull());
    EXPECT_TRUE(ui.OriginalCSVReadBtn->icon().isNull());
    EXPECT_TRUE(ui.twpGenerateBtn->icon().isNull());
    EXPECT_FALSE(ui.LabelBtn->autoRaise());

    // Edit boxes: no length limit; the input method enabled in all three,
    // the copyright box asking for direct (Latin) input.
    struct EditCase {
        QLineEdit* edit;
        bool directInput;
    };
    for (auto [edit, directInput] :
         {EditCase{ui.Titleedit, false}, EditCase{ui.CharForceCRLF, false}, EditCase{ui.LicenceEdit, true}}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_EQ(edit->maxLength(), INT_MAX);
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_TRUE(edit->testAttribute(Qt::WA_InputMethodEnabled));
        EXPECT_EQ(edit->inputMethodHints().testFlag(Qt::ImhPreferLatin), directInput);
    }
    // QLineEdit's own default limit is 32767 characters, so 40000 would be cut short if the limit
    // had been left alone.
    ui.Titleedit->setText(QString(40000, QLatin1Char('x')));
    EXPECT_EQ(ui.Titleedit->text().size(), 40000);

    // Nothing that is not a stop takes the focus.
    for (QWidget* q : {static_cast<QWidget*>(ui.Label1), static_cast<QWidget*>(ui.Label2),
                       static_cast<QWidget*>(ui.Label3), static_cast<QWidget*>(ui.LabelBtn),
                       static_cast<QWidget*>(ui.ProgressBar1)})
        EXPECT_EQ(q->focusPolicy(), Qt::NoFocus) << q->objectName().toStdString();
}

TEST_F(MainWindowTest, FontsAreTheJapaneseFaceAtTheirSizes) {
    rq::TRowquill& w = make();
    const rqtest::Controls ui(w);
    struct FontCase {
        QWidget* widget;
        int pixelSize;
        bool bold;
    };
    const FontCase cases[] = {
        {&w, 12, false},         {ui.OriginalCSVReadBtn, 12, false}, {ui.Titleedit, 12, false},
        {ui.Label1, 12, false},  {ui.TitleGroup, 12, false},         {ui.StringGrid1, 11, false},
        {ui.LabelBtn, 12, true},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.widget->objectName().toStdString());
        // QFontInfo reports the font that was really matched, not the one requested. That makes
        // the size check meaningful and is why the family below may be the substitute's name.
        const QFontInfo info(c.widget->font());
        EXPECT_EQ(info.pixelSize(), c.pixelSize);
        EXPECT_EQ(info.bold(), c.bold);
        // The layout's face, or its metric twin on a system without it.
        EXPECT_TRUE(info.family() == QStringLiteral("ＭＳ Ｐゴシック") ||
                    info.family() == QStringLiteral("MS PGothic") ||
                    info.family() == QStringLiteral("IPAPGothic"))
            << info.family().toStdString();
    }
    EXPECT_EQ(ui.LabelBtn->palette().color(QPalette::ButtonText), QColor(128, 0, 0));
}

TEST_F(MainWindowTest, CaptionAndStateAfterCreation) {
    rq::TRowquill& w = make();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Rowquill Ver.1.00"));
    // Nothing to generate from: the empty table, no file name.
    EXPECT_FALSE(w.document().loaded());
    // The empty table still counts one row and one column, so its size cannot show whether a file
    // was read; loaded() has to be asked.
    EXPECT_EQ(w.document().table().rowCount(), 1u);
    EXPECT_EQ(w.document().table().colCount(), 1u);
    EXPECT_TRUE(w.document().path().empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, MenuBarHasItsItemsWithoutShortcutsOrMnemonics) {
    rq::TRowquill& w = make();
    const rqtest::Controls ui(w);
    struct MenuCase {
        const char* title;
        // An empty name marks the entry that opens the encoding submenu. Its action's object name
        // is not compared, but its caption and position are.
        std::vector<std::pair<const char*, const char*>> items;  // name, caption
    };
    const MenuCase menus[] = {
        {"ファイル",
         {{"OriginalCSV2", "OriginalCSV読み込み"},
          {"", "文字コード"},
          {"twp1", "twp作成"},
          {"PagePreview1", "ページのプレビュー"},
          {"Exit1", "終了"}}},
        {"文字コード",
         {{"EncodingAuto1", "自動判別"}, {"EncodingShiftJis1", "Shift-JIS"}, {"EncodingUtf81", "UTF-8"}}},
        {"ヘルプ", {{"Rowquill1", "Rowquill\u3000ヘルプ"}, {"About1", "About"}}},
    };
    const QList<QAction*> top = w.menuBar()->actions();
    ASSERT_EQ(top.size(), 2);
    ASSERT_NE(ui.Encoding1, nullptr);
    // The order has to match the rows of menus: the submenu stands second, between the two
    // top-level menus, because both arrays are read with the same index.
    QMenu* const menuOf[] = {top[0]->menu(), ui.Encoding1, top[1]->menu()};
    EXPECT_EQ(ui.Encoding1->menuAction(), top[0]->menu()->actions()[1]);
    for (int m = 0; m < 3; ++m) {
        QMenu* menu = menuOf[m];
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QString::fromUtf8(menus[m].title));
        const QList<QAction*> items = menu->actions();
        // Stops the test on a different number of entries, since the loop below indexes the
        // expected list by the position in the real menu.
        ASSERT_EQ(items.size(), static_cast<qsizetype>(menus[m].items.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(menus[m].items[i].first);
            if (*menus[m].items[i].first) {
                EXPECT_EQ(items[i]->objectName(), QLatin1String(menus[m].items[i].first));
            }
            EXPECT_EQ(items[i]->text(), QString::fromUtf8(menus[m].items[i].second));
            EXPECT_FALSE(items[i]->isSeparator());
            EXPECT_TRUE(items[i]->shortcut().isEmpty());
            EXPECT_FALSE(items[i]->text().contains(QLatin1Char('&')));
        }
    }
    EXPECT_EQ(ui.OriginalCSV1, top[0]->menu());
    EXPECT_EQ(ui.Help1, top[1]->menu());
    // The encoding items: exclusive, automatic detection first.
    for (QAction* a : ui.Encoding1->actions()) {
        EXPECT_TRUE(a->isCheckable());
        EXPECT_EQ(a->isChecked(), a == ui.EncodingAuto1) << a->text().toStdString();
    }
    // Triggering the item, instead of setting its check mark, takes the same path as a user's
    // choice. The checks then show that the automatic item was released and that the window
    // reports the new encoding.
    ui.EncodingUtf81->trigger();
    EXPECT_TRUE(ui.EncodingUtf81->isChecked());
    EXPECT_FALSE(ui.EncodingAuto1->isChecked());
    EXPECT_EQ(w.encodingChoice(), rq::SourceEncoding::Utf8);
}

TEST_F(MainWindowTest, ButtonAndMenuItemRunTheSameCommand) {
    rq::TRowquill& w = shown();
    const rqtest::Controls ui(w);
    // Read: the open dialog comes up (and is cancelled).
    ui.OriginalCSV2->trigger();
    QTest::mouseClick(ui.OriginalCSVReadBtn, Qt::LeftButton);
    // One title per way of asking: the menu item gives the first and the button the second. The
    // assertion also guards the two index accesses below.
    ASSERT_EQ(dialogTitles.size(), 2u);
    EXPECT_EQ(dialogTitles[0], QStringLiteral("ヘルプ原料ファイル"));
    EXPECT_EQ(dialogTitles[1], dialogTitles[0]);

    // Generate with nothing loaded: the same refusal from both.
    ui.twp1->trigger();
    QTest::mouseClick(ui.twpGenerateBtn, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& b : boxes) EXPECT_EQ(b.text, QStringLiteral("オリジナルCSVまだ読まれていません"));

    // A click on the hidden file-name button does nothing.
    ui.LabelBtn->show();
    QTest::mouseClick(ui.LabelBtn, Qt::LeftButton);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(dialogTitles.size(), 2u);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, ExitButtonAndMenuItemCloseTheWindow) {
    for (const char* way : {"BitBtn1", "Exit1"}) {
        SCOPED_TRACE(way);
        rq::TRowquill& w = shown();
        const rqtest::Controls ui(w);
        QSignalSpy destroyedSpy(&w, &QObject::destroyed);
        if (std::string(way) == "BitBtn1")
            QTest::mouseClick(ui.BitBtn1, Qt::LeftButton);
        else
            ui.Exit1->trigger();
        // Closing only hides the window; the object lives on until the reset below, which lets the
        // test separate what closing does from what destruction does.
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(boxes.empty());
        // Closing writes nothing; destroying the window does.
        EXPECT_FALSE(QFile::exists(settingsFile()));
        window.reset();
        // Both keys are written even when no name was ever set. From the reset on, w and ui refer
        // to a destroyed window and must not be used.
        EXPECT_EQ(readAll(settingsFile()), QByteArray("[TWPsub]\r\nCurFile=\r\nTwpFile=\r\n"));
        // Without this, the second pass would find the first pass's file and fail the check that
        // closing writes nothing.
        removeSettings();
    }
}

TEST_F(MainWindowTest, AnchorsFollowTheWindowEdges) {
    rq::TRowquill& w = shown();
    w.resize(w.size() + QSize(40, 30));
    // Runs the event loop once so that pending resize and layout events are handled before the
    // geometry is read. The client area takes the whole growth: 455 + 40 = 495 and 414 + 30 = 444.
    QTest::qWait(0);
    ASSERT_EQ(w.clientArea()->size(), QSize(495, 444));
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.name);
        auto* control = w.clientArea()->findChild<QWidget*>(QLatin1String(c.name));
        expectPlace(control, c.widened);
    }
    // Back to the layout size: every control is back in its place.
    w.resize(w.size() - QSize(40, 30));
    QTest::qWait(0);
    for (const ControlCase& c : kControls) {
        auto* control = w.clientArea()->findChild<QWidget*>(QLatin1String(c.name));
        SCOPED_TRACE(c.name);
        expectPlace(control, c.place);
    }
}

// Where the focus is, as "name" or "group#item".
QString focusName() {
    QWidget* f = QApplication::focusWidget();
    if (f == nullptr) return QStringLiteral("(none)");
    // Groups are looked for first, because the focus inside one lies on an inner widget. The
    // number is the group's chosen index, so "TitleGroup#1" means focus anywhere in that group
    // while item 1 is chosen.
    for (QWidget* p = f; p != nullptr; p = p->parentWidget())
        if (auto* g = qobject_cast<rq::ui::RadioGroup*>(p))
            return g->objectName() + QLatin1Char('#') + QString::number(g->ItemIndex());
    // Climbs past unnamed inner widgets and the scroll area's viewport, so focus inside the grid
    // is reported under the grid's own name.
    for (QWidget* p = f; p != nullptr; p = p->parentWidget())
        if (!p->objectName().isEmpty() && p->objectName() != QLatin1String("qt_scrollarea_viewport"))
            return p->objectName();
    return QStringLiteral("(unnamed)");
}

// Sends the key to whichever widget has the focus at that moment, so some widget must have it at
// each step. The starting widget is not in the result; the first entry is where the first key
// press led.
QStringList walk(Qt::Key key, int steps) {
    QStringList seen;
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key);
        seen << focusName();
    }
    return seen;
}

// Splits at each single space, so a list continued over several literals needs the space at the
// end of each part, or two names would run together.
QStringList split(const char* text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); }

TEST_F(MainWindowTest, TabOrderSkipsGroupsWithoutAChosenItem) {
    rq::TRowquill& w = shown();
    const rqtest::Controls ui(w);
    ui.OriginalCSVReadBtn->setFocus();
    EXPECT_EQ(focusName(), QStringLiteral("OriginalCSVReadBtn"));
    // There are seven stops while no group has a choice, so the eighth step proves that the order
    // wraps round. The backward walk starts from where this one ended.
    EXPECT_EQ(walk(Qt::Key_Tab, 8),
              split("twpGenerateBtn Titleedit LicenceEdit BitBtn1 CharForceCRLF StringGrid1 "
                    "OriginalCSVReadBtn twpGenerateBtn"));
    EXPECT_EQ(walk(Qt::Key_Backtab, 8),
              split("OriginalCSVReadBtn StringGrid1 CharForceCRLF BitBtn1 LicenceEdit Titleedit "
                    "twpGenerateBtn OriginalCSVReadBtn"));
}

TEST_F(MainWindowTest, TabOrderStopsAtTheChosenItemOfAGroup) {
    rq::TRowquill& w = shown();
    const rqtest::Controls ui(w);
    for (rq::ui::RadioGroup* g : {ui.TitleGroup, ui.ExpGroup, ui.keygroup})
        for (const char* item : {"a", "b", "c"}) g->addItem(QLatin1String(item));
    ui.TitleGroup->setItemIndex(1);
    ui.keygroup->setItemIndex(2);       // ExpGroup stays without a choice
    QCoreApplication::processEvents();  // items added to a shown group appear
    ui.StringGrid1->setFocus();
    // Two chosen groups make nine stops, and the tenth step wraps. ExpGroup has items but no
    // choice and is still skipped, so having items is not enough to become a stop.
    EXPECT_EQ(walk(Qt::Key_Tab, 10),
              split("OriginalCSVReadBtn TitleGroup#1 twpGenerateBtn keygroup#2 Titleedit LicenceEdit "
                    "BitBtn1 CharForceCRLF StringGrid1 OriginalCSVReadBtn"));
    ui.ExpGroup->setItemIndex(0);
    // Continues from OriginalCSVReadBtn, where the previous walk ended. ExpGroup now appears
    // between TitleGroup and twpGenerateBtn, as soon as it has a choice.
    EXPECT_EQ(walk(Qt::Key_Tab, 3), split("TitleGroup#1 ExpGroup#0 twpGenerateBtn"));
    EXPECT_EQ(walk(Qt::Key_Backtab, 4), split("ExpGroup#0 TitleGroup#1 OriginalCSVReadBtn StringGrid1"));
    // Focus that came into a group by a click leaves it by Tab in order too.
    QTest::mouseClick(ui.keygroup->itemViewport(), Qt::LeftButton, {}, ui.keygroup->itemRect(0).center());
    EXPECT_EQ(focusName(), QStringLiteral("keygroup#0"));
    EXPECT_EQ(walk(Qt::Key_Tab, 1), split("Titleedit"));
}

TEST_F(MainWindowTest, EnteringAnEditBoxByKeyboardSelectsItsText) {
    rq::TRowquill& w = shown();
    const rqtest::Controls ui(w);
    ui.Titleedit->setText(QStringLiteral("題名"));
    ui.LicenceEdit->setText(QStringLiteral("(C) 2024"));
    // The box has to be entered with a real Tab press: QLineEdit selects its text when the focus
    // comes by Tab, but not after a plain setFocus().
    ui.twpGenerateBtn->setFocus();
    QTest::keyClick(ui.twpGenerateBtn, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), ui.Titleedit);
    EXPECT_EQ(ui.Titleedit->selectedText(), QStringLiteral("題名"));
    QTest::keyClick(ui.Titleedit, Qt::Key_Tab);
    EXPECT_EQ(ui.LicenceEdit->selectedText(), QStringLiteral("(C) 2024"));
}

TEST_F(MainWindowTest, EnterAndEscapeInAnEditBoxPressNoButton) {
    rq::TRowquill& w = shown();
    const rqtest::Controls ui(w);
    // Held by pointer because a QSignalSpy is a QObject and cannot be copied. The order counts:
    // index 1 is twpGenerateBtn, which the last check uses.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             ui.OriginalCSVReadBtn, ui.twpGenerateBtn, ui.BitBtn1, ui.LabelBtn})
        spies.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
    for (QLineEdit* edit : {ui.Titleedit, ui.LicenceEdit, ui.CharForceCRLF}) {
        edit->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(edit, key);
    }
    for (const auto& spy : spies) EXPECT_EQ(spy->count(), 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dialogTitles.empty());
    // A button that has the focus is pressed by Enter, as everywhere else.
    ui.twpGenerateBtn->setFocus();
    QTest::keyClick(ui.twpGenerateBtn, Qt::Key_Return);
    EXPECT_EQ(spies[1]->count(), 1);
}

// What a platform input context asks before it hands a key press to the
// input method: whether the box takes input-method text.
bool takesInputMethod(QObject* box) {
    // sendEvent returns after the receiver has filled in the answer, so the value can be read at
    // once. A receiver that sets none leaves an invalid variant, which reads as false.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(box, &query);
    return query.value(Qt::ImEnabled).toBool();
}

// A key with no text, as the platform delivers the input-method keys (the
// test library has no text for them).
void pressKey(QWidget* box, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // sendEvent delivers synchronously and does not take ownership, so the events can live on the
    // stack; posting them would hand them to the event queue for deletion.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(box, &release);
}

void sendCommit(QWidget* box, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(box, &event);
}

TEST_F(MainWindowTest, CopyrightBoxKeepsTheInputMethodOutUntilItsOnKey) {
    rq::TRowquill& w = shown();
    const rqtest::Controls ui(w);
    QLineEdit* box = ui.LicenceEdit;
    auto enterFromTitle = [&](Qt::FocusReason reason) {
        // Moves the focus away first, because setFocus() on a widget that already has it sends no
        // focus event and the box would have nothing to react to. The reason is passed on since
        // the box's behaviour depends on it.
        ui.Titleedit->setFocus(reason);
        box->setFocus(reason);
        ASSERT_EQ(QGuiApplication::focusObject(), box);
    };

    // The other boxes always take the input method, also with the
    // copyright box held off and after it.
    ui.twpGenerateBtn->setFocus();
    QTest::keyClick(ui.twpGenerateBtn, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), ui.Titleedit);
    EXPECT_TRUE(takesInputMethod(QGuiApplication::focusObject()));
    QTest::keyClick(ui.Titleedit, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), box);
    EXPECT_FALSE(takesInputMethod(QGuiApplication::focusObject()));
    for (QLineEdit* other : {ui.Titleedit, ui.CharForceCRLF}) EXPECT_TRUE(takesInputMethod(other));

    // Held off, ordinary keys (also Space, and the keys that switch an input
    // method off) type as usual and text from the input method is refused.
    QTest::keyClicks(box, QStringLiteral("(c)"));
    for (Qt::Key key : {Qt::Key_Muhenkan, Qt::Key_Eisu_toggle}) pressKey(box, key);
    QTest::keyClick(box, Qt::Key_Space);
    QTest::keyClick(box, Qt::Key_Space, Qt::ShiftModifier);
    sendCommit(box, QStringLiteral("まる"));
    // The typed "(c)" is followed by two spaces, one from Space and one from Shift+Space. The two
    // switch-off keys and the refused commit leave nothing behind.
    EXPECT_EQ(box->text(), QStringLiteral("(c)  "));
    EXPECT_FALSE(takesInputMethod(box));

    // Each key that switches an input method on gives the box back to it,
    // and types nothing itself.
    struct OnKey {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (auto [key, modifiers] :
         {OnKey{Qt::Key_Zenkaku_Hankaku, {}}, OnKey{Qt::Key_Kanji, {}}, OnKey{Qt::Key_Henkan, {}},
          OnKey{Qt::Key_Hiragana_Katakana, {}}, OnKey{Qt::Key_Hiragana, {}}, OnKey{Qt::Key_Multi_key, {}},
          OnKey{Qt::Key_Space, Qt::ControlModifier}, OnKey{Qt::Key_Space, Qt::MetaModifier}}) {
        SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
        box->setText(QStringLiteral("(c)"));
        // Entering by mouse leaves the text unselected, so the commit below is appended. Entering
        // by Tab would select "(c)" and the commit would replace it.
        enterFromTitle(Qt::MouseFocusReason);
        ASSERT_FALSE(takesInputMethod(box));
        pressKey(box, key, modifiers);
        EXPECT_TRUE(takesInputMethod(box));
        EXPECT_TRUE(takesInputMethod(QGuiApplication::focusObject()));
        EXPECT_EQ(box->text(), QStringLiteral("(c)"));
        sendCommit(box, QStringLiteral("商店"));
        EXPECT_EQ(box->text(), QStringLiteral("(c)商店"));
    }

    // Given back, the box is held off again whenever it takes the focus anew,
    // but not on coming back from its own context menu.
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::MouseFocusReason,
                                   Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
        SCOPED_TRACE(int(reason));
        // Each pass leaves the box held off, so it is given back first. In the first pass it is
        // still given back from the loop above, and the key must not take it away again: it
        // switches on and does not toggle.
        pressKey(box, Qt::Key_Zenkaku_Hankaku);
        ASSERT_TRUE(takesInputMethod(box));
        enterFromTitle(reason);
        EXPECT_FALSE(takesInputMethod(box));
    }
    pressKey(box, Qt::Key_Zenkaku_Hankaku);
    enterFromTitle(Qt::PopupFocusReason);
    EXPECT_TRUE(takesInputMethod(box));
}

TEST_F(MainWindowTest, DialogsHaveTheirTitlesFiltersAndDefaults) {
    rq::TRowquill& w = make();
    EXPECT_EQ(w.openDialog().Title, QStringLiteral("ヘルプ原料ファイル"));
    EXPECT_EQ(w.openDialog().qtFilters(),
              QStringList({QStringLiteral("テキスト (*.txt)"), QStringLiteral("CSVファイル (*.csv)"),
                           QStringLiteral("R7ファイル (*.r7)"), QStringLiteral("すべてのファイル (*.*)")}));
    // Filter indexes count from 1, so 2 picks the CSV filter, the second of the four, and the save
    // dialog's 1 picks its only one.
    EXPECT_EQ(w.openDialog().FilterIndex, 2);
    EXPECT_TRUE(w.openDialog().DefaultExt.isEmpty());
    EXPECT_EQ(w.openDialog().kind(), rq::ui::FileDialog::Kind::Open);
    EXPECT_TRUE(w.saveDialog().Title.isEmpty());
    EXPECT_EQ(w.saveDialog().qtFilters(), QStringList({QStringLiteral("tomewright (*.twp)")}));
    EXPECT_EQ(w.saveDialog().FilterIndex, 1);
    EXPECT_EQ(w.saveDialog().DefaultExt, QStringLiteral("twp"));
    EXPECT_EQ(w.saveDialog().kind(), rq::ui::FileDialog::Kind::Save);
}

// ---- the settings file ----

TEST_F(MainWindowTest, SettingsRoundTripThroughTheWindowsLifetime) {
    struct NameCase {
        const char* what;
        QString source;
        QString project;
    };
    const NameCase cases[] = {
        {"plain", QStringLiteral("/data/in.csv"), QStringLiteral("/data/out.twp")},
        {"Japanese and spaces", QStringLiteral("/home/利用者/表 1.csv"), QStringLiteral("/tmp/ヘルプ.twp")},
        {"empty", QString(), QString()},
        {"one empty", QStringLiteral("/a=b;c.csv"), QString()},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The last window of the previous pass wrote its names when it was destroyed. They have to
        // go, or the checks for empty names below would see them.
        removeSettings();
        make();
        EXPECT_TRUE(window->openDialog().fileName().isEmpty());
        EXPECT_TRUE(window->saveDialog().fileName().isEmpty());
        window->openDialog().setFileName(c.source);
        window->saveDialog().setFileName(c.project);
        window.reset();
        EXPECT_EQ(readAll(settingsFile()),
                  "[TWPsub]\r\nCurFile=" + c.source.toUtf8() + "\r\nTwpFile=" + c.project.toUtf8() + "\r\n");
        make();
        // A second window must read back what the first one wrote. The name "/a=b;c.csv" comes
        // back whole, so only the first "=" ends the key and a ";" inside a value starts no
        // comment.
        EXPECT_EQ(window->openDialog().fileName(), c.source);
        EXPECT_EQ(window->saveDialog().fileName(), c.project);
        // Resetting before the next pass matters: a window still alive would write its settings
        // after removeSettings() had cleared them.
        window.reset();
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, SettingsKeepOtherContentAndReplaceInPlace) {
    // Written before the window exists, because the file is read during construction. The section
    // and one key are in other letter case than the window's own, so the names below are found
    // only if case is ignored.
    writeAll(settingsFile(),
             "; mine\r\n[other]\r\nx=1\r\n[twpsub]\r\ncurfile=/old.csv\r\nkeep=yes\r\n"
             "TwpFile=/old.twp\r\n");
    make();
    EXPECT_EQ(window->openDialog().fileName(), QStringLiteral("/old.csv"));
    EXPECT_EQ(window->saveDialog().fileName(), QStringLiteral("/old.twp"));
    window->openDialog().setFileName(QStringLiteral("/new.csv"));
    window.reset();
    const QByteArray after = readAll(settingsFile());
    EXPECT_TRUE(after.startsWith("; mine\r\n[other]\r\nx=1\r\n[twpsub]\r\n")) << after.toStdString();
    // The match starts at "=", which leaves the spelling of the key open. What counts is that the
    // value changed in its old place, with the foreign line still after it.
    EXPECT_TRUE(after.contains("=/new.csv\r\nkeep=yes\r\n")) << after.toStdString();
    EXPECT_TRUE(after.contains("=/old.twp\r\n")) << after.toStdString();
}

// Stored names that are no valid UTF-8 come back byte for byte, unless the
// user chose another file in this run.
TEST_F(MainWindowTest, SettingsKeepStoredBytesUnlessANewFileWasChosen) {
    // The byte e9 opens a three-byte UTF-8 sequence, but only one continuation byte follows before
    // the dot. A round trip through QString would replace these bytes, so the window has to keep
    // the stored ones for a name nobody changed.
    const QByteArray odd = QByteArray("/home/u/caf\xe9\x80.csv");
    writeAll(settingsFile(), "[TWPsub]\r\nCurFile=" + odd + "\r\nTwpFile=" + odd + "\r\n");
    make();
    window->saveDialog().setFileName(QStringLiteral("/新しい.twp"));  // chosen in the save dialog
    window.reset();
    EXPECT_EQ(readAll(settingsFile()), "[TWPsub]\r\nCurFile=" + odd +
                                           "\r\nTwpFile=" + QStringLiteral("/新しい.twp").toUtf8() + "\r\n");
}

TEST_F(MainWindowTest, ANameWithALineBreakCannotAddLinesToTheSettingsFile) {
    make();
    window->openDialog().setFileName(QStringLiteral("/x\r\n[TWPsub]\r\nTwpFile=/evil.twp"));
    window->saveDialog().setFileName(QStringLiteral("/good.twp"));
    window.reset();
    const QByteArray after = readAll(settingsFile());
    // The three line ends belong to the section line and the two keys. Written as given, the name
    // would bring two more, making five, and a second TwpFile line.
    EXPECT_EQ(after.count("\r\n"), 3) << after.toStdString();
    EXPECT_FALSE(after.contains("evil"));
    make();
    EXPECT_EQ(window->saveDialog().fileName(), QStringLiteral("/good.twp"));
}

TEST_F(MainWindowTest, AnUnwritableSettingsFileIsReportedOnceAtDestruction) {
    // A folder in the settings file's place fails for every user, root too.
    ASSERT_TRUE(QDir().mkpath(settingsFile()));
    make();
    EXPECT_TRUE(boxes.empty());  // reading a folder gives empty names, no error
    window->openDialog().setFileName(QStringLiteral("/in.csv"));
    // The write fails inside the destructor, where there is no caller to return an error to, so
    // the box is the only sign of it.
    window.reset();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, settingsFile() + QStringLiteral(" に書き込めません."));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Rowquill"));
    EXPECT_EQ(boxes[0].flags, rq::ui::MessageBoxFlags::Ok | rq::ui::MessageBoxFlags::IconError);
    // The failed write must leave what stands in the file's place untouched.
    EXPECT_TRUE(QFileInfo(settingsFile()).isDir());
}

TEST_F(MainWindowTest, ADamagedSettingsFileGivesEmptyOrPartialNamesWithoutAnError) {
    struct DamageCase {
        const char* what;
        // A byte array and not a plain C string, because the junk row starts with a zero byte; its
        // length is passed explicitly so that the rest is not dropped.
        QByteArray bytes;
        const char* source;
    };
    const DamageCase cases[] = {
        {"binary junk", QByteArray("\x00\xff\x1a\x80[\x01=\x02\r\n", 11), ""},
        {"missing ]", "[TWPsub\r\nCurFile=/a.csv\r\n", ""},
        {"LF line ends", "[TWPsub]\nCurFile=/a.csv\n", "/a.csv"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        removeSettings();
        writeAll(settingsFile(), c.bytes);
        make();
        EXPECT_EQ(window->openDialog().fileName(), QString::fromUtf8(c.source));
        window.reset();
        EXPECT_TRUE(boxes.empty());
        // The first window has rewritten the damaged file by now. Reading the same name again
        // shows that the rewrite neither lost a recovered name nor brought up one that was
        // unreadable before, such as "/a.csv" under the unclosed section line.
        make();
        EXPECT_EQ(window->openDialog().fileName(), QString::fromUtf8(c.source));
        window.reset();
    }
}

}  // namespace
