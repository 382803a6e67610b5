// The main window as its users meet it: input methods in the boxes, the
// window staying alive during a long read or write, keyboard access to the
// menu, dropped files and the page preview.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "mainwindow/PagePreview.h"
#include "platform/program_dir.h"
#include "ui/ModalWait.h"
#include "GoldenTable.h"
#include "test_read_support.h"

namespace {

using rqtest::readBytes;
using rqtest::ReadState;
using rqtest::Session;

const std::string kApple =
    "Name,Text,Keys,Price\r\nApple,A red\x81\x5e"
    "fruit,fruit,120\r\nPear,Green,pear,90\r\n";

void showActive(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// ---- Input methods -------------------------------------------------------

TEST(InputMethodTest, CommittedTextReachesEveryBoxIncludingTheCopyrightBox) {
    Session s;
    showActive(*s.w);
    const QString typed = QStringLiteral("Copyright (C) 2026 ○○商店");
    for (QLineEdit* box : {s.ui.Titleedit, s.ui.LicenceEdit, s.ui.CharForceCRLF}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QGuiApplication::focusObject(), box);
        // The copyright box starts in direct input: the user's input-method
        // on key gives it to the input method.
        if (box == s.ui.LicenceEdit) {
            QKeyEvent on(QEvent::KeyPress, Qt::Key_Zenkaku_Hankaku, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &on);
        }
        // What a platform input method asks before it sends text.
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QCoreApplication::sendEvent(box, &query);
        EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
        // A composition, then its commit.
        QInputMethodEvent preedit(QStringLiteral("しょうてん"), {});
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &commit);
        EXPECT_EQ(box->text(), typed);
    }
    // The typed copyright notice goes into the project file.
    s.read(s.file("apple.csv", kApple));
    s.saveAnswers.push_back(s.path("out.twp"));
    s.generate();
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_NE(
        readBytes(s.path("out.twp")).find("\r\nCopyright (C) 2026 \x81\x9b\x81\x9b\x8f\xa4\x93\x58\r\n"),
        std::string::npos);
}

// ---- The modal wait --------------------------------------------------------

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    std::atomic<int> paints{0};

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Holds each piece of work until the window has shown, from inside the
// wait, that it still handles timers and paints.
struct HeldWork {
    std::atomic<bool> release{false};
    std::atomic<int> held{0};
    HeldWork() {
        rq::ui::setModalWorkHook([this] {
            ++held;
            // Bounded, so a window that never paints fails instead of hanging.
            for (int i = 0; i < 6000 && !release.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            release = false;
        });
    }
    ~HeldWork() { rq::ui::setModalWorkHook({}); }
};

TEST(ModalWaitTest, TwoMillionRowReadKeepsTheWindowPaintingAndShowsTheLastRow) {
    Session s;
    showActive(*s.w);
    std::string csv = "Title,Text,Keys\r\n";
    csv.reserve(40u << 20);
    for (int i = 1; i <= 2000000; ++i) {
        csv += "row";
        csv += std::to_string(i);
        csv += ",text,key\r\n";
    }
    const QString path = s.file("big.csv", csv);
    csv.clear();
    csv.shrink_to_fit();

    HeldWork hold;
    PaintCounter counter;
    s.ui.ProgressBar1->installEventFilter(&counter);
    int ticks = 0, paintedWhileWaiting = 0, waitsSeen = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!rq::ui::modalWaitActive()) return;
        ++ticks;
        // A repaint requested now is done by the wait's own event loop.
        const int before = counter.paints;
        s.ui.ProgressBar1->repaint();
        if (counter.paints > before) ++paintedWhileWaiting;
        if (hold.held > waitsSeen) {
            waitsSeen = hold.held;
            hold.release = true;
        }
    });
    timer.start();
    s.read(path);
    timer.stop();

    EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join("|").toStdString();
    EXPECT_EQ(waitsSeen, 1);  // one read: the table, its header row included
    EXPECT_GT(ticks, 0);
    EXPECT_GT(paintedWhileWaiting, 0);
    EXPECT_FALSE(rq::ui::modalWaitActive());
    EXPECT_FALSE(QApplication::overrideCursor());
    ASSERT_EQ(s.ui.StringGrid1->RowCount(), 2000001);
    EXPECT_EQ(s.ui.StringGrid1->Cell(0, 2000000), QStringLiteral("2000001"));
    EXPECT_EQ(s.ui.StringGrid1->Cell(1, 2000000), QStringLiteral("row2000000"));
    EXPECT_TRUE(s.w->document().loaded());
}

