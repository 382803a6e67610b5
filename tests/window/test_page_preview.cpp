// The page preview: the page the writer would write for the current row,
// following every change, placed beside the window.
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QWindow>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>
#include <string>

#include "mainwindow/PagePreview.h"
#include "GoldenTable.h"
#include "test_read_support.h"

namespace {

using rqtest::kAppleAndPear;
using rqtest::readBytes;
using rqtest::Session;

// The page blocks of a project file, in order.
std::vector<std::string> pagesOf(const std::string& project) {
    std::vector<std::string> pages;
    std::size_t at = project.find("//Page//\r\n");
    while (at != std::string::npos) {
        std::size_t next = project.find("//Page//\r\n", at + 1);
        const std::size_t end = next == std::string::npos ? project.rfind("//End//\r\n") : next;
        pages.push_back(project.substr(at, end - at));
        at = next;
    }
    return pages;
}

rq::PagePreview* openPreview(Session& s) {
    s.ui.PagePreview1->trigger();
    auto* p = qobject_cast<rq::PagePreview*>(s.w->pagePreview());
    if (p) p->refresh();
    return p;
}

TEST(PagePreviewTest, ShowsTheGoldenFilesPagesRowByRow) {
    for (const rq::testing::GoldenCase& c : rq::testing::goldenCases(ROWQUILL_GOLDEN)) {
        if (c.name == "header_only") continue;
        SCOPED_TRACE(c.name);
        Session s;
        s.read(QStringLiteral(ROWQUILL_TEST_DATA "/") + QString::fromStdString(c.source));
        s.ui.TitleGroup->setItemIndex(c.titleColumn - 1);
        s.ui.ExpGroup->setItemIndex(c.explanationColumn - 1);
        s.ui.keygroup->setItemIndex(c.keywordColumn - 1);
        s.setTexts(QString::fromStdString(c.title), QString::fromStdString(c.copyright),
                   QString::fromStdString(c.lineBreak));
        rq::PagePreview* preview = openPreview(s);
        ASSERT_NE(preview, nullptr);
        const std::vector<std::string> pages =
            pagesOf(readBytes(QStringLiteral(ROWQUILL_GOLDEN "/") + QString::fromStdString(c.name) + ".twp"));
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(rqtest::GridTerms(*s.ui.StringGrid1).rowCount() - 1));
        for (std::size_t r = 1; r <= pages.size(); ++r) {
            s.ui.StringGrid1->setCurrentCell(1, static_cast<int>(r));
            preview->refresh();
            EXPECT_EQ(preview->pageBytes(), pages[r - 1]) << "row " << r;
            // The title as the page shows it.
            const QString title = rqtest::GridTerms(*s.ui.StringGrid1).cell(c.titleColumn, static_cast<int>(r));
            EXPECT_TRUE(preview->view()->toPlainText().startsWith(title))
                << preview->view()->toPlainText().toStdString();
        }
    }
}

TEST(PagePreviewTest, FollowsRowChoicesAndTextsAndExplainsAnEmptyGrid) {
    Session s;
    rq::PagePreview* preview = openPreview(s);
    ASSERT_NE(preview, nullptr);
    // A non-modal window of its own, owned by the main window.
    EXPECT_TRUE(preview->isWindow());
    EXPECT_EQ(preview->parentWidget(), s.w.get());
    EXPECT_FALSE(preview->isModal());
    // 480 x 360, or narrower where the screen has less room beside the
    // main window.
    EXPECT_EQ(preview->height(), 360);
    EXPECT_LE(preview->width(), 480);
    EXPECT_GE(preview->width(), 240);
    EXPECT_TRUE(preview->view()->toPlainText().contains(QStringLiteral("表示できるページがありません")));

    s.read(s.file("apple.csv", kAppleAndPear));
    preview->refresh();
    QString text = preview->view()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Apple"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("A red／fruit")));
    EXPECT_TRUE(text.contains(QStringLiteral("Price")));

    // The typed break text splits the explanation at once.
    s.ui.CharForceCRLF->setText(QStringLiteral("／"));
    text = preview->view()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("A red\nfruit"))) << text.toStdString();

    // Another row, another column choice.
    s.ui.StringGrid1->setCurrentCell(2, 2);
    s.ui.TitleGroup->setItemIndex(3);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return preview->view()->toPlainText().startsWith(QStringLiteral("90"));
    })) << preview->view()->toPlainText().toStdString();
    // A header-only file is refused: the page stays.
    s.read(s.file("header.csv", "Name,Text\r\n"));
    EXPECT_EQ(s.boxes.size(), 1u);
    EXPECT_FALSE(preview->refresh());
    EXPECT_TRUE(preview->view()->toPlainText().startsWith(QStringLiteral("90")));

    // It goes with the main window.
    QPointer<QWidget> guard(preview);
    s.w.reset();
    EXPECT_TRUE(guard.isNull());
}

