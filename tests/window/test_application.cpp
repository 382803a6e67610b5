// The application services: message boxes, the default exception handler
// with its "." rule, the handler guard, and the open/save dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/io_error.h"
#include "ui/Application.h"
#include "ui/FileDialog.h"
#include "WindowKit.h"

namespace {

using rq::ui::MessageBoxCall;

// Runs `inspect` on the next modal window as soon as it is up.
void whenModalShows(std::function<void(QWidget*)> inspect) {
    // The box under test blocks its caller in an event loop of its own, so the wait has to be set
    // up before the call that opens the window. The timer then fires inside that loop. It belongs
    // to no parent and deletes itself once it has found a window.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // Both are captured by value, since this function has returned by the time the timer fires.
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before `inspect` runs: `inspect` may open a second modal window with its own
            // event loop, and a timer still running would call it again there. The deferred delete
            // waits until control is back in the loop that called the slot, so the running lambda
            // outlives the call.
            timer->stop();
            timer->deleteLater();
            inspect(modal);
        }
    });
    timer->start();
}

// The last UTF-16 unit decides, compared with "." (0x2E). "-" (0x2D) and a blank (0x20) are below
// and add nothing, "." itself is not above, and "/" (0x2F) is the first to get a full stop. An
// emoji ends in a low surrogate, which is far above. An empty message stays empty.
TEST(ExceptionBoxText, FullStopOnlyAfterACharacterAboveIt) {
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"", ""},
        {"ファイルが見つかりません", "ファイルが見つかりません."},
        {"/opt/x/Inkmere に書き込めません", "/opt/x/Inkmere に書き込めません."},
        {"I/O エラー (1236)", "I/O エラー (1236)"},  // ")" sorts below "."
        {"already ends.", "already ends."},
        {"question?", "question?."},  // "?" sorts above "."
        {"bang!", "bang!"},
        {"dash-", "dash-"},
        {"slash/", "slash/."},
        {"digit 7", "digit 7."},
        {"trailing blank ", "trailing blank "},
        {"full stop。", "full stop。."},
        {"emoji 😀", "emoji 😀."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rq::ui::exceptionBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown))
            << c.message;
}

// These tests set up no answer to a window; they read each message box call from `boxes`, in the
// order the calls were made.
class HookedBoxes : public ::testing::Test, public rqtest::HookedDialogs {
protected:
    // The captions expected below contain this title, so it is set before each test.
    void SetUp() override { rq::ui::setApplicationTitle(QStringLiteral("Rowquill")); }
};

TEST_F(HookedBoxes, GuardShowsAnEscapingExceptionOnceAndGoesOn) {
    bool after = false;
    rq::ui::guarded([] {
        throw std::runtime_error("\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf");
    });  // UTF-8 "ディスク"
    // An int carries no message, so the test asks only for some text in the second box, not for
    // its wording.
    rq::ui::guarded([] { throw 42; });
    // A function that throws nothing adds no box, which is why the count below is two for three
    // calls.
    rq::ui::guarded([&] { after = true; });
    EXPECT_TRUE(after);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("ディスク."));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Rowquill"));
    EXPECT_EQ(boxes[0].flags, rq::ui::MessageBoxFlags::Ok | rq::ui::MessageBoxFlags::IconError);
    EXPECT_EQ(boxes[1].caption, QStringLiteral("Rowquill"));
    EXPECT_FALSE(boxes[1].text.isEmpty());
}

