// The About box: its layout and colours, which clicks and keys close it,
// and how the main window's About command shows it.
#include <gtest/gtest.h>

#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "aboutbox/TAboutBox.h"
#include "mainwindow/TRowquill.h"
#include "ui/Application.h"
#include "ui/ProgramIcon.h"
#include "WindowKit.h"

namespace {

// Shows the box modally, runs `act` once the modal loop runs, and reports
// whether the box was still open a moment later (then closes it).
struct ModalRun {
    // Read 20 ms after `act` has run. It keeps this false when the box closes and the modal loop
    // ends before that second look.
    bool stillOpen = false;
    // Neither QDialog::Rejected (0) nor QDialog::Accepted (1), so a value that was never set can't
    // pass for a real result.
    int result = -1;
};

// showModalBox blocks, so the work has to be queued before the call: the zero timer can fire only
// once the modal loop turns, and by then the box is up. The lambdas hold `run` and `act` by
// reference. Both timers use the box as their context, so destroying the box drops a callback that
// is still pending.
ModalRun runModal(rq::TAboutBox& box, const std::function<void()>& act) {
    ModalRun run;
    QTimer::singleShot(0, &box, [&] {
        act();
        QTimer::singleShot(20, &box, [&] {
            run.stillOpen = box.isVisible();
            // Without this a box that ignored the input would keep the modal loop, and the test,
            // running for good. Accepted also keeps this forced close apart from the box's own,
            // which the click test expects to give Rejected.
            if (box.isVisible()) box.done(QDialog::Accepted);
        });
    });
    run.result = box.showModalBox();
    return run;
}

// Where a 298 by 178 box belongs on the primary screen, taken over its full geometry. On an 800 by
// 600 screen at the origin that is (251, 211). On a screen 200 wide the offset would be -49, and
// the max turns it into 0, so the box starts at the screen's edge.
QPoint centredOnScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {screen.x() + std::max(0, (screen.width() - 298) / 2),
            screen.y() + std::max(0, (screen.height() - 178) / 2)};
}

// Looks at the box as constructed, before any showing, so these are the values of the layout
// itself.
TEST(AboutBoxTest, LayoutCaptionsAndFonts) {
    rq::TAboutBox box;
    EXPECT_EQ(box.size(), QSize(298, 178));
    EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "fixed size";
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box.windowTitle(), "Ver.1.00");
    EXPECT_FALSE(box.isVisible());

    EXPECT_EQ(box.Panel1->geometry(), QRect(8, 8, 281, 161));
    // A child's geometry counts from the panel's outer corner, while the expected places below
    // count from inside its edge. Adding `client` joins the two: the icon's (8, 8) becomes (10,
    // 10).
    const QPoint client = box.Panel1->contentsRect().topLeft();
    EXPECT_EQ(client, QPoint(2, 2)) << "the sunken edge is 2 px";
    for (QLabel* label : {box.ProgramIcon, box.ProductName, box.Version, box.Copyright, box.Comments})
        EXPECT_EQ(label->parentWidget(), box.Panel1) << label->objectName().toStdString();
    EXPECT_EQ(box.ProgramIcon->geometry(), QRect(client + QPoint(8, 8), QSize(65, 57)));
    EXPECT_EQ(box.ProductName->geometry(), QRect(client + QPoint(88, 16), QSize(150, 25)));
    EXPECT_EQ(box.Version->pos(), client + QPoint(88, 48));
    EXPECT_EQ(box.Copyright->pos(), client + QPoint(112, 80));
    EXPECT_EQ(box.Comments->pos(), client + QPoint(104, 104));

    EXPECT_EQ(box.ProductName->text(), "Rowquill");
    EXPECT_EQ(box.Version->text(), "Version") << "the layout's caption until the first showing";
    EXPECT_EQ(box.Copyright->text(), "Copyright (C) 2026 Rowquill");
    EXPECT_TRUE(box.Comments->text().isEmpty());
    EXPECT_TRUE(box.Comments->wordWrap());

    // Auto-sized labels fit their text, and every label stays inside the
    // panel's bevels.
    for (QLabel* label : {box.Version, box.Copyright}) {
        const int text = label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_GE(label->width(), text) << label->text().toStdString();
        // The upper bound catches a label left at some fixed, wider size; 4 px is the slack
        // allowed around the text.
        EXPECT_LE(label->width(), text + 4) << label->text().toStdString();
    }
    // contentsRect already leaves out the 2 px sunken edge. The further 2 px on each side are the
    // lowered and raised bevels, one pixel each, which a label would otherwise paint over.
    const QRect inside = box.Panel1->contentsRect().adjusted(2, 2, -2, -2);
    for (QLabel* label : {box.ProgramIcon, box.ProductName, box.Version, box.Copyright, box.Comments})
        EXPECT_TRUE(inside.contains(label->geometry())) << label->objectName().toStdString();

    const QFont name = box.ProductName->font();
    // Qt gives -1 here for a font sized in points, so this also checks that the size was set in
    // pixels and doesn't vary with the screen's resolution.
    EXPECT_EQ(name.pixelSize(), 19);
    EXPECT_TRUE(name.bold());
    EXPECT_TRUE(name.italic());
    // Looks at the families asked for, not the font Qt finds for them, so the test passes on a
    // machine without Times New Roman.
    EXPECT_TRUE(name.families().contains("Times New Roman"));
    EXPECT_EQ(box.ProductName->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_TRUE(box.Copyright->font().bold());
    EXPECT_EQ(box.Copyright->font().pixelSize(), 12);
    EXPECT_FALSE(box.Version->font().bold());
    EXPECT_EQ(box.Version->font().pixelSize(), 12);
}

