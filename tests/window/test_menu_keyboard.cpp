// Keyboard access to the main window's menu: F10 and a lone Alt.
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <functional>

#include "test_read_support.h"

namespace {

using rqtest::showActive;
using rqtest::Session;

// Every key sequence runs from two focus widgets within one Session, so each pass has to leave the
// bar inactive and the window active for the next.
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
             // Goes to the bar rather than w, because QTest delivers a key straight to the widget
             // it is given.
             QTest::keyClick(bar, Qt::Key_Down);
         },
         true},
        {"Alt with a letter",
         [](QWidget* w) {
             QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
             // A key between the press and release of Alt makes it a plain modifier, so the
             // release must not activate the bar.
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
                // Fatal on failure, since the Right key below is sent to this popup.
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return QApplication::activePopupWidget() == s.ui.OriginalCSV1; }));
                EXPECT_EQ(bar->activeAction(), s.ui.OriginalCSV1->menuAction());
                // Right moves on to the help menu; Esc twice leaves the bar.
                QTest::keyClick(s.ui.OriginalCSV1, Qt::Key_Right);
                EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == s.ui.Help1; }));
                s.ui.Help1->close();
                EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
            } else {
                // An absence can't be polled for, so a late popup gets a fixed 50 ms to appear.
                QTest::qWait(50);
                EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
                // A highlighted bar can hold the focus with no popup open, which the check above
                // would miss.
                EXPECT_NE(QApplication::focusWidget(), bar);
            }
            QTest::keyClick(bar, Qt::Key_Escape);
            // setFocus in the next pass gives real keyboard focus only in an active window.
            showActive(*s.w);
        }
    }
    EXPECT_TRUE(s.boxes.empty());
}

}  // namespace