// A failed file operation keeps its box text byte for byte; the lines below
// it name the file by its full name and give the platform layer's cause.
TEST_F(HookedBoxes, AFileFailureAddsTheFullNameAndTheCauseBelowTheText) {
    // The five failures differ in what can be told: name and cause, a relative name, no name, a
    // code without a known cause, and an exception that is no file failure. The box texts follow
    // the full stop rule too: "I/O エラー (32)" ends in ")" and stays as it is, while "ファイルが見つかりません"
    // gains a ".".
    rq::ui::guarded([] { throw rq::EInOutError(rq::kIoSharingViolation, "/work/items.csv"); });
    rq::ui::guarded([] { throw rq::EInOutError(rq::kIoFileNotFound, "relative/items.csv"); });
    rq::ui::guarded([] { throw rq::EInOutError(rq::kIoPathNotFound, ""); });
    rq::ui::guarded([] { throw rq::EInOutError(1236, "/work/items.csv"); });
    rq::ui::guarded([] { throw std::runtime_error("ディスク"); });
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("I/O エラー (32)"));
    EXPECT_EQ(boxes[0].informative,
              QString::fromUtf8("ファイル: /work/items.csv\n" + rq::ioErrorCause(32, "/work/items.csv")));
    // The line above takes its expected cause from ioErrorCause itself; this one pins the end of
    // the wording independently.
    EXPECT_TRUE(boxes[0].informative.endsWith(QString::fromUtf8("もう一度試してください。")));
    EXPECT_EQ(boxes[1].text, QString::fromUtf8("ファイルが見つかりません."));
    // A relative name is completed from the process's current folder, so the expected text is
    // built from it at run time.
    EXPECT_EQ(boxes[1].informative, QString::fromUtf8("ファイル: ") +
                                        QDir::current().absoluteFilePath(QStringLiteral("relative/items.csv")) +
                                        QString::fromUtf8("\nこのファイルはありません。名前と場所を確かめてください。"));
    // No name to give: the cause alone.
    EXPECT_EQ(boxes[2].text, QString::fromUtf8("不正なファイル名です."));
    EXPECT_EQ(boxes[2].informative, QString::fromUtf8(rq::ioErrorCause(3, "")));
    // A code whose cause the program cannot name: the file alone.
    EXPECT_EQ(boxes[3].text, QString::fromUtf8("I/O エラー (1236)"));
    // Without a cause there is no line break after the name either.
    EXPECT_EQ(boxes[3].informative, QString::fromUtf8("ファイル: /work/items.csv"));
    EXPECT_EQ(boxes[4].informative, QString());
    for (const MessageBoxCall& b : boxes) EXPECT_EQ(b.caption, QStringLiteral("Rowquill"));
}

TEST_F(HookedBoxes, SecondStartIsRefusedWithTheFixedBox) {
    rq::ui::refuseSecondStart();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("すでに起動を受けています"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Rowquill二重起動"));
    EXPECT_EQ(boxes[0].flags, rq::ui::MessageBoxFlags::Ok);  // one OK button, no icon
}

TEST(MessageBoxShown, IconButtonsAndAnswers) {
    using rq::ui::MessageBoxFlags;
    using rq::ui::MessageBoxResult;
    // `key` is pressed in the shown box, and `answer` is what MessageBox must then return. Escape
    // in a box with OK alone still answers Ok, as there is no Cancel to choose.
    struct Case {
        const char* what;
        MessageBoxFlags flags;
        Qt::Key key;
        QMessageBox::Icon icon;
        int buttons;
        MessageBoxResult answer;
    };
    const Case cases[] = {
        {"OK, Return", MessageBoxFlags::Ok, Qt::Key_Return, QMessageBox::NoIcon, 1, MessageBoxResult::Ok},
        {"OK, Escape", MessageBoxFlags::Ok, Qt::Key_Escape, QMessageBox::NoIcon, 1, MessageBoxResult::Ok},
        {"OK/Cancel, Return takes the first", MessageBoxFlags::OkCancel, Qt::Key_Return, QMessageBox::NoIcon,
         2, MessageBoxResult::Ok},
        {"OK/Cancel, Escape cancels", MessageBoxFlags::OkCancel, Qt::Key_Escape, QMessageBox::NoIcon, 2,
         MessageBoxResult::Cancel},
        {"error", MessageBoxFlags::Ok | MessageBoxFlags::IconError, Qt::Key_Return, QMessageBox::Critical, 1,
         MessageBoxResult::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString text, caption;
        // The starting values match no case: none expects the Information icon, zero buttons or a
        // box that is not modal. If the inspection never fills them in, the checks fail.
        QMessageBox::Icon icon = QMessageBox::Information;
        qsizetype buttons = 0;
        bool modal = false;
        whenModalShows([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // The comma expression closes the unexpected window and leaves the lambda in one
            // statement. Closing it lets the blocked call return, so the test fails instead of
            // hanging.
            if (box == nullptr) return w->close(), void();
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            buttons = box->buttons().size();
            modal = box->windowModality() == Qt::ApplicationModal;
            // The key goes where a user's key press would go, to the focused widget, or to the box
            // when nothing has focus. It answers the box, so everything is read from the box
            // before it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, c.key);
        });
        const MessageBoxResult answer =
            rq::ui::MessageBox(QStringLiteral("タイトル入力ください"), QStringLiteral("注意"), c.flags);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(text, QStringLiteral("タイトル入力ください"));
        EXPECT_EQ(caption, QStringLiteral("注意"));
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_TRUE(modal);
    }
}

// The informative text of a shown box: below the text, as plain text (a
// file name may hold "<b>" or "&"), its lines as given.
TEST(MessageBoxShown, InformativeTextIsPlainTextBelowTheText) {
    const QString informative = QString::fromUtf8("ファイル: /tmp/<b>a&b</b>.csv\nフォルダ /tmp/x がありません。");
    QString text, shown;
    // Starts as the wrong format, and the rows below start at -1, so an informative label that is
    // not found fails the checks.
    Qt::TextFormat format = Qt::RichText;
    int textRow = -1, informativeRow = -1;
    whenModalShows([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr) return w->close(), void();
        text = box->text();
        shown = box->informativeText();
        // Qt gives the labels inside a QMessageBox these object names; QMessageBox has no public
        // call that returns the labels.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            format = label->textFormat();
            informativeRow = label->geometry().top();
        }
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            textRow = label->geometry().top();
        QTest::keyClick(box, Qt::Key_Return);
    });
    rq::ui::MessageBox(QString::fromUtf8("I/O エラー (32)"), QStringLiteral("Rowquill"),
                       rq::ui::MessageBoxFlags::IconError, informative);
    EXPECT_EQ(text, QString::fromUtf8("I/O エラー (32)"));
    EXPECT_EQ(shown, informative);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_GT(informativeRow, textRow);
}