TEST(AboutBoxTest, ColoursEdgeAndIconPixels) {
    rq::TAboutBox box;
    // grab() renders the box and its children into a pixmap without showing it, so no modal loop
    // is needed here.
    const QImage shot = box.grab().toImage();
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(255, 128, 255)) << "box margin";
    // The panel ends at (288, 168) and the box at (297, 177), so this pixel lies in the margin
    // between them.
    EXPECT_EQ(shot.pixelColor(296, 176), QColor(255, 128, 255)) << "box margin, bottom right";
    EXPECT_EQ(shot.pixelColor(150, 150), QColor(128, 255, 128)) << "panel face";

    // From the panel's top-left corner inwards: sunken edge (grey, black),
    // lowered bevel (grey), raised bevel (white); bottom-right the reverse.
    struct Ring {
        // Distance in pixels from the panel's outermost pixel on each side; 0 is the edge itself.
        int inset;
        QColor topLeft, bottomRight;
    };
    const Ring rings[] = {{0, QColor(128, 128, 128), QColor(255, 255, 255)},
                          {1, QColor(0, 0, 0), QColor(192, 192, 192)},
                          {2, QColor(128, 128, 128), QColor(255, 255, 255)},
                          {3, QColor(255, 255, 255), QColor(128, 128, 128)}};
    const QRect panel(8, 8, 281, 161);
    for (const Ring& r : rings) {
        SCOPED_TRACE(r.inset);
        // The samples sit near the middle of each side, away from the corners where the two
        // colours of a ring meet. QRect::right() is the last column inside, 8 + 281 - 1 = 288, so
        // inset 0 needs no further correction on the right or at the bottom.
        EXPECT_EQ(shot.pixelColor(panel.left() + r.inset, 80), r.topLeft) << "left";
        EXPECT_EQ(shot.pixelColor(140, panel.top() + r.inset), r.topLeft) << "top";
        EXPECT_EQ(shot.pixelColor(panel.right() - r.inset, 80), r.bottomRight) << "right";
        EXPECT_EQ(shot.pixelColor(140, panel.bottom() - r.inset), r.bottomRight) << "bottom";
    }
    EXPECT_EQ(shot.pixelColor(panel.left() + 4, 80), QColor(128, 255, 128)) << "face inside the bevels";

    // The icon at its own size at the image's top-left; the rest of the
    // image box shows the panel.
    const QImage icon = rq::ui::programIconPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    // The icon label sits at (10, 10) in the panel and the panel at (8, 8) in the box, so the
    // picture's first pixel is at (18, 18) in the grabbed image.
    const QPoint origin = box.ProgramIcon->mapTo(&box, QPoint(0, 0));
    int compared = 0;
    // Only opaque pixels are compared, since the panel's colour shows through the others.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (icon.pixelColor(x, y).alpha() == 255) {
                ASSERT_EQ(shot.pixelColor(origin + QPoint(x, y)), icon.pixelColor(x, y)) << x << "," << y;
                ++compared;
            }
    // Guards the loop above: an icon with hardly an opaque pixel would pass it with next to
    // nothing compared. The whole picture has 1024 pixels.
    EXPECT_GT(compared, 600);
    // This point and the next are past the 32 by 32 picture but within the 65 by 57 label, where a
    // scaled picture would have painted.
    EXPECT_EQ(shot.pixelColor(origin + QPoint(40, 40)), QColor(128, 255, 128)) << "not stretched";
    EXPECT_EQ(shot.pixelColor(origin + QPoint(60, 50)), QColor(128, 255, 128)) << "not stretched";
}