TEST(ModalWaitTest, WriteKeepsTheWindowPaintingAndEndsWithTheBarFull) {
    Session s;
    showActive(*s.w);
    s.read(s.file("apple.csv", kApple));
    s.setTexts("T", "C", "");
    HeldWork hold;
    PaintCounter counter;
    s.ui.ProgressBar1->installEventFilter(&counter);
    int paintedWhileWaiting = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!rq::ui::modalWaitActive() || hold.held == 0) return;
        const int before = counter.paints;
        s.ui.ProgressBar1->repaint();
        if (counter.paints > before) ++paintedWhileWaiting;
        hold.release = true;
    });
    timer.start();
    s.saveAnswers.push_back(s.path("out.twp"));
    s.generate();
    timer.stop();
    EXPECT_EQ(hold.held, 1);
    EXPECT_GT(paintedWhileWaiting, 0);
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_EQ(s.ui.ProgressBar1->Position(), 2);
    EXPECT_EQ(s.ui.ProgressBar1->value(), s.ui.ProgressBar1->maximum());
    EXPECT_NE(readBytes(s.path("out.twp")).find("//End//"), std::string::npos);
}

TEST(ModalWaitTest, NoInputDuringTheWaitAndACloseWaitsForTheEnd) {
    Session s;
    showActive(*s.w);
    HeldWork hold;
    bool clicked = false, keyed = false, busyCursor = false, stillOpen = false;
    int waitsSeen = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!rq::ui::modalWaitActive() || hold.held == waitsSeen) return;
        waitsSeen = hold.held;
        busyCursor =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        if (waitsSeen == 1) {
            // A click on the generate button and F10 would start a second
            // command; a close must wait for the read.
            QTest::mouseClick(s.ui.twpGenerateBtn, Qt::LeftButton);
            clicked = true;
            QTest::keyClick(s.w.get(), Qt::Key_F10);
            keyed = true;
            s.w->close();
            stillOpen = s.w->isVisible();
        }
        hold.release = true;
    });
    timer.start();
    s.read(s.file("apple.csv", kApple));
    timer.stop();

    ASSERT_TRUE(clicked && keyed);
    EXPECT_TRUE(busyCursor);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join("|").toStdString();  // no generate check ran
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The read finished as usual, then the window closed.
    EXPECT_EQ(s.ui.StringGrid1->RowCount(), 3);
    EXPECT_TRUE(s.w->document().loaded());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.w->isVisible(); }));
}

TEST(ModalWaitTest, AFailureInTheWorkReachesTheErrorBoxAsBefore) {
    Session s;
    // A folder as the source: the read fails in the worker; the box
    // and the state are those of the read on the window's thread.
    QDir(s.dir.qtPath()).mkdir("folder.csv");
    const ReadState before = ReadState::of(*s.w);
    s.read(s.path("folder.csv"));
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0].caption, "Rowquill");
    EXPECT_EQ(ReadState::of(*s.w), before);
    EXPECT_FALSE(QApplication::overrideCursor());
}

// ---- Keyboard access to the menu -------------------------------------------