// A box is wide enough for a title bar to show its caption whole (the
// second start's box has a short text under a long caption); a caption
// shorter than the text changes nothing.
TEST(MessageBoxShown, WideEnoughForItsCaption) {
    const struct {
        QString text, caption;
    } cases[] = {
        {QStringLiteral("すでに起動を受けています"), QStringLiteral("Rowquill二重起動")},
        {QStringLiteral("OK"), QStringLiteral("とても長いキャプションのボックス、題名が途中で切れてはならない")},
        {QStringLiteral("タイトル入力ください、本文のほうがずっと長いボックスの場合でもかまいません"), QStringLiteral("注意")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        int width = 0, natural = 0, needed = 0;
        whenModalShows([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr) return w->close(), void();
            width = box->width();
            // A caption is measured in bold, which is normally wider than the box's own face, with
            // 3 * 24 = 72 pixels added.
            QFont bold = box->font();
            bold.setBold(true);
            needed = QFontMetrics(bold).horizontalAdvance(c.caption) + 3 * 24;
            // An ordinary QMessageBox with the same text gives the width without regard to the
            // caption. It has to be shown, because it settles its size only then; show() does not
            // block, and it is hidden again before the real box is answered.
            QMessageBox plain(QMessageBox::NoIcon, c.caption, c.text, QMessageBox::Ok);
            plain.setTextFormat(Qt::PlainText);
            plain.show();
            natural = plain.width();
            plain.hide();
            QTest::keyClick(box, Qt::Key_Return);
        });
        rq::ui::MessageBox(c.text, c.caption, rq::ui::MessageBoxFlags::Ok);
        EXPECT_GE(width, needed);
        EXPECT_GE(width, natural);
    }
}

// ---- file dialogs ----