TEST(AboutBoxTest, IconIsThirtyTwoSquareInTheSixteenColourPalette) {
    const QImage icon = rq::ui::programIconPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    // The entries carry no alpha, so a pixel is masked to its low 24 bits before the lookup:
    // 0xFF800000 is looked up as 0x800000.
    const QSet<QRgb> vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    QSet<QRgb> used;
    int transparent = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb p = icon.pixel(x, y);
            // A pixel is either wholly transparent and skipped, or must be wholly opaque; a
            // half-transparent one fails the alpha check below.
            if (qAlpha(p) == 0) {
                ++transparent;
                continue;
            }
            ASSERT_EQ(qAlpha(p), 255) << x << "," << y;
            ASSERT_TRUE(vga.contains(p & 0xFFFFFF)) << x << "," << y << " " << std::hex << p;
            used.insert(p & 0xFFFFFF);
        }
    EXPECT_LE(used.size(), 16);
    EXPECT_GE(used.size(), 4) << "a picture, not a blank";
    EXPECT_LT(transparent, 32 * 32 / 2);
    EXPECT_FALSE(rq::ui::programIcon().isNull());
}

TEST(AboutBoxTest, NothingTakesTheFocus) {
    rq::TAboutBox box;
    // Checked inside the modal loop because showing a window is what would hand the focus to a
    // child.
    const ModalRun run = runModal(box, [&] {
        EXPECT_EQ(box.focusWidget(), nullptr);
        for (QWidget* w : box.findChildren<QWidget*>()) EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
    });
    // With no input the box stays up, which shows that the closing seen in the other tests comes
    // from their clicks and keys.
    EXPECT_TRUE(run.stillOpen);
}

TEST(AboutBoxTest, WhichClicksCloseTheBox) {
    struct Case {
        const char* name;
        // A function and not a pointer, because each case makes a new box and the widget has to be
        // looked up in that one.
        std::function<QWidget*(rq::TAboutBox&)> target;
        // In the target's own coordinates. QPoint(0, 0) counts as null too, so a case can't ask
        // for the very corner; the panel edge case uses (1, 1).
        QPoint at;  // null: the target's centre
        Qt::MouseButton button;
        bool closes;
    };
    // The margin points are clear of the panel, which covers x 8 to 288 and y 8 to 168. The point
    // (60, 50) is in the icon's label but outside its 32 by 32 picture. Version and Comments are
    // the two labels whose clicks leave the box open.
    const Case cases[] = {
        {"margin around the panel",
         [](rq::TAboutBox& b) { return static_cast<QWidget*>(&b); },
         {3, 90},
         Qt::LeftButton,
         true},
        {"margin below the panel",
         [](rq::TAboutBox& b) { return static_cast<QWidget*>(&b); },
         {150, 173},
         Qt::LeftButton,
         true},
        {"panel face",
         [](rq::TAboutBox& b) { return static_cast<QWidget*>(b.Panel1); },
         {20, 140},
         Qt::LeftButton,
         true},
        {"panel edge",
         [](rq::TAboutBox& b) { return static_cast<QWidget*>(b.Panel1); },
         {1, 1},
         Qt::LeftButton,
         true},
        {"program icon",
         [](rq::TAboutBox& b) { return static_cast<QWidget*>(b.ProgramIcon); },
         {},
         Qt::LeftButton,
         true},
        {"program icon beside the picture",
         [](rq::TAboutBox& b) { return static_cast<QWidget*>(b.ProgramIcon); },
         {60, 50},
         Qt::LeftButton,
         true},
        {"product name",
         [](rq::TAboutBox& b) { return static_cast<QWidget*>(b.ProductName); },
         {},
         Qt::LeftButton,
         true},
        {"copyright",
         [](rq::TAboutBox& b) { return static_cast<QWidget*>(b.Copyright); },
         {},
         Qt::LeftButton,
         true},
        {"version",
         [](rq::TAboutBox& b) { return static_cast<QWidget*>(b.Version); },
         {},
         Qt::LeftButton,
         false},
        {"comments",
         [](rq::TAboutBox& b) { return static_cast<QWidget*>(b.Comments); },
         {},
         Qt::LeftButton,
         false},
        {"right button on the panel",
         [](rq::TAboutBox& b) { return static_cast<QWidget*>(b.Panel1); },
         {20, 140},
         Qt::RightButton,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rq::TAboutBox box;
        const ModalRun run = runModal(box, [&] {
            QWidget* target = c.target(box);
            const QPoint at = c.at.isNull() ? target->rect().center() : c.at;
            QTest::mouseClick(target, c.button, Qt::NoModifier, at);
        });
        EXPECT_EQ(run.stillOpen, !c.closes);
        // A box that stayed open was closed by runModal with Accepted, so its result says nothing
        // about the click.
        if (c.closes) {
            EXPECT_EQ(run.result, QDialog::Rejected) << "closing gives cancel";
        }
    }
}

TEST(AboutBoxTest, PressOnOneControlReleasedOnAnotherIsNoClick) {
    rq::TAboutBox box;
    const ModalRun run = runModal(box, [&] {
        QTest::mousePress(box.Version, Qt::LeftButton);
        QTest::mouseRelease(box.Copyright, Qt::LeftButton);
    });
    EXPECT_TRUE(run.stillOpen);
}

TEST(AboutBoxTest, EveryKeyClosesTheBoxButTabAlone) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };
    // Only Tab with no modifier is exempt. Shift+Tab is listed as Key_Backtab because that is the
    // key Qt reports for it.
    const Case cases[] = {
        {"Tab alone", Qt::Key_Tab, Qt::NoModifier, false},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, true},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, true},
        {"Alt+Tab", Qt::Key_Tab, Qt::AltModifier, true},
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, true},
        {"Ctrl alone", Qt::Key_Control, Qt::ControlModifier, true},
        {"Alt alone", Qt::Key_Alt, Qt::AltModifier, true},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, true},
        {"Enter", Qt::Key_Return, Qt::NoModifier, true},
        {"Space", Qt::Key_Space, Qt::NoModifier, true},
        {"a letter", Qt::Key_A, Qt::NoModifier, true},
        {"F1", Qt::Key_F1, Qt::NoModifier, true},
        {"arrow", Qt::Key_Down, Qt::NoModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rq::TAboutBox box;
        // Sends the press without a release, so the box has to close on the key going down. It
        // goes to the box itself, as no child takes the focus.
        const ModalRun run = runModal(box, [&] { QTest::keyPress(&box, c.key, c.modifiers); });
        EXPECT_EQ(run.stillOpen, !c.closes);
    }
}

