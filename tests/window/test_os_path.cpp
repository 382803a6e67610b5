// File names between Qt and the system: the one conversion (ui/OsPath.h)
// and the window's commands on names that are not UTF-8, as a Linux file
// system may hold them (written under a Latin-1, EUC-JP or Shift-JIS
// locale).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTextBrowser>
#include <string>

#include "platform/profile.h"
#include "platform/program_dir.h"
#include "ui/HelpViewer.h"
#include "ui/OsPath.h"
#include "test_read_support.h"

namespace {

using rq::ui::osPath;
using rq::ui::qtPath;

// The bytes of a file, read with the system's own calls (QFile cannot
// name a file whose name is not UTF-8).
std::string systemRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return "<missing>";
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

void systemWrite(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

struct NameCase {
    const char* name;
    std::string bytes;
    bool utf8;  // well-formed UTF-8: Qt's own decoding gives the same text
};

const NameCase kNames[] = {
    {"ASCII", "/tmp/data.csv", true},
    {"Japanese", "/home/\xe5\xb1\xb1\xe7\x94\xb0/\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.csv", true},
    {"emoji whose low surrogate is DC80", "/x/\xf0\x9f\x92\x80.csv", true},
    {"largest code point", "/x/\xf4\x8f\xbf\xbf", true},
    {"Latin-1 e acute", "/x/caf\xe9.csv", false},
    {"EUC-JP", "/x/\xa5\xc7\xa1\xbc\xa5\xbf.csv", false},
    {"Shift-JIS", "/x/\x83\x66\x81\x5b\x83\x5e.csv", false},
    {"overlong slash", "/x/\xc0\xaf", false},
    {"UTF-8 of a surrogate", "/x/\xed\xa0\x80", false},
    {"above U+10FFFF", "/x/\xf4\x90\x80\x80", false},
    {"cut inside a character", "/x/\xe3\x83", false},
    {"lone continuation bytes", "/x/\x80\xbf", false},
    {"escapes beside an emoji", "\xff\xf0\x9f\x92\x80\xfe", false},
};

TEST(OsPathTest, EveryNameComesBackAsItsOwnBytes) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        const QString shown = qtPath(c.bytes);
        EXPECT_EQ(osPath(shown), c.bytes);
        if (c.utf8) {
            EXPECT_EQ(shown, QString::fromUtf8(c.bytes)) << "a UTF-8 name is shown as Qt shows it";
        } else {
            EXPECT_NE(shown, QString::fromUtf8(c.bytes));
            EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter)) << "no two names may look alike";
        }
    }
}

TEST(OsPathTest, NamesFromQtAreUtf8) {
    EXPECT_EQ(osPath(QStringLiteral("/tmp/データ 1.csv")), "/tmp/\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf 1.csv");
    EXPECT_EQ(osPath(QString::fromUtf8("\xf0\x9f\x92\x80")), "\xf0\x9f\x92\x80");
    EXPECT_EQ(osPath(QString()), "");
}

// A source and a target whose names are not UTF-8, through the read and
// save dialogs, the same-file check and the settings file.
TEST(OsPathTest, WindowReadsWritesAndRemembersNamesThatAreNotUtf8) {
    const std::string source = "caf\xe9 \xa5\xc7\xa1\xbc\xa5\xbf.csv";
    const std::string target = "r\xe9sum\xe9.twp";
    std::string sourcePath, targetPath;
    {
        rqtest::Session s;
        sourcePath = s.dir / source;
        targetPath = s.dir / target;
        systemWrite(sourcePath, "Name,Text,Keys\r\nApple,A red,fruit\r\n");
        s.read(qtPath(sourcePath));
        ASSERT_TRUE(s.boxes.empty()) << s.boxTexts().join('|').toStdString();
        EXPECT_EQ(s.w->document().path(), sourcePath);

        s.setTexts("T", "C", "");
        s.saveAnswers.push_back(qtPath(sourcePath));
        s.generate();
        ASSERT_EQ(s.boxes.size(), 1u) << "the source itself is refused as the target";
        EXPECT_EQ(s.boxes[0].caption, QStringLiteral("注意"));

        s.boxes.clear();
        s.saveAnswers.push_back(qtPath(targetPath));
        s.generate();
        EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join('|').toStdString();
        EXPECT_NE(systemRead(targetPath).find("Apple"), std::string::npos);
        EXPECT_EQ(systemRead(sourcePath).substr(0, 4), "Name");
    }  // the window writes the settings file as it goes

    const std::string settings = rq::settingsFilePath();
    EXPECT_EQ(rq::profile::readString(settings, "TWPsub", "CurFile", ""), sourcePath);
    EXPECT_EQ(rq::profile::readString(settings, "TWPsub", "TwpFile", ""), targetPath);
    const auto w = rqtest::newMainWindow();
    EXPECT_EQ(osPath(w->openDialog().fileName()), sourcePath);
    EXPECT_EQ(osPath(w->saveDialog().fileName()), targetPath);
}

// The help file in a program folder whose name is not UTF-8.
TEST(OsPathTest, HelpOpensFromAProgramFolderThatIsNotUtf8) {
    rqtest::ScratchFolder dir;
    const std::string folder = dir / "prog \xa5\xc4\xa1\xbc\xa5\xeb/";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    systemWrite(folder + "Rowquill.hlp", "<html><body><p>Rowquill guide</p></body></html>");
    const std::string saved = rq::programFolder();
    rq::overrideProgramFolder(folder);
    {
        rqtest::HookedDialogs dialogs;
        const auto w = rqtest::newMainWindow();
        w->helpCommand();
        const auto* browser = w->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->toPlainText().startsWith("Rowquill guide")) << browser->toPlainText().toStdString();
        EXPECT_EQ(osPath(rq::ui::helpLastPath()), folder + "Rowquill.hlp");
        rq::ui::helpResetForTests();
    }
    rq::overrideProgramFolder(saved);
}

}  // namespace
