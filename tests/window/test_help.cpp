// The help viewer and the main window's help command: the file shown at its
// contents, a second call, the quit at the end, and files it cannot read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "mainwindow/TRowquill.h"
#include "platform/program_dir.h"
#include "ui/Application.h"
#include "ui/HelpViewer.h"
#include "WindowKit.h"

namespace {

// Drives the help viewer through the free functions in rq::ui and checks the result by finding the
// viewer's widgets by object name under the window that asked for help. The viewer's state lasts
// for the whole process, so the fixture resets it around each test. One group of tests passes a
// plain owner widget and its own files. Another goes through the main window's command, which
// picks the file from the program folder, so that folder is overridden and later restored. The
// last test reads the shipped guide directly, without the viewer functions.
QString writeFile(const QString& path, const QByteArray& bytes) {
    return rqtest::writeBytes(path, bytes.toStdString());
}

// A page long enough to scroll, with a heading on top.
QByteArray longPage(const char* heading) {
    // The headings and paragraphs are UTF-8 Japanese, hence the charset. The 200 paragraphs give
    // the browser a scroll range, and the "end" anchor below them is a place to scroll to before
    // testing the return to the top.
    QByteArray html = "<html><head><meta charset=\"utf-8\"></head><body><h1>";
    html += heading;
    html += "</h1>";
    for (int i = 0; i < 200; ++i) html += "<p>段落 " + QByteArray::number(i) + "</p>";
    html += "<h2 id=\"end\">終わり</h2></body></html>";
    return html;
}

class HelpTest : public ::testing::Test, public rqtest::HookedDialogs {
protected:
    void SetUp() override {
        // The opened flag, last path and viewer are not held by the fixture, so without this reset
        // an earlier test's call would make helpWasOpened() true here.
        rq::ui::helpResetForTests();
        owner = std::make_unique<QWidget>();
        owner->show();
    }
    void TearDown() override {
        rq::ui::helpResetForTests();
        owner.reset();
    }

    // Searches the owner's descendants on each call, so a non-null result also proves ownership.
    // It is null until helpContents has created the viewer, and must not be called once owner is
    // reset.
    QWidget* viewer() const { return owner->findChild<QWidget*>(QStringLiteral("helpViewer")); }
    QTextBrowser* browser() const { return owner->findChild<QTextBrowser*>(QStringLiteral("helpBrowser")); }