TEST(FileDialogFilters, ClassicPairsBecomeQtEntries) {
    // The classic form is description|patterns, repeated. Each full pair becomes "description
    // (patterns)", with ";" between patterns turned into a blank. A last part without a partner is
    // dropped: "a|*.a|dangling" has three parts and gives the single entry "a (*.a)".
    struct Case {
        const char* classic;
        QStringList qt;
    };
    const Case cases[] = {
        {"テキスト|*.txt|CSVファイル|*.csv|R7ファイル|*.r7|すべてのファイル|*.*",
         {"テキスト (*.txt)", "CSVファイル (*.csv)", "R7ファイル (*.r7)", "すべてのファイル (*.*)"}},
        {"tomewright|*.twp", {"tomewright (*.twp)"}},
        {"Text and CSV|*.txt;*.csv", {"Text and CSV (*.txt *.csv)"}},
        {"", {}},
        {"lonely description", {}},
        {"a|*.a|dangling", {"a (*.a)"}},
    };
    for (const Case& c : cases) {
        rq::ui::FileDialog d(rq::ui::FileDialog::Kind::Open);
        d.Filter = QString::fromUtf8(c.classic);
        EXPECT_EQ(d.qtFilters(), c.qt) << c.classic;
    }
}

TEST(FileDialogHook, ConfirmReplacesTheNameCancelKeepsEverything) {
    rq::ui::FileDialog d(rq::ui::FileDialog::Kind::Save);
    d.setFileName(QStringLiteral("/before.twp"));
    d.FilterIndex = 1;
    QString answer;
    // The hook answers in place of the window, and a null string means cancel. It reads `answer`
    // by reference, so the test changes the reply between calls without setting a new hook. Both
    // calls see "/before.twp", since the cancelled one left the name alone.
    rq::ui::FileDialog::setHook([&](const rq::ui::FileDialog& seen) {
        EXPECT_EQ(seen.fileName(), QStringLiteral("/before.twp"));
        return answer;
    });
    answer = QString();  // cancel
    EXPECT_TRUE(d.choose(nullptr).isNull());
    EXPECT_EQ(d.fileName(), QStringLiteral("/before.twp"));

    answer = QStringLiteral("/x/../chosen.twp");
    EXPECT_FALSE(d.choose(nullptr).isNull());
    EXPECT_EQ(d.fileName(), QStringLiteral("/chosen.twp"));  // absolute and clean
    // The hook is static, shared by all dialogs, and refers to this test's locals. Left in place,
    // it would be called after they are gone, and the tests with a real dialog would get no
    // window.
    rq::ui::FileDialog::setHook({});
}