TEST(MenuKeyboardTest, F10AndALoneAltOpenTheMenuBar) {
    Session s;
    showActive(*s.w);
    QMenuBar* bar = s.w->menuBar();
    struct Case {
        const char* name;
        std::function<void(QWidget*)> keys;
        bool opens;
    };
    const Case cases[] = {
        {"F10", [](QWidget* w) { QTest::keyClick(w, Qt::Key_F10); }, true},
        // A lone Alt highlights the first menu; Down then opens it.
        {"lone Alt then Down",
         [bar](QWidget* w) {
             QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
             QTest::keyRelease(w, Qt::Key_Alt, Qt::NoModifier);
             QTest::keyClick(bar, Qt::Key_Down);
         },
         true},
        {"Alt with a letter",
         [](QWidget* w) {
             QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
             QTest::keyClick(w, Qt::Key_X, Qt::AltModifier);
             QTest::keyRelease(w, Qt::Key_Alt, Qt::NoModifier);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (QWidget* target : std::initializer_list<QWidget*>{s.ui.OriginalCSVReadBtn, s.ui.Titleedit}) {
            SCOPED_TRACE(target->objectName().toStdString());
            target->setFocus();
            c.keys(target);
            if (c.opens) {
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return QApplication::activePopupWidget() == s.ui.OriginalCSV1; }));
                EXPECT_EQ(bar->activeAction(), s.ui.OriginalCSV1->menuAction());
                // Right moves on to the help menu; Esc twice leaves the bar.
                QTest::keyClick(s.ui.OriginalCSV1, Qt::Key_Right);
                EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == s.ui.Help1; }));
                s.ui.Help1->close();
                EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
            } else {
                QTest::qWait(50);
                EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
                EXPECT_NE(QApplication::focusWidget(), bar);
            }
            QTest::keyClick(bar, Qt::Key_Escape);
            showActive(*s.w);
        }
    }
    EXPECT_TRUE(s.boxes.empty());
}

// ---- Dropped files ---------------------------------------------------------

void drop(rq::TRowquill& w, QMimeData* mime) {
    QDragEnterEvent enter(QPoint(200, 100), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(200, 100), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
    EXPECT_TRUE(event.isAccepted());
    QCoreApplication::processEvents();  // the read runs after the drop
}

void dropUrls(rq::TRowquill& w, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    drop(w, &mime);
}

TEST(FileDropTest, OneLocalFileIsReadLikeTheReadCommand) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"good file", kApple},
        {"header only", "Name,Text,Keys\r\n"},
        {"missing file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file through the read command's dialog ...
        Session viaDialog;
        const QString name = QStringLiteral("source.csv");
        const QString dialogPath = c.bytes.empty() ? viaDialog.path(name) : viaDialog.file(name, c.bytes);
        viaDialog.read(dialogPath);
        const ReadState expected = ReadState::of(*viaDialog.w);
        const QStringList expectedBoxes = viaDialog.boxTexts();
        viaDialog.w.reset();

        // ... and dropped.
        Session dropped;
        const QString path = c.bytes.empty() ? dropped.path(name) : dropped.file(name, c.bytes);
        dropUrls(*dropped.w, {QUrl::fromLocalFile(path)});
        EXPECT_EQ(dropped.openCalls, 0);  // no dialog
        EXPECT_EQ(dropped.boxTexts(), expectedBoxes);
        EXPECT_EQ(ReadState::of(*dropped.w), expected);
        EXPECT_EQ(dropped.w->openDialog().FileName, path);
        // The name is what the settings file stores.
        dropped.w.reset();
        EXPECT_NE(readBytes(QString::fromStdString(rq::settingsFilePath()))
                      .find("CurFile=" + path.toStdString() + "\r\n"),
                  std::string::npos);
    }
}