    rqtest::ScratchFolder dir;
    std::unique_ptr<QWidget> owner;
};

TEST_F(HelpTest, OpensTheFileAtItsTopInAWindowOfTheOwner) {
    const QString path = writeFile(dir.filePath("Rowquill.hlp"), longPage("はじめに"));
    rq::ui::helpContents(owner.get(), path);

    ASSERT_NE(viewer(), nullptr) << "owned by the window that asked";
    // The viewer is the owner's child in the object tree and still a window of its own; being
    // non-modal, it leaves the owner usable.
    EXPECT_TRUE(viewer()->isWindow());
    EXPECT_TRUE(viewer()->isVisible());
    EXPECT_FALSE(viewer()->isModal());
    EXPECT_EQ(viewer()->windowTitle(), "Rowquill ヘルプ");
    EXPECT_TRUE(rq::ui::helpViewerVisible());
    EXPECT_TRUE(rq::ui::helpWasOpened());
    EXPECT_EQ(rq::ui::helpLastPath(), path);

    // The .hlp file is read as HTML: tags are markup, not text.
    const QString text = browser()->toPlainText();
    EXPECT_TRUE(text.startsWith("はじめに")) << text.left(40).toStdString();
    EXPECT_FALSE(text.contains("<h1>"));
    // A value of 0 would also hold for a page that fits the window, so the next check on the
    // maximum is what gives this one meaning.
    EXPECT_EQ(browser()->verticalScrollBar()->value(), 0);
    EXPECT_GT(browser()->verticalScrollBar()->maximum(), 0) << "the page is long enough to scroll";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HelpTest, CallingAgainShowsTheSameFileAgainFromItsTop) {
    const QString path = writeFile(dir.filePath("Rowquill.hlp"), longPage("第一版"));
    rq::ui::helpContents(owner.get(), path);
    QWidget* first = viewer();
    // Scrolling away and closing the window leave the second call three things to undo: it has to
    // show the viewer, read the file again and go back to the top.
    browser()->scrollToAnchor(QStringLiteral("end"));
    ASSERT_GT(browser()->verticalScrollBar()->value(), 0);
    first->close();

    writeFile(path, longPage("第二版"));  // changed on disk in between
    rq::ui::helpContents(owner.get(), path);
    EXPECT_EQ(viewer(), first) << "one viewer for the run";
    EXPECT_EQ(owner->findChildren<QTextBrowser*>().size(), 1);
    EXPECT_TRUE(first->isVisible()) << "shown again after the user closed it";
    EXPECT_TRUE(browser()->toPlainText().startsWith("第二版"));
    EXPECT_EQ(browser()->verticalScrollBar()->value(), 0) << "back at the contents";
    EXPECT_EQ(rq::ui::helpLastPath(), path);
}

TEST_F(HelpTest, FileItCannotReadIsReportedInTheViewerOnly) {
    struct Case {
        const char* name;
        QString path;
        const char* heading;  // after the path
        const char* reason;   // the page's next line, or nullptr
    };
    QDir(dir.qtPath()).mkdir(QStringLiteral("folder.hlp"));
    // A FIFO with no writer blocks an ordinary open for ever, a device never
    // ends, and a help file beyond the limit is not read at all (the file
    // is sparse: its size alone refuses it).
    const QString fifo = dir.filePath("fifo.hlp");
    // Mode 0600 lets the test's user read the FIFO, so the refusal has to come from the kind of
    // file and not from its permissions. mkfifo takes bytes, hence encodeName.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.hlp");
    // The link has an ordinary .hlp name in the scratch folder, so only its target shows that it
    // is a device.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = dir.filePath("huge.hlp");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 17 << 20 is 17,825,792 bytes, one step of 1,048,576 above the 16 MB named in the
        // expected message.
        ASSERT_TRUE(f.resize(qint64{17} << 20));
    }
    const char* const cannot = " を開けません";
    const Case cases[] = {
        {"missing file", dir.filePath("Rowquill.hlp"), cannot, "ファイルが見つかりません"},
        {"missing folder", dir.filePath("nowhere/Rowquill.hlp"), cannot, "不正なファイル名です"},
        {"a folder", dir.filePath("folder.hlp"), cannot, "ファイルへのアクセスが拒否されました"},
        {"a FIFO", fifo, cannot, "ファイルへのアクセスが拒否されました"},
        {"a link to /dev/zero", zero, cannot, "ファイルへのアクセスが拒否されました"},
        {"larger than the limit", huge, " は大きすぎて表示できません",
         "表示できるのは 16 MB までのファイルです。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one viewer, so each error page has to replace the one before it;
        // comparing the path in the first line would catch a page left over from the previous
        // case.
        rq::ui::helpContents(owner.get(), c.path);
        ASSERT_NE(browser(), nullptr);
        EXPECT_TRUE(viewer()->isVisible());
        const QStringList lines = browser()->toPlainText().split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("ヘルプファイル ") + c.path + QString::fromUtf8(c.heading));
        EXPECT_EQ(lines[1], QString::fromUtf8(c.reason));
        EXPECT_TRUE(boxes.empty()) << "no box of its own";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(owner->isEnabled());
        // A file that could not be read still counts as opened, because a viewer is now showing
        // that helpQuit has to close.
        EXPECT_TRUE(rq::ui::helpWasOpened());
    }
}

TEST_F(HelpTest, MissingFileThenPresentShowsTheFile) {
    const QString path = dir.filePath("Rowquill.hlp");
    rq::ui::helpContents(owner.get(), path);
    ASSERT_TRUE(browser()->toPlainText().contains("を開けません"));
    // The path stays the same and only the file appears, so a remembered failure would show up
    // here.
    writeFile(path, longPage("見つかりました"));
    rq::ui::helpContents(owner.get(), path);
    EXPECT_TRUE(browser()->toPlainText().startsWith("見つかりました"));
}