// Esc and Ctrl+W close the preview as they close the help viewer, from the
// page where the reader's focus is; the menu command opens it again.
TEST(PagePreviewTest, EscAndCtrlWCloseIt) {
    Session s;
    s.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.w.get()));
    s.read(s.file("a.csv", kAppleAndPear));
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"Esc", Qt::Key_Escape, Qt::NoModifier}, {"Ctrl+W", Qt::Key_W, Qt::ControlModifier}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rq::PagePreview* preview = openPreview(s);
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
        preview->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
        preview->view()->setFocus();
        QTest::keyClick(preview->view(), c.key, c.modifiers);
        EXPECT_FALSE(preview->isVisible());
        EXPECT_TRUE(s.w->isVisible()) << "the main window stays";
    }
}

// The page follows each change as it is made: no refresh is called and no
// event is processed between a change and the check, and no timer runs in
// the preview at any point (an idle window does no work).
TEST(PagePreviewTest, FollowsEachChangeAtOnceWithNoTimerRunning) {
    Session s;
    s.read(s.file("apple.csv", kAppleAndPear));
    s.ui.PagePreview1->trigger();
    auto* preview = qobject_cast<rq::PagePreview*>(s.w->pagePreview());
    ASSERT_NE(preview, nullptr);
    const auto text = [&] { return preview->view()->toPlainText(); };
    const auto timerRuns = [&] {
        for (const QTimer* t : preview->findChildren<QTimer*>())
            if (t->isActive()) return true;
        return false;
    };
    EXPECT_TRUE(text().startsWith(QStringLiteral("Apple"))) << text().toStdString();
    EXPECT_FALSE(timerRuns());

    const struct {
        const char* change;
        std::function<void()> make;
        QString shows;
    } changes[] = {
        {"a key moves the grid's row", [&] { QTest::keyClick(s.ui.StringGrid1, Qt::Key_Down); },
         QStringLiteral("Pear")},
        {"another title column", [&] { s.ui.TitleGroup->setItemIndex(3); }, QStringLiteral("90")},
        {"a key moves the title choice",
         [&] { QTest::keyClick(s.ui.TitleGroup->chosenButton(), Qt::Key_Up); }, QStringLiteral("pear")},
        {"the row set directly", [&] { s.ui.StringGrid1->setCurrentCell(1, 1); }, QStringLiteral("fruit")},
        {"another explanation column", [&] { s.ui.ExpGroup->setItemIndex(0); },
         QStringLiteral("fruit\nApple")},
        {"a typed break text", [&] { s.ui.ExpGroup->setItemIndex(1); s.ui.CharForceCRLF->setText(QStringLiteral("／")); },
         QStringLiteral("fruit\nA red\nfruit")},
        {"a new table", [&] { s.read(s.file("plum.csv", "Name,Text\r\nPlum,Purple\r\n")); },
         QStringLiteral("Plum\nPurple")},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.make();
        EXPECT_TRUE(text().startsWith(c.shows)) << text().toStdString();
        EXPECT_FALSE(timerRuns());
    }

    // Hidden, it does no work; shown again, it shows the page of now.
    preview->hide();
    s.read(s.file("fig.csv", "Name,Text\r\nFig,Sweet\r\n"));
    EXPECT_FALSE(preview->refresh());
    s.ui.PagePreview1->trigger();
    EXPECT_TRUE(text().startsWith(QStringLiteral("Fig\nSweet"))) << text().toStdString();
    EXPECT_FALSE(timerRuns());
    EXPECT_TRUE(s.boxes.empty());
}

