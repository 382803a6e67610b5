// The copyright box, a DirectInputEdit, and the other boxes with an input
// method: committed text reaches every box.
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QTest>
#include <string>

#include "test_read_support.h"

namespace {

using rqtest::kAppleAndPear;
using rqtest::showActive;
using rqtest::readBytes;
using rqtest::Session;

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
    s.read(s.file("apple.csv", kAppleAndPear));
    s.saveAnswers.push_back(s.path("out.twp"));
    s.generate();
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_NE(
        readBytes(s.path("out.twp")).find("\r\nCopyright (C) 2026 \x81\x9b\x81\x9b\x8f\xa4\x93\x58\r\n"),
        std::string::npos);
}

}  // namespace