// "file://localhost/..." names this computer's file, as "file:///..." does.
TEST(FileDropTest, ALocalhostUrlIsThisComputersFile) {
    Session viaDialog;
    viaDialog.read(viaDialog.file(QStringLiteral("source.csv"), kApple));
    const ReadState expected = ReadState::of(*viaDialog.w);
    viaDialog.w.reset();

    Session dropped;
    const QString path = dropped.file(QStringLiteral("source.csv"), kApple);
    QUrl url = QUrl::fromLocalFile(path);
    url.setHost(QStringLiteral("localhost"));
    dropUrls(*dropped.w, {url});
    EXPECT_TRUE(dropped.boxes.empty()) << dropped.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(ReadState::of(*dropped.w), expected);
    EXPECT_EQ(dropped.w->openDialog().FileName, path);
}

const std::string kOther = "Name,Text,Keys\r\nPlum,Dark,plum\r\n";

TEST(FileDropTest, SeveralFilesOrNoLocalFileAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<QMimeData*(Session&)> mime;
        const char* mentions;
    };
    const Case cases[] = {
        {"two files",
         [](Session& s) {
             auto* m = new QMimeData;
             m->setUrls({QUrl::fromLocalFile(s.file("a.csv", kApple)),
                         QUrl::fromLocalFile(s.file("b.csv", kApple))});
             return m;
         },
         "2 個"},
        {"web address",
         [](Session&) {
             auto* m = new QMimeData;
             m->setUrls({QUrl(QStringLiteral("https://example.com/a.csv"))});
             return m;
         },
         "https://example.com/a.csv"},
        {"plain text",
         [](Session&) {
             auto* m = new QMimeData;
             m->setText(QStringLiteral("a,b,c"));
             return m;
         },
         "ファイルではない"},
        // "s%00.csv" with a file "s" beside it: cut at the NUL, the name
        // would read "s".
        {"name holding NUL",
         [](Session& s) {
             s.file("s", kOther);
             auto* m = new QMimeData;
             m->setUrls({QUrl(QUrl::fromLocalFile(s.path("s")).toString() + QStringLiteral("%00.csv"))});
             return m;
         },
         "s%00.csv"},
        // Another computer's file, whose host is also the first folder of
        // this computer's file: taken for a local name ("//tmp/...") it
        // would be read.
        {"another computer's file",
         [](Session& s) {
             const QString path = s.file("remote.csv", kOther);
             auto* m = new QMimeData;
             m->setUrls({QUrl(QStringLiteral("file:/") + path)});
             return m;
         },
         "remote.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.read(s.file("first.csv", kApple));
        const ReadState before = ReadState::of(*s.w);
        const QString fileName = s.w->openDialog().FileName;
        std::unique_ptr<QMimeData> mime(c.mime(s));
        drop(*s.w, mime.get());
        EXPECT_EQ(ReadState::of(*s.w), before);
        EXPECT_EQ(s.w->openDialog().FileName, fileName);
        EXPECT_EQ(s.boxes.size(), 1u);
        if (s.boxes.size() != 1u) continue;
        EXPECT_EQ(s.boxes[0].caption, QStringLiteral("ドロップできません"));
        EXPECT_TRUE(s.boxes[0].text.contains(QString::fromUtf8(c.mentions))) << s.boxes[0].text.toStdString();
    }
}

// ---- Page preview ----------------------------------------------------------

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
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(s.ui.StringGrid1->RowCount() - 1));
        for (std::size_t r = 1; r <= pages.size(); ++r) {
            s.ui.StringGrid1->setCurrentCell(1, static_cast<int>(r));
            preview->refresh();
            EXPECT_EQ(preview->pageBytes(), pages[r - 1]) << "row " << r;
            // The title as the page shows it.
            const QString title = s.ui.StringGrid1->Cell(c.titleColumn, static_cast<int>(r));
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

    s.read(s.file("apple.csv", kApple));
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

// The page follows each change as it is made: no refresh is called and no
// event is processed between a change and the check, and no timer runs in
// the preview at any point (an idle window does no work).
TEST(PagePreviewTest, FollowsEachChangeAtOnceWithNoTimerRunning) {
    Session s;
    s.read(s.file("apple.csv", kApple));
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
    s.read(s.file("apple.csv", kApple));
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