TEST_F(HelpTest, QuitClosesTheViewerOnlyWhenHelpWasOpened) {
    rq::ui::helpQuit();
    EXPECT_FALSE(rq::ui::helpWasOpened());
    EXPECT_EQ(viewer(), nullptr) << "a run without help creates no viewer at its end";

    rq::ui::helpContents(owner.get(), writeFile(dir.filePath("a.hlp"), longPage("A")));
    ASSERT_TRUE(rq::ui::helpViewerVisible());
    rq::ui::helpQuit();
    EXPECT_FALSE(rq::ui::helpViewerVisible());
    // viewer() is still found after the quit: the window is hidden, not deleted.
    EXPECT_FALSE(viewer()->isVisible());

    // The owner already gone, as at the end of a run: nothing left to close.
    rq::ui::helpContents(owner.get(), dir.filePath("a.hlp"));
    // Destroying the owner deletes the viewer with it, so helpQuit must not touch the old widget.
    // From here only the free functions can be asked, since viewer() goes through owner.
    owner.reset();
    rq::ui::helpQuit();
    EXPECT_FALSE(rq::ui::helpViewerVisible());
}

TEST_F(HelpTest, EscAndCtrlWCloseTheViewer) {
    const QString path = writeFile(dir.filePath("a.hlp"), longPage("A"));
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Case& c :
         {Case{"Esc", Qt::Key_Escape, Qt::NoModifier}, Case{"Ctrl+W", Qt::Key_W, Qt::ControlModifier}}) {
        SCOPED_TRACE(c.name);
        rq::ui::helpContents(owner.get(), path);
        // Keyboard focus only takes effect in an active window, so the test waits for that before
        // it sets the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(viewer()));
        // From the page itself, where the reader's focus is.
        browser()->setFocus();
        // The key goes to the browser and not to the viewer, so the test fails if the page keeps
        // the key to itself.
        QTest::keyClick(browser(), c.key, c.modifiers);
        EXPECT_FALSE(rq::ui::helpViewerVisible());
    }
}

// The help command of the main window: the file beside the program.
class HelpCommandTest : public HelpTest {
protected:
    void SetUp() override {
        HelpTest::SetUp();
        // Saved before any test overrides it. TearDown destroys the main window first, and its
        // viewer with it, so the reset in the base class runs with that viewer already gone.
        savedFolder = rq::programFolder();
        window = std::make_unique<rq::TRowquill>();
    }
    void TearDown() override {
        window.reset();
        rq::overrideProgramFolder(savedFolder);
        HelpTest::TearDown();
    }
    // The command passes the main window as owner, so browser(), which searches the fixture's
    // plain owner, would not find this one.
    QTextBrowser* windowBrowser() const {
        return window->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    }

    std::string savedFolder;
    std::unique_ptr<rq::TRowquill> window;
};

