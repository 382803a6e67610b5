// The window during a long read or write (ModalWait): it keeps painting,
// takes no input, and a failure reaches the error box.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>
#include <string>

#include "ui/ModalWait.h"
#include "test_read_support.h"

namespace {

using rqtest::kAppleAndPear;
using rqtest::showActive;
using rqtest::readBytes;
using rqtest::ReadState;
using rqtest::Session;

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
    ASSERT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).rowCount(), 2000001);
    EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).cell(0, 2000000), QStringLiteral("2000001"));
    EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).cell(1, 2000000), QStringLiteral("row2000000"));
    EXPECT_TRUE(s.w->document().loaded());
}

TEST(ModalWaitTest, WriteKeepsTheWindowPaintingAndEndsWithTheBarFull) {
    Session s;
    showActive(*s.w);
    s.read(s.file("apple.csv", kAppleAndPear));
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
    EXPECT_EQ(s.ui.ProgressBar1->value(), 2);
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
    s.read(s.file("apple.csv", kAppleAndPear));
    timer.stop();

    ASSERT_TRUE(clicked && keyed);
    EXPECT_TRUE(busyCursor);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join("|").toStdString();  // no generate check ran
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The read finished as usual, then the window closed.
    EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).rowCount(), 3);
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

}  // namespace