// The About command through the main window, with the box the window makes
// for itself.
struct AboutSession : rqtest::HookedDialogs {
    // The base is built before this member and destroyed after it, so the window lives wholly
    // within the lifetime of HookedDialogs. The pointer lets a test destroy the window early.
    std::unique_ptr<rq::TRowquill> w = std::make_unique<rq::TRowquill>();
};

TEST(AboutBoxTest, MainWindowOwnsOneHiddenAboutBox) {
    AboutSession s;
    const QList<rq::TAboutBox*> boxes = s.w->findChildren<rq::TAboutBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_FALSE(boxes[0]->isVisible());
    EXPECT_EQ(boxes[0]->windowTitle(), "Ver.1.00");
    // A QPointer turns null when its object is destroyed, so it can be asked after the window has
    // gone; the plain pointer in `boxes` can't.
    QPointer<rq::TAboutBox> box = boxes[0];
    s.w.reset();
    EXPECT_TRUE(box.isNull()) << "goes with its window";
}

TEST(AboutBoxTest, AboutCommandShowsVersionAtTheSamePlaceEveryTime) {
    AboutSession s;
    rq::TAboutBox& box = *s.w->findChild<rq::TAboutBox*>();
    struct Seen {
        QString version;
        QPoint place;
        bool visible = false;
        bool modal = false;
    };
    // aboutCommand blocks while the box is up, so the timer is queued first and fires inside its
    // modal loop. The state is read before Escape is sent, since that closes the box and lets
    // aboutCommand return. If the timer never ran, `seen` would keep its false flags and the
    // checks on the first showing would fail.
    auto showOnce = [&] {
        Seen seen;
        QTimer::singleShot(0, &box, [&] {
            seen = {box.Version->text(), box.pos(), box.isVisible(), box.isModal()};
            QTest::keyPress(&box, Qt::Key_Escape);
        });
        s.w->aboutCommand();
        return seen;
    };
    const Seen first = showOnce();
    EXPECT_TRUE(first.visible);
    EXPECT_TRUE(first.modal);
    EXPECT_EQ(first.version, "Ver.1.00");
    EXPECT_EQ(first.place, centredOnScreen());
    EXPECT_FALSE(box.isVisible()) << "closed, and kept for the next showing";

    // Spoils the caption so that the second showing passes only if the command sets the version
    // text again, and doesn't just rely on the first time.
    box.Version->setText(QStringLiteral("something else"));
    box.move(0, 0);  // the place the box had is the one used again
    const Seen second = showOnce();
    EXPECT_EQ(second.version, "Ver.1.00");
    EXPECT_EQ(second.place, first.place);
    EXPECT_GE(box.Version->width(), box.Version->fontMetrics().horizontalAdvance("Ver.1.00"))
        << "sized to the new caption";
}

}  // namespace