// A row of huge cells shows each from its first 4 KiB, cut between two
// characters and marked with "…", as the grid draws them; the file still
// gets every byte.
TEST(PagePreviewTest, ShowsHugeCellsCutWithAMark) {
    Session s;
    const std::string big(std::size_t{4} << 20, 'x');
    std::string kana;  // あ (82 A0) 3,000 times
    for (int i = 0; i < 3000; ++i) kana += "\x82\xA0";
    s.read(s.file("huge.csv", "Name,Text,Keys," + big + "\r\n" + kana + "," + big + ",k,v\r\n"));
    ASSERT_TRUE(s.boxes.empty());
    s.setTexts("T", "C", "");
    s.ui.PagePreview1->trigger();
    auto* preview = qobject_cast<rq::PagePreview*>(s.w->pagePreview());
    ASSERT_NE(preview, nullptr);
    EXPECT_LT(preview->pageBytes().size(), std::size_t{5} * rq::PagePreview::kCellBytes);
    const QStringList lines = preview->view()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    const QString mark(QChar(0x2026));
    EXPECT_EQ(lines[0], QString(2048, QChar(0x3042)) + mark);  // the title
    EXPECT_EQ(lines[1], QString(4096, QLatin1Char('x')) + mark);  // the explanation
    // The fourth header field labels the other column, cut the same way.
    EXPECT_EQ(lines.count(lines[1]), 2) << lines.join(QLatin1Char('|')).left(200).toStdString();

    s.saveAnswers.push_back(s.path("huge.twp"));
    s.generate();
    const std::string project = readBytes(s.path("huge.twp"));
    EXPECT_NE(project.find("\r\n" + big + "\r\n"), std::string::npos);
    EXPECT_NE(project.find("\\cf5" + big + "}"), std::string::npos);
}