TEST_F(HelpCommandTest, OpensRowquillHlpBesideTheProgram) {
    struct Case {
        const char* name;
        QString folder;  // under the scratch dir, with its trailing "/"
    };
    const Case cases[] = {
        {"plain folder", QStringLiteral("prog/")},
        {"folder with Japanese and a blank", QStringLiteral("プログラム フォルダー/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(c.folder);
        QDir().mkpath(folder);
        // The folder is handed over as file system bytes ending in "/", and the file name is
        // appended directly to it. The Japanese case checks that the name survives the conversion
        // both ways.
        rq::overrideProgramFolder(QFile::encodeName(folder).toStdString());
        writeFile(folder + "Rowquill.hlp", longPage("Rowquill の使い方"));

        window->helpCommand();
        window->helpCommand();
        EXPECT_EQ(rq::ui::helpLastPath(), folder + "Rowquill.hlp");
        ASSERT_NE(windowBrowser(), nullptr) << "the main window owns the viewer";
        // The same window serves both folders and each calls the command twice, so one browser
        // after four calls means the viewer is reused while the path follows the current folder.
        EXPECT_EQ(window->findChildren<QTextBrowser*>().size(), 1);
        EXPECT_TRUE(windowBrowser()->toPlainText().startsWith("Rowquill の使い方"));
    }
}

TEST_F(HelpCommandTest, MissingHelpFileLeavesTheMainWindowUsable) {
    // The scratch folder is empty, so the command looks for a file that does not exist.
    rq::overrideProgramFolder(dir.path() + "/");
    window->show();
    window->helpCommand();
    ASSERT_NE(windowBrowser(), nullptr);
    EXPECT_TRUE(windowBrowser()->toPlainText().contains("を開けません"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(rqtest::named<QPushButton>(*window, "OriginalCSVReadBtn")->isEnabled());
    // The window still answers its commands: the generate check speaks up.
    window->generateCommand();
    // boxes was empty just before, so the single entry comes from the generate command.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "オリジナルCSVまだ読まれていません");
}

// The guide that ships with the program: HTML in UTF-8, a contents list on
// top whose every link leads to a section of the page, and an entry for
// every message the program can show.
TEST(HelpFileTest, ShippedGuideHasWorkingContentsAndEveryMessage) {
    QFile file(QStringLiteral(ROWQUILL_TEST_DATA "/../../resources/Rowquill.hlp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString html = QString::fromUtf8(bytes);
    // Invalid bytes decode to U+FFFD, which encodes back as EF BF BD, so a stray byte makes the
    // round trip differ from the file.
    ASSERT_EQ(html.toUtf8(), bytes) << "valid UTF-8";
    EXPECT_TRUE(html.contains(
        QRegularExpression(R"(<meta\s+charset="utf-8")", QRegularExpression::CaseInsensitiveOption)));

    QStringList targets;
    // The leading \s keeps attributes that merely end in "id", such as data-id, from matching. The
    // raw string needs its own delimiter because the pattern contains )".
    auto ids = QRegularExpression(R"re(\sid="([^"]+)")re").globalMatch(html);
    while (ids.hasNext()) targets << ids.next().captured(1);
    QStringList links;
    auto hrefs = QRegularExpression(R"re(href="#([^"]+)")re").globalMatch(html);
    while (hrefs.hasNext()) links << hrefs.next().captured(1);
    EXPECT_GE(links.size(), 8);
    for (const QString& link : links) EXPECT_TRUE(targets.contains(link)) << link.toStdString();
    EXPECT_EQ(html.indexOf(QStringLiteral("<h2")), html.indexOf(QStringLiteral("<h2 id=\"contents\"")))
        << "the contents come first";

    // Each contents link takes the viewer to its own place further down.
    QTextBrowser shown;
    shown.resize(640, 560);
    // The type is given explicitly because the .hlp suffix does not mark the file as HTML.
    shown.setSource(QUrl::fromLocalFile(file.fileName()), QTextDocument::HtmlResource);
    shown.show();
    int previous = -1;
    QStringList sections = links;  // in the order the contents list them
    // A section linked twice would fail the strictly rising check below, and so would a link back
    // to the contents at the top.
    sections.removeDuplicates();
    sections.removeAll(QStringLiteral("contents"));
    for (const QString& link : sections) {
        shown.scrollToAnchor(link);
        const int at = shown.verticalScrollBar()->value();
        EXPECT_GT(at, previous) << link.toStdString();
        // Scrolling stops at the maximum, so the last sections may all land there. With a maximum
        // of 900 and sections at 700, 950 and 980, the positions are 700, 900 and 900; previous
        // stays at 700, so both 900s pass.
        if (at < shown.verticalScrollBar()->maximum()) previous = at;
    }
    // The messages are looked up in the rendered text, so markup or entities do not matter, for
    // instance for the quotes in the R7 message.
    const QString text = shown.toPlainText();
    const char* messages[] = {
        "オリジナルCSVまだ読まれていません",
        "タイトル入力ください",
        "著作権表示入力ください",
        "R7の場合強制改行文字は\"／\"でなくていいですか",
        "は Shift-JIS で書けません",
        "グリッドインデックス が範囲を超えています",
        "ファイルが見つかりません",
        "不正なファイル名です",
        "オープンしたファイルが多すぎます",
        "ファイルへのアクセスが拒否されました",
        "ファイルの末尾以降を読み込みました",
        "ディスクがいっぱいです",
        "入力値が数値ではありません",
        "I/O エラー",
        "に書き込めません",
        "すでに起動を受けています",
        "Rowquill二重起動",
        "twp変換できません",
        "Inkmere",
        "CurFile",
        "TwpFile",
    };
    for (const char* m : messages) EXPECT_TRUE(text.contains(QString::fromUtf8(m))) << m;
}

}  // namespace
