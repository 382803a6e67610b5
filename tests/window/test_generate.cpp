// The generate command through the main window: its checks and messages,
// the R7 question, the save dialog, the written bytes and the progress bar.
#include <sys/stat.h>

#include <cerrno>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>

#include "mainwindow/PagePreview.h"
#include "platform/fault_injection.h"
#include "platform/io_error.h"
#include "GoldenTable.h"
#include "test_read_support.h"

namespace {

using rqtest::readBytes;
using rqtest::ReadState;
using rqtest::Session;

// The literal is split after \x5e because a hex escape takes as many hex digits as follow, and the
// "f" of "fruit" would become part of it. The bytes 81 5E are "／" in CP932. The one data row makes
// the progress maximum 1 for a run on this source.
const std::string kApple =
    "Name,Text,Keys,Price\r\nApple,A red\x81\x5e"
    "fruit,fruit,120\r\n";

// focusWidget() answers with the child that has, or would get, the focus in this window, so the
// check does not need the window to be the active one.
QWidget* focusOf(const rq::TRowquill& w) { return w.focusWidget(); }

// One state of the window and the single message that must come of it. The strings are UTF-8 and
// go through fromUtf8 before use.
struct CheckCase {
    const char* name;
    bool loaded;
    const char* title;
    const char* copyright;
    const char* lineBreak;
    const char* text;  // the one box shown
    const char* caption;
    // A pointer to member lets the table name a box before a Session exists; it is applied to the
    // controls of the session each case builds.
    QLineEdit* rqtest::Controls::*focusEdit;  // null: the read button
};

TEST(GenerateCommandTest, EachCheckStopsWithItsMessageAndFocus) {
    const CheckCase cases[] = {
        {"nothing loaded wins over an empty title", false, "", "", "", "オリジナルCSVまだ読まれていません",
         "twp変換できません", nullptr},
        {"nothing loaded", false, "T", "C", "", "オリジナルCSVまだ読まれていません", "twp変換できません",
         nullptr},
        {"empty title", true, "", "", "", "タイトル入力ください", "注意", &rqtest::Controls::Titleedit},
        {"blank title passes, empty copyright", true, "  ", "", "", "著作権表示入力ください", "注意",
         &rqtest::Controls::LicenceEdit},
        {"title CP932 cannot hold", true, "A😀", "한", "é",
         "「タイトル表示」の文字「😀」(U+1F600) は Shift-JIS で書けません", "注意",
         &rqtest::Controls::Titleedit},
        {"copyright CP932 cannot hold", true, "T", "(c) 한", "",
         "「著作権表示」の文字「한」(U+D55C) は Shift-JIS で書けません", "注意",
         &rqtest::Controls::LicenceEdit},
        {"line-break text CP932 cannot hold", true, "T", "C", "é",
         "「強制改行文字」の文字「é」(U+00E9) は Shift-JIS で書けません", "注意",
         &rqtest::Controls::CharForceCRLF},
        {"CR LF in the title", true, "Title line\r\nInjected", "C", "",
         "「タイトル表示」に改行は入れられません", "注意", &rqtest::Controls::Titleedit},
        {"CR alone in the title, CP932 cannot hold the copyright", true, "My Help\r", "한", "",
         "「タイトル表示」に改行は入れられません", "注意", &rqtest::Controls::Titleedit},
        {"LF in the copyright", true, "T", "(C)\nX", "", "「著作権表示」に改行は入れられません", "注意",
         &rqtest::Controls::LicenceEdit},
        {"empty title comes before a break in the copyright", true, "", "a\nb", "", "タイトル入力ください",
         "注意", &rqtest::Controls::Titleedit},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        // Without the read the session stays as it starts, which is the state the "nothing loaded"
        // cases need.
        if (c.loaded) s.read(s.file("apple.csv", kApple));
        // Text that reaches the boxes without passing their paste filter
        // (it filters text set by the program too).
        s.ui.Titleedit->setValidator(nullptr);
        s.ui.LicenceEdit->setValidator(nullptr);
        s.setTexts(QString::fromUtf8(c.title), QString::fromUtf8(c.copyright),
                   QString::fromUtf8(c.lineBreak));
        // The focus starts on a widget that no case expects, so the focus check below passes only
        // if the command moved it.
        s.ui.BitBtn1->setFocus();
        // A run that gets past the checks sets the maximum to the number of data rows. An
        // unchanged maximum shows that the command stopped before that step.
        const int maxBefore = s.ui.ProgressBar1->maximum();
        s.generate();
        // This must be an ASSERT, as boxes[0] is read next. It leaves the whole test, so later
        // cases do not run after a wrong count.
        ASSERT_EQ(s.boxes.size(), 1u) << s.boxTexts().join("|").toStdString();
        EXPECT_EQ(s.boxes[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(s.boxes[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(s.boxes[0].flags, rq::ui::MessageBoxFlags::Ok);
        // The cast gives both branches of the conditional the one type QWidget*. A null member
        // pointer must not be applied to the controls, so it is tested first and stands for the
        // read button.
        QWidget* expected = c.focusEdit ? static_cast<QWidget*>(s.ui.*c.focusEdit) : s.ui.OriginalCSVReadBtn;
        EXPECT_EQ(focusOf(*s.w), expected);
        EXPECT_EQ(s.saveCalls, 0);
        EXPECT_EQ(s.ui.ProgressBar1->maximum(), maxBefore);
    }
}

TEST(GenerateCommandTest, BlankTitleAndCopyrightAreWrittenAsTyped) {
    Session s;
    s.read(s.file("apple.csv", kApple));
    s.setTexts("  ", " ", "");
    const QString out = s.path("out.twp");
    s.saveAnswers.push_back(out);
    s.generate();
    EXPECT_TRUE(s.boxes.empty());
    const std::string bytes = readBytes(out);
    // The CR LF on both sides of each blank line is part of the search, so a lost or added space
    // makes it fail.
    EXPECT_NE(bytes.find("00010001main\r\n  \r\n \r\n2\r\n"), std::string::npos);
}

TEST(GenerateCommandTest, LineBreakTextMayHoldCrLf) {
    Session s;
    // LF alone is an ordinary byte of a cell; the break text finds it.
    s.read(s.file("apple.csv", "A,B,C\r\nt,one/\ntwo,k\r\n"));
    s.setTexts("T", "C", "/\n");
    const QString out = s.path("out.twp");
    s.saveAnswers.push_back(out);
    s.generate();
    EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join("|").toStdString();
    EXPECT_NE(readBytes(out).find("\\par\\pard\r\none\r\ntwo\r\n"), std::string::npos);
}

// The paste filter drops CR and LF and puts nothing in their place: "A " plus "Title line", CR LF,
// "Injected", LF gives "A Title lineInjected".
TEST(GenerateCommandTest, PasteKeepsLineBreaksOutOfOneLineBoxes) {
    Session s;
    for (QLineEdit* box : {s.ui.Titleedit, s.ui.LicenceEdit}) {
        box->setText(QStringLiteral("A "));
        // The cursor goes to the end with nothing selected, so the paste adds to "A " instead of
        // replacing it.
        box->end(false);
        QGuiApplication::clipboard()->setText(QStringLiteral("Title line\r\nInjected\n"));
        box->paste();
        EXPECT_EQ(box->text(), QStringLiteral("A Title lineInjected")) << box->objectName().toStdString();
    }
}

// Writing the project over its own source would destroy the source. The refusal has to see through
// a link as well, where the two names differ but the file is the same.
TEST(GenerateCommandTest, TheSourceItselfIsRefusedAsTarget) {
    Session s;
    const QString source = s.file("apple.csv", kApple);
    const QString link = s.path("link.twp");
    ASSERT_TRUE(QFile::link(source, link));
    s.read(source);
    s.setTexts("T", "C", "");
    for (const QString& target : {source, link}) {
        SCOPED_TRACE(target.toStdString());
        // The session is shared by both rounds, so the box of the first round is removed before
        // the second is counted.
        s.boxes.clear();
        s.saveAnswers.push_back(target);
        s.generate();
        ASSERT_EQ(s.boxes.size(), 1u);
        // The message gives the name as it was chosen in the dialog: for the link that is
        // link.twp, not the source it leads to.
        EXPECT_EQ(
            s.boxes[0].text,
            QStringLiteral("「%1」は原料ファイルと同じファイルです。別の名前を指定してください").arg(target));
        EXPECT_EQ(s.boxes[0].caption, QStringLiteral("注意"));
        // The refusal must come before the target is opened for writing, or the source would
        // already be cut short here.
        EXPECT_EQ(readBytes(source), kApple);
    }
}

// One source name and line-break text, whether the question appears for them, and how the run
// ends.
struct R7Case {
    const char* name;
    const char* sourceName;  // under the session folder
    const char* lineBreak;
    bool asks;
    rq::ui::MessageBoxResult answer;  // when it asks
    bool writes;
};

// The question depends on the extension of the file name alone, in either letter case, and on a
// line-break text that is empty or blank. Thus "src.R7" asks, while "src.r7x" and "dir.r7/src" do
// not. Cancel ends the command before the save dialog.
TEST(GenerateCommandTest, R7SourceWithoutLineBreakTextAsksFirst) {
    const R7Case cases[] = {
        {".r7, empty: Cancel ends", "src.r7", "", true, rq::ui::MessageBoxResult::Cancel, false},
        {".R7, empty: OK goes on", "src.R7", "", true, rq::ui::MessageBoxResult::Ok, true},
        {"mixed case, blanks only count as empty", "src.r7", "  ", true, rq::ui::MessageBoxResult::Ok, true},
        {".r7 with a letter: no question", "src.r7", "x", false, {}, true},
        {".r7x: no question", "src.r7x", "", false, {}, true},
        {".csv: no question", "src.csv", "", false, {}, true},
        {"no extension: no question", "src", "", false, {}, true},
        {"dot only in the folder name: no question", "dir.r7/src", "", false, {}, true},
    };
    for (const R7Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        const QString source = s.path(QString::fromUtf8(c.sourceName));
        // "dir.r7/src" needs its folder before the file can be written; for the other names the
        // folder is already there.
        QDir().mkpath(QFileInfo(source).absolutePath());
        rqtest::writeBytes(source, kApple);
        s.read(source);
        // The read must have shown nothing, since the boxes counted below are meant to be those of
        // the generate command.
        ASSERT_TRUE(s.boxes.empty());
        s.setTexts("T", "C", QString::fromUtf8(c.lineBreak));
        if (c.asks) s.boxAnswers.push_back(c.answer);
        const QString out = s.path("out.twp");
        // The answer is queued for the Cancel case too, so a count of 0 save calls there means
        // that the dialog was never reached, not that it was cancelled.
        s.saveAnswers.push_back(out);
        s.generate();
        if (c.asks) {
            ASSERT_EQ(s.boxes.size(), 1u);
            EXPECT_EQ(s.boxes[0].text, QString::fromUtf8("R7の場合強制改行文字は\"／\"でなくていいですか"));
            EXPECT_EQ(s.boxes[0].caption, QString::fromUtf8("注意"));
            EXPECT_EQ(s.boxes[0].flags, rq::ui::MessageBoxFlags::OkCancel);
        } else {
            EXPECT_TRUE(s.boxes.empty());
        }
        EXPECT_EQ(s.saveCalls, c.writes ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(out), c.writes);
        // None of the break texts in the table occurs in the cell: it holds a single space, not
        // two, and no "x". So "／" has to come through as it is, also after OK to the question.
        if (c.writes) {
            // No forced breaks: the explanation stays one line.
            EXPECT_NE(readBytes(out).find("\r\nA red\x81\x5e"
                                          "fruit\r\n"),
                      std::string::npos);
        }
    }
}

// Cancelling is no error: no box is shown, the dialog keeps the name it had, and the progress bar
// is not touched.
TEST(GenerateCommandTest, CancelledSaveDialogWritesNothingAndSaysNothing) {
    Session s;
    s.read(s.file("apple.csv", kApple));
    s.setTexts("T", "C", "");
    const QString before = s.w->saveDialog().fileName();
    s.generate();  // no answer queued: the dialog is cancelled
    EXPECT_EQ(s.saveCalls, 1);
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_EQ(s.w->saveDialog().fileName(), before);
    EXPECT_EQ(s.ui.ProgressBar1->value(), 0);
    // A run on this source would have set the maximum to 1, so 100 shows that the bar was not
    // prepared before a target was chosen.
    EXPECT_EQ(s.ui.ProgressBar1->maximum(), 100);
    EXPECT_EQ(QDir(s.dir.qtPath()).entryList(QStringList{"*.twp"}, QDir::Files).size(), 0);
}

// Every golden case through the window: the fixture read through the open
// dialog, the choices set on the radio groups, the texts typed into the
// boxes, the file written through the save dialog.
TEST(GenerateCommandTest, GoldenProjectFiles) {
    const std::vector<rq::testing::GoldenCase> cases = rq::testing::goldenCases(ROWQUILL_GOLDEN);
    // With an empty table the loop would not run once and the test would pass without comparing
    // anything.
    ASSERT_FALSE(cases.empty());
    for (const rq::testing::GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        const QString data = QStringLiteral(ROWQUILL_TEST_DATA "/");
        // This case is told by its name and takes its own way through the loop: one box at the
        // read, a refusal at generate, and no comparison with a golden file.
        const bool headerOnly = c.name == "header_only";
        // A header-only read is refused (index error): as the first read it
        // leaves nothing to generate from, and the window refuses (the core's
        // tests check the file it would be).
        s.read(data + QString::fromStdString(c.source));
        ASSERT_EQ(s.boxes.size(), headerOnly ? 1u : 0u) << s.boxTexts().join("|").toStdString();
        // The box of the refused header-only read is removed, so that the texts compared below are
        // those of the generate command alone.
        s.boxes.clear();
        if (headerOnly) {
            s.setTexts(QString::fromStdString(c.title), QString::fromStdString(c.copyright),
                       QString::fromStdString(c.lineBreak));
            s.generate();
            EXPECT_EQ(s.boxTexts(), QStringList{"オリジナルCSVまだ読まれていません"});
            EXPECT_EQ(s.saveCalls, 0);
            continue;
        }
        // The golden table counts columns from 1 and the radio groups count from 0: column 2 is
        // item 1. The choices are set after the read, when the columns belong to this case's
        // source.
        s.ui.TitleGroup->setItemIndex(c.titleColumn - 1);
        s.ui.ExpGroup->setItemIndex(c.explanationColumn - 1);
        s.ui.keygroup->setItemIndex(c.keywordColumn - 1);
        s.setTexts(QString::fromStdString(c.title), QString::fromStdString(c.copyright),
                   QString::fromStdString(c.lineBreak));
        const QString out = s.path(QString::fromStdString(c.name) + ".twp");
        s.saveAnswers.push_back(out);
        s.generate();
        EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join("|").toStdString();
        const std::string expected =
            readBytes(QStringLiteral(ROWQUILL_GOLDEN "/") + QString::fromStdString(c.name) + ".twp");
        // The files are compared whole and as bytes, so line ends and the CP932 encoding count as
        // well.
        EXPECT_EQ(readBytes(out), expected);
    }
}

TEST(GenerateCommandTest, ProgressBarStartsEmptyAndEndsFullOnEveryRun) {
    Session s;
    // Five data rows below the header line: the maximum becomes 5, as the header is not counted.
    s.read(s.file("rows.csv", "H1,H2\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\ne,5\r\n"));
    s.setTexts("T", "C", "");
    rq::ui::StepProgressBar& bar = *s.ui.ProgressBar1;
    EXPECT_EQ(bar.value(), 0);

    // Each run, the first one and the next ones alike, ends with the bar
    // full: the position does not carry over and wrap.
    for (const char* name : {"one.twp", "two.twp", "three.twp"}) {
        SCOPED_TRACE(name);
        s.saveAnswers.push_back(s.path(name));
        s.generate();
        EXPECT_EQ(bar.maximum(), 5);
        EXPECT_EQ(bar.value(), 5);
    }
    EXPECT_TRUE(s.boxes.empty());
}

// The bar is filled by a good run first. A value between the two ends after the failed run then
// proves that it started over and moved on before the error.
TEST(GenerateCommandTest, FailedRunLeavesTheBarWhereTheWriteStopped) {
    Session s;
    // Enough pages for several buffered writes; the second write fails.
    std::string csv = "Title,Text,Keys\r\n";
    // Each row takes about 67 bytes, so the source comes to about 4 MB.
    for (int i = 0; i < 60000; ++i)
        csv += "row " + std::to_string(i) + ",an explanation long enough to fill the file quickly,key\r\n";
    s.read(s.file("many.csv", csv));
    s.setTexts("T", "C", "");
    rq::ui::StepProgressBar& bar = *s.ui.ProgressBar1;
    s.saveAnswers.push_back(s.path("full.twp"));
    s.generate();
    ASSERT_EQ(bar.value(), 60000);

    // The fault is armed only now, so the good run above does not meet it. ENOSPC is the system's
    // error for a full disk.
    rq::fault::arm(4, ENOSPC, rq::fault::Mode::FromThenOn);
    s.saveAnswers.push_back(s.path("failed.twp"));
    s.generate();
    // Disarmed before the first ASSERT: a failing ASSERT returns from the test, and the fault
    // would stay armed for the tests that follow.
    rq::fault::disarm();
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(bar.maximum(), 60000);
    // Started over at the minimum, stopped part-way.
    EXPECT_GT(bar.value(), 0);
    // 60000 would mean either that the position of the good run was left standing or that the
    // failed run went through all the rows.
    EXPECT_LT(bar.value(), 60000);
}

// After a good read and a project written from it, a read that fails in any
// way changes nothing: the window shows the good file as before (grid,
// label, column choices, preview) and generation writes its project again.
// As the first read, it leaves the window as at start, with nothing to
// generate from.
struct FailedReadCase {
    const char* name;
    std::function<QString(Session&)> make;  // the name the dialog answers
    const char* box;                        // the start of the read's error box
    bool utf8 = false;                      // read with "文字コード" › "UTF-8"
    bool held = false;                      // another program holds the file for writing
};

// Each case runs twice, after a good read and as the first read. The state is recorded, the read
// fails, the state is compared, and a generate then shows whether there is still a source to write
// from.
TEST(GenerateCommandTest, AFailedReadKeepsTheLoadedFileToGenerateFrom) {
    const FailedReadCase cases[] = {
        {"missing file", [](Session& s) { return s.path("missing.csv"); }, "ファイルが見つかりません."},
        {"no permission",
         [](Session& s) {
             const QString p = s.file("locked.csv", "a\r\nb\r\n");
             // The permissions are taken away after the content is written, as the file could not
             // be filled the other way round. encodeName gives the name in the bytes the C call
             // needs.
             chmod(QFile::encodeName(p).constData(), 0);
             return p;
         },
         "ファイルへのアクセスが拒否されました."},
        {"held by another program", [](Session& s) { return s.file("held.csv", "a\r\nb\r\n"); },
         "I/O エラー (32)", false, true},
        {"bytes UTF-8 cannot read", [](Session& s) { return s.file("sjis.csv", "\x8f\x40,b\r\n1,2\r\n"); },
         "1 行目に UTF-8 として読めないバイト 0x8F", true},
        {"a character Shift-JIS lacks", [](Session& s) { return s.file("emoji.csv", "a,b\n1,\U0001F600\n"); },
         "2 行目 2 番目の項目の文字「😀」(U+1F600) は Shift-JIS にないため読み込めません"},
        {"header only", [](Session& s) { return s.file("header.csv", "a,b\r\n"); }, "グリッドインデックス"},
        {"empty file", [](Session& s) { return s.file("empty.csv", ""); }, "グリッドインデックス"},
    };
    for (const FailedReadCase& c : cases) {
        for (const bool loadedBefore : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (loadedBefore ? " after a good read" : " as first read"));
            Session s;
            std::string firstProject;
            std::string page;
            rq::PagePreview* preview = nullptr;
            s.setTexts("T", "C", "");
            if (loadedBefore) {
                s.read(s.file("good.csv", "a,b,c\r\n1,2,3\r\n4,5,6\r\n"));
                // The keywords now come from column "a", 1 and 4. If the failed read reset this
                // choice to another column, the second project would differ from the first.
                s.ui.keygroup->setItemIndex(0);
                s.ui.StringGrid1->setCurrentCell(2, 2);
                s.saveAnswers.push_back(s.path("first.twp"));
                s.generate();
                firstProject = readBytes(s.path("first.twp"));
                // Two empty results would be equal too, so the first project must have real
                // content before it can serve as the measure. The same holds for the page bytes
                // below.
                ASSERT_NE(firstProject.find("//End//"), std::string::npos);
                ASSERT_EQ(s.ui.ProgressBar1->value(), 2);
                s.ui.PagePreview1->trigger();
                preview = qobject_cast<rq::PagePreview*>(s.w->pagePreview());
                ASSERT_NE(preview, nullptr);
                preview->refresh();
                page = preview->pageBytes();
                ASSERT_FALSE(page.empty());
            }
            const ReadState before = ReadState::of(*s.w);
            const QString toolTip = s.ui.LabelBtn->toolTip();
            ASSERT_TRUE(s.boxes.empty());

            // The encoding is switched after the good file was read and the state recorded, so it
            // applies to the failing read alone.
            if (c.utf8) s.ui.EncodingUtf81->trigger();
            const QString name = c.make(s);
            {
                // The hold ends with this block. It covers the read and is gone before the second
                // project is written.
                std::optional<rqtest::HeldByAnotherProgram> lock;
                if (c.held) lock.emplace(name);
                s.read(name);
            }
            ASSERT_EQ(s.boxes.size(), 1u);  // the read's own error
            EXPECT_EQ(s.boxes[0].caption, "Rowquill");
            // The table holds just the beginning of the message, as its comment says, so the rest
            // of the text is left open.
            EXPECT_TRUE(s.boxes[0].text.startsWith(QString::fromUtf8(c.box)))
                << s.boxes[0].text.toStdString();
            EXPECT_EQ(ReadState::of(*s.w), before);
            EXPECT_EQ(s.ui.LabelBtn->toolTip(), toolTip);
            if (loadedBefore) {
                EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).row(), 2);
                // The preview is built anew from what the window now holds; without this the old
                // bytes could be compared with themselves.
                preview->refresh();
                EXPECT_EQ(preview->pageBytes(), page);
            }
            s.boxes.clear();

            // Another name than the first project's, so the two files are written separately. As a
            // first read the answer stays unused, which the count of 0 save calls confirms.
            s.saveAnswers.push_back(s.path("second.twp"));
            s.generate();
            if (loadedBefore) {
                EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join("|").toStdString();
                EXPECT_EQ(readBytes(s.path("second.twp")), firstProject);
                EXPECT_EQ(s.ui.ProgressBar1->value(), 2);
            } else {
                ASSERT_EQ(s.boxes.size(), 1u);
                EXPECT_EQ(s.boxes[0].text, QString::fromUtf8("オリジナルCSVまだ読まれていません"));
                EXPECT_EQ(s.w->focusWidget(), s.ui.OriginalCSVReadBtn);
                EXPECT_EQ(s.saveCalls, 0);
                EXPECT_FALSE(QFileInfo::exists(s.path("second.twp")));
            }
        }
    }
}

struct WriteFailureCase {
    const char* name;
    std::function<QString(Session&)> target;  // an existing file there is kept
    const char* box;
};

// After a failed write the target has its old content and the folder holds the same names as
// before.
TEST(GenerateCommandTest, WriterFailureShowsTheErrorAndKeepsThePreviousFile) {
    const WriteFailureCase cases[] = {
        {"read-only target",
         [](Session& s) {
             const QString p = s.file("ro.twp", "previous project\r\n");
             // The old content is written first and the file made read-only after that; it is the
             // content that has to survive.
             chmod(QFile::encodeName(p).constData(), 0444);
             return p;
         },
         "ファイルへのアクセスが拒否されました."},
        {"folder target",
         [](Session& s) {
             QDir(s.dir.qtPath()).mkdir("folder.twp");
             return s.path("folder.twp");
         },
         "ファイルへのアクセスが拒否されました."},
        {"missing folder", [](Session& s) { return s.path("missing/out.twp"); }, "不正なファイル名です."},
    };
    for (const WriteFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.read(s.file("apple.csv", kApple));
        s.setTexts("T", "C", "");
        const QString target = c.target(s);
        const std::string before = readBytes(target);
        // The listing takes in files and folders, so a visible file left behind by the failed run
        // would show up as an extra name.
        const QStringList filesBefore =
            QDir(s.dir.qtPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        s.saveAnswers.push_back(target);
        s.generate();
        ASSERT_EQ(s.boxes.size(), 1u);
        EXPECT_EQ(s.boxes[0].text, QString::fromUtf8(c.box));
        EXPECT_EQ(s.boxes[0].caption, "Rowquill");
        EXPECT_EQ(readBytes(target), before);
        EXPECT_EQ(QDir(s.dir.qtPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
        // The maximum is set before the file is opened.
        EXPECT_EQ(s.ui.ProgressBar1->maximum(), 1);
    }
}

// The box of a read or a write that fails on a file keeps its text and adds
// below it the file's full name and the cause, in rowquill-cli's words.
struct FileFailureCase {
    const char* name;
    bool writing;                             // the project file fails (else the source)
    std::function<QString(Session&)> make;    // the name the dialog answers
    // Empty when nobody holds the file. The role matters: a source cannot be read while a writer
    // holds it, and a project file cannot be replaced while a reader holds it.
    std::optional<rqtest::HeldByAnotherProgram::As> held;
    const char* box;
    // A function of the session, because some causes name a folder whose path is known only once
    // the session has its own folder.
    std::function<std::string(Session&)> cause;
};

// The main text is the short message as before; the informative text below it has two lines, the
// file's name and the cause.
TEST(ErrorBoxTest, AFailedFileNamesTheFileAndTheCauseBelowTheUnchangedText) {
    using As = rqtest::HeldByAnotherProgram::As;
    // Declared before the table because its lambdas capture this string by reference; it has to
    // live as long as they are called.
    const std::string inUse =
        "別のプログラムがこのファイルを使っています。そのプログラムがファイルを閉じてから、もう一度試してください。";
    const std::string denied =
        "アクセスが許されていません。読み取り専用か権限のないファイルやフォルダ、"
        "またはシステムがたどることを拒むリンクです。"
    "権限を確かめるか、別のファイルや場所を選んでから、もう一度試してください。";
    // For "no/such/a.csv" the cause names the folder that should hold the file, "no/such", though
    // "no" is missing as well.
    const FileFailureCase cases[] = {
        {"missing source", false, [](Session& s) { return s.path("missing.csv"); }, std::nullopt,
         "ファイルが見つかりません.",
         [](Session&) { return std::string("このファイルはありません。名前と場所を確かめてください。"); }},
        {"source in a missing folder", false, [](Session& s) { return s.path("no/such/a.csv"); }, std::nullopt,
         "不正なファイル名です.",
         [](Session& s) { return "フォルダ " + rqtest::osPath(s.path("no/such")) + " がありません。"; }},
        {"source a writer holds", false, [](Session& s) { return s.file("held.csv", "a\r\nb\r\n"); },
         As::Writer, "I/O エラー (32)", [&](Session&) { return inUse; }},
        {"project file a reader holds", true, [](Session& s) { return s.file("held.twp", "previous\r\n"); },
         As::Reader, "I/O エラー (32)", [&](Session&) { return inUse; }},
        {"project file in a read-only folder", true,
         [](Session& s) {
             QDir(s.dir.qtPath()).mkdir("ro");
             // 0555 leaves the folder readable but lets nobody it binds create a file in it, so
             // the failure belongs to the folder and the cause names the folder, not the file.
             chmod(QFile::encodeName(s.path("ro")).constData(), 0555);
             return s.path("ro/out.twp");
         },
         std::nullopt, "ファイルへのアクセスが拒否されました.",
         [](Session& s) {
             return "フォルダ " + rqtest::osPath(s.path("ro")) +
                    " が書き込みを拒んでいます（読み取り専用か、書き込む権限がありません）。"
                    "書き込めるフォルダを選ぶか、フォルダの権限を変えてから、もう一度試してください。";
         }},
        {"project file a folder", true,
         [](Session& s) {
             QDir(s.dir.qtPath()).mkdir("folder.twp");
             return s.path("folder.twp");
         },
         std::nullopt, "ファイルへのアクセスが拒否されました.",
         [](Session&) { return std::string("ファイルではなくフォルダです。"); }},
    };
    for (const FileFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        // The texts are needed by the writing cases, which would otherwise stop at the empty title
        // and never reach the save dialog.
        s.setTexts("T", "C", "");
        if (c.writing) s.read(s.file("apple.csv", kApple));
        ASSERT_TRUE(s.boxes.empty());
        const QString name = c.make(s);
        {
            std::optional<rqtest::HeldByAnotherProgram> lock;
            // The hold begins after the file is made and lasts for the one read or write in this
            // block.
            if (c.held) lock.emplace(name, *c.held);
            if (c.writing) {
                s.saveAnswers.push_back(name);
                s.generate();
            } else {
                s.read(name);
            }
        }
        ASSERT_EQ(s.boxes.size(), 1u);
        EXPECT_EQ(s.boxes[0].text, QString::fromUtf8(c.box));
        EXPECT_EQ(s.boxes[0].caption, "Rowquill");
        EXPECT_EQ(s.boxes[0].informative, QString::fromUtf8("ファイル: ") + name + QLatin1Char('\n') +
                                              QString::fromUtf8(c.cause(s)));
        // The one line feed is the one between name and cause, so the cause itself has to stay on
        // a single line.
        EXPECT_EQ(s.boxes[0].informative.count(QLatin1Char('\n')), 1);
    }
}

// The explanation as written: every occurrence of the line-break text, left
// to right, becomes CR LF, where a character starts (表 is 95 5C: its trail
// byte is no "\").
TEST(GenerateCommandTest, LineBreakTextTurnsEveryOccurrenceIntoCRLF) {
    struct Case {
        const char* name;
        // The same character is in two encodings in one row: "／" is 81 5E here and UTF-8 in the
        // line-break text, so a match requires the typed text to be converted to CP932.
        const char* explanation;  // CP932
        const char* lineBreak;    // as typed
        const char* written;
    };
    // In "a /b/c" the text " /" matches once; the second slash has no space before it and stays.
    // In 95 5C 5C 78 the first 5C belongs to "表" and stays, the second is a real "\" and becomes
    // CR LF. A match at the very end still gives its CR LF.
    const Case cases[] = {
        {"double-byte text, at the end too", "a\x81\x5e" "b\x81\x5e", "／", "a\r\nb\r\n"},
        {"two bytes, found once", "a /b/c", " /", "a\r\nb/c"},
        {"not found", "none", "/", "none"},
        {"never inside a character", "\x95\x5c\\x", "\\", "\x95\x5c\r\nx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.read(s.file("source.csv", std::string("A,B,C\r\nt,") + c.explanation + ",k\r\n"));
        s.setTexts("T", "C", QString::fromUtf8(c.lineBreak));
        const QString out = s.path("out.twp");
        s.saveAnswers.push_back(out);
        s.generate();
        EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join("|").toStdString();
        // The line before the explanation and the CR LF after it are part of the search, so a
        // break too many or too few at either end is found as well.
        EXPECT_NE(readBytes(out).find(std::string("\\par\\pard\r\n") + c.written + "\r\n"), std::string::npos);
    }
}

}  // namespace