// Where the preview opens: beside the main window and clear of it where
// the screen has room, else over it but clear of its buttons; always whole
// on the screen.
TEST(PagePreviewTest, OpensBesideTheWindowWholeOnTheScreen) {
    const QRect area(0, 0, 1000, 700);
    const QSize size(480, 360), least(240, 180);
    // The buttons' row of a window at `owner`: below a 25-pixel title and
    // menu, 8 pixels in from either side.
    const auto buttons = [](const QRect& owner) {
        return QRect(owner.left() + 8, owner.top() + 25, owner.width() - 16, 25);
    };
    const struct {
        const char* name;
        QRect owner;
        QRect at;
        bool clearOfWindow;
    } cases[] = {
        {"room on the right", QRect(10, 50, 455, 440), QRect(473, 50, 480, 360), true},
        {"at the right edge: on the left", QRect(540, 50, 455, 440), QRect(52, 50, 480, 360), true},
        {"neither side whole: narrower, on the left with more room", QRect(300, 50, 455, 440),
         QRect(0, 50, 292, 360), true},
        {"neither side whole: narrower, on the right with more room", QRect(250, 50, 455, 440),
         QRect(713, 50, 287, 360), true},
        {"sides too narrow: below", QRect(200, 20, 600, 200), QRect(200, 228, 480, 360), true},
        {"sides too narrow, no room below: above", QRect(200, 400, 600, 300), QRect(200, 32, 480, 360), true},
        {"sides too narrow: lower, below with more room", QRect(200, 50, 600, 300), QRect(200, 358, 480, 342),
         true},
        {"near the bottom: moved up", QRect(10, 600, 455, 440), QRect(473, 340, 480, 360), true},
        {"above the top: moved down", QRect(10, -30, 455, 440), QRect(473, 0, 480, 360), true},
        {"off the screen to the left", QRect(-600, 100, 455, 440), QRect(0, 100, 480, 360), true},
        {"off the screen to the right", QRect(1200, 100, 455, 440), QRect(520, 100, 480, 360), true},
        {"filling the screen: over it, below the buttons", QRect(0, 0, 1000, 700), QRect(8, 58, 480, 360),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect at = rq::PagePreview::placement(c.owner, buttons(c.owner), size, least, area);
        EXPECT_EQ(at, c.at);
        EXPECT_TRUE(area.contains(at));
        EXPECT_FALSE(at.intersects(buttons(c.owner)));
        if (c.clearOfWindow) {
            EXPECT_FALSE(at.intersects(c.owner));
        }
    }
    // A screen with no room clear of even the buttons: as large as the
    // screen and whole on it.
    const QRect tiny(0, 0, 300, 200);
    EXPECT_EQ(rq::PagePreview::placement(tiny, buttons(tiny), size, least, tiny), tiny);

    // The real window on the test screen: a tool window of the main
    // window's (kept above it by the system), opened beside it, at the
    // screen's right edge, in the middle of the screen, where neither side
    // has the room the preview would like, and over a window as large as
    // the screen, clear of its buttons and the file name.
    Session s;
    s.read(s.file("apple.csv", kAppleAndPear));
    const QRect screen = s.w->screen()->availableGeometry();
    s.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.w.get()));
    std::vector<const QWidget*> shownButtons;
    for (const char* name : {"OriginalCSVReadBtn", "twpGenerateBtn", "BitBtn1", "LabelBtn"}) {
        shownButtons.push_back(s.w->findChild<QWidget*>(QLatin1String(name)));
        ASSERT_NE(shownButtons.back(), nullptr) << name;
        ASSERT_TRUE(shownButtons.back()->isVisible()) << name;
    }
    enum class Where { RightEdge, Middle, FillingTheScreen };
    for (const Where where : {Where::RightEdge, Where::Middle, Where::FillingTheScreen}) {
        SCOPED_TRACE(where == Where::RightEdge ? "at the right edge"
                     : where == Where::Middle  ? "in the middle"
                                               : "filling the screen");
        const QSize frameMargins = s.w->frameGeometry().size() - s.w->size();
        if (where == Where::FillingTheScreen) s.w->resize(screen.size() - frameMargins);
        const QRect frame = s.w->frameGeometry();
        const QPoint to = where == Where::RightEdge ? QPoint(screen.right() + 1 - frame.width() - 4, screen.top() + 20)
                          : where == Where::Middle  ? screen.center() - QPoint(frame.width() / 2, frame.height() / 2)
                                                    : screen.topLeft();
        s.w->move(to);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.w->frameGeometry().topLeft() == to; }));
        s.ui.PagePreview1->trigger();
        QWidget* preview = s.w->pagePreview();
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
        EXPECT_TRUE(preview->windowFlags().testFlag(Qt::Tool));
        ASSERT_NE(preview->windowHandle(), nullptr);
        EXPECT_EQ(preview->windowHandle()->transientParent(), s.w->windowHandle());
        const QRect shown = preview->frameGeometry();
        const QRect window = s.w->frameGeometry();
        EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                            << shown.height();
        for (const QWidget* b : shownButtons)
            EXPECT_FALSE(shown.intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
                << b->objectName().toStdString();
        // Clear of the whole window wherever a side, the space below or the
        // space above holds the least preview.
        const bool room = std::max(screen.right() - window.right(), window.left() - screen.left()) - 8 >= 240 ||
                          std::max(screen.bottom() - window.bottom(), window.top() - screen.top()) - 8 >= 180;
        // (A small screen has no such room even for a window in its
        // middle: the preview then goes over it, below its buttons.)
        if (where == Where::FillingTheScreen) {
            EXPECT_FALSE(room);
        }
        if (room) {
            EXPECT_FALSE(shown.intersects(window));
        }
        if (where == Where::RightEdge) {
            // Moved by the user, it stays where it is when opened again.
            preview->move(screen.topLeft() + QPoint(5, 5));
            const QPoint moved = preview->pos();
            s.ui.PagePreview1->trigger();
            EXPECT_EQ(preview->pos(), moved);
        }
        preview->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->isVisible(); }));
    }
}

}  // namespace
