// Files dropped on the main window: one local file is read like the read
// command; anything else is refused.
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <functional>
#include <string>

#include "platform/program_dir.h"
#include "test_read_support.h"

namespace {

using rqtest::kAppleAndPear;
using rqtest::readBytes;
using rqtest::ReadState;
using rqtest::Session;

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
        {"good file", kAppleAndPear},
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
        EXPECT_EQ(dropped.w->openDialog().fileName(), path);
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
    viaDialog.read(viaDialog.file(QStringLiteral("source.csv"), kAppleAndPear));
    const ReadState expected = ReadState::of(*viaDialog.w);
    viaDialog.w.reset();

    Session dropped;
    const QString path = dropped.file(QStringLiteral("source.csv"), kAppleAndPear);
    QUrl url = QUrl::fromLocalFile(path);
    url.setHost(QStringLiteral("localhost"));
    dropUrls(*dropped.w, {url});
    EXPECT_TRUE(dropped.boxes.empty()) << dropped.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(ReadState::of(*dropped.w), expected);
    EXPECT_EQ(dropped.w->openDialog().fileName(), path);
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
             m->setUrls({QUrl::fromLocalFile(s.file("a.csv", kAppleAndPear)),
                         QUrl::fromLocalFile(s.file("b.csv", kAppleAndPear))});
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
        s.read(s.file("first.csv", kAppleAndPear));
        const ReadState before = ReadState::of(*s.w);
        const QString fileName = s.w->openDialog().fileName();
        std::unique_ptr<QMimeData> mime(c.mime(s));
        drop(*s.w, mime.get());
        EXPECT_EQ(ReadState::of(*s.w), before);
        EXPECT_EQ(s.w->openDialog().fileName(), fileName);
        EXPECT_EQ(s.boxes.size(), 1u);
        if (s.boxes.size() != 1u) continue;
        EXPECT_EQ(s.boxes[0].caption, QStringLiteral("ドロップできません"));
        EXPECT_TRUE(s.boxes[0].text.contains(QString::fromUtf8(c.mentions))) << s.boxes[0].text.toStdString();
    }
}

}  // namespace

namespace {

// A name written under another locale is not UTF-8; a file manager sends
// its bytes percent-encoded, and the window reads that very file.
TEST(FileDropTest, ANameThatIsNotUtf8IsReadByItsBytes) {
    Session s;
    const std::string name = s.dir / "bad\xFF\xFE.csv";
    rq::testing::writeFile(name, kAppleAndPear);
    const QUrl url = QUrl::fromEncoded("file://" + QByteArray::fromStdString(name).toPercentEncoding("/"));
    ASSERT_TRUE(url.isValid());
    dropUrls(*s.w, {url});
    EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(s.w->document().loaded());
    EXPECT_EQ(s.w->document().path(), name);
}

}  // namespace