class RealFileDialog : public ::testing::Test {
protected:
    void SetUp() override {
        folder = dir.qtPath();
        // Only this file exists in the folder; the save test needs it for the question about
        // replacing. The other names used below are never created.
        QFile f(folder + QStringLiteral("/exists.twp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    rqtest::ScratchFolder dir;
    QString folder;
};

TEST_F(RealFileDialog, OpenStartsFromItsStateAndAcceptsANameThatDoesNotExist) {
    rq::ui::FileDialog d(rq::ui::FileDialog::Kind::Open);
    d.Title = QStringLiteral("ヘルプ原料ファイル");
    d.Filter = QStringLiteral("テキスト|*.txt|CSVファイル|*.csv|R7ファイル|*.r7|すべてのファイル|*.*");
    // FilterIndex counts from 1: 2 is the CSV entry, and choosing the R7 entry in the dialog
    // brings back 3.
    d.FilterIndex = 2;
    d.setFileName(folder + QStringLiteral("/old.csv"));

    QString title, filter, suffix, directory;
    bool nonNative = false, opens = false, anyFile = false;
    whenModalShows([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        title = dlg->windowTitle();
        filter = dlg->selectedNameFilter();
        suffix = dlg->defaultSuffix();
        directory = dlg->directory().absolutePath();
        // Qt's own dialog is required here, because a native one could not be driven through its
        // widgets.
        nonNative = dlg->testOption(QFileDialog::DontUseNativeDialog);
        opens = dlg->acceptMode() == QFileDialog::AcceptOpen;
        // AnyFile lets the dialog accept a name with no file behind it; with ExistingFile,
        // "missing.r7" would be refused.
        anyFile = dlg->fileMode() == QFileDialog::AnyFile;
        dlg->selectNameFilter(QStringLiteral("R7ファイル (*.r7)"));
        dlg->selectFile(QStringLiteral("missing.r7"));
        // QFileDialog declares accept() protected while QDialog has it public. The cast makes the
        // call compile, and virtual dispatch still runs QFileDialog's version.
        static_cast<QDialog*>(dlg)->accept();
    });
    ASSERT_FALSE(d.choose(nullptr).isNull());
    EXPECT_EQ(title, QStringLiteral("ヘルプ原料ファイル"));
    EXPECT_EQ(filter, QStringLiteral("CSVファイル"));  // entries show their descriptions only
    EXPECT_TRUE(suffix.isEmpty());
    EXPECT_EQ(directory, folder);
    EXPECT_TRUE(nonNative);
    EXPECT_TRUE(opens);
    EXPECT_TRUE(anyFile);
    EXPECT_EQ(d.fileName(), folder + QStringLiteral("/missing.r7"));
    EXPECT_EQ(d.FilterIndex, 3);

    // Cancel: nothing changes.
    whenModalShows([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_TRUE(d.choose(nullptr).isNull());
    EXPECT_EQ(d.fileName(), folder + QStringLiteral("/missing.r7"));
    EXPECT_EQ(d.FilterIndex, 3);
}

// Qt's dialog reads quotes in its name box as a list of names; the dialog
// here takes one file, and a typed quote is part of its name.
TEST_F(RealFileDialog, ANameTypedWithQuotesIsTakenAsTyped) {
    // Split at its quotes, the second name would be two files, a.csv and b.csv. Here each string
    // must come back whole, quotes included, behind the folder.
    for (const char* typed : {"my\"notes.csv", "\"a.csv\" \"b.csv\"", "\"quoted.csv\""}) {
        SCOPED_TRACE(typed);
        const QString name = QString::fromUtf8(typed);
        rq::ui::FileDialog d(rq::ui::FileDialog::Kind::Open);
        d.Filter = QStringLiteral("すべてのファイル|*.*");
        d.setFileName(folder + QStringLiteral("/old.csv"));
        whenModalShows([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            // The text is put into the name box itself, as typing would, so that accept() has to
            // interpret it.
            edit->setText(name);
            static_cast<QDialog*>(dlg)->accept();
        });
        ASSERT_FALSE(d.choose(nullptr).isNull());
        EXPECT_EQ(d.fileName(), folder + QLatin1Char('/') + name);
    }
}

TEST_F(RealFileDialog, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    rq::ui::FileDialog d(rq::ui::FileDialog::Kind::Save);
    d.Filter = QStringLiteral("tomewright|*.twp");
    d.DefaultExt = QStringLiteral("twp");
    // The name has no extension and the dialog is accepted untouched, so the ".twp" in the result
    // can only come from DefaultExt.
    d.setFileName(folder + QStringLiteral("/new"));
    whenModalShows([](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dlg->defaultSuffix(), QStringLiteral("twp"));
        static_cast<QDialog*>(dlg)->accept();
    });
    ASSERT_FALSE(d.choose(nullptr).isNull());
    EXPECT_EQ(d.fileName(), folder + QStringLiteral("/new.twp"));

    // An existing file: the dialog asks; "No" keeps the dialog open.
    d.setFileName(folder + QStringLiteral("/exists.twp"));
    bool asked = false;
    whenModalShows([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        // The inner wait is set up just before accept(). No events run between the two, so its
        // first tick comes when the question is already on top, not while the file dialog is still
        // the active modal window.
        whenModalShows([&, dlg](QWidget* question) {
            asked = qobject_cast<QMessageBox*>(question) != nullptr;
            if (auto* box = qobject_cast<QMessageBox*>(question)) box->button(QMessageBox::No)->click();
            // The outer accept() is still running at this point, so the check is put off until
            // this handler has returned. The reject() is what finally ends choose(); after "No",
            // nothing else would close the dialog.
            QTimer::singleShot(0, dlg, [dlg] {
                EXPECT_TRUE(dlg->isVisible());
                dlg->reject();
            });
        });
        static_cast<QDialog*>(dlg)->accept();
    });
    EXPECT_TRUE(d.choose(nullptr).isNull());
    EXPECT_TRUE(asked);
    // Answering "No" and then cancelling leaves the name as it was set before the dialog opened.
    EXPECT_EQ(d.fileName(), folder + QStringLiteral("/exists.twp"));
}

}  // namespace
