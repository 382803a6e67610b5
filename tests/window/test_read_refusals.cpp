// Reads the window refuses after the file was read, and what it says: a
// file without a data row, a table larger than the grid can show, a read
// that runs out of memory. Each keeps the table shown before, and each box
// names the file and says why in the window's words. A tab-separated file is
// read, with a hint on the file label.
#include <sys/resource.h>

#include <QFileInfo>
#include <QTextDocument>
#include <fstream>
#include <string>

#include "test_read_support.h"

namespace {

using rqtest::kAppleAndPear;
using rqtest::ReadState;
using rqtest::Session;

QString nameLine(const QString& path) { return QStringLiteral("ファイル: ") + QFileInfo(path).absoluteFilePath(); }

QString toolTipText(const QString& tip) {
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

TEST(ReadRefusals, WithoutADataRowTheBoxKeepsItsTextAndSaysWhy) {
    for (const char* bytes : {"", "Name,Text\r\n"}) {
        Session s;
        s.read(s.file(QStringLiteral("before.csv"), kAppleAndPear));
        const ReadState before = ReadState::of(*s.w);
        const QString path = s.file(QStringLiteral("head.csv"), bytes);
        s.read(path);
        ASSERT_EQ(s.boxes.size(), 1u);
        EXPECT_EQ(s.boxes[0].text, QStringLiteral("グリッドインデックス が範囲を超えています."));
        const QStringList lines = s.boxes[0].informative.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.value(0), nameLine(path));
        EXPECT_TRUE(lines.value(1).startsWith(QStringLiteral("データ行がありません。"))) << lines.value(1).toStdString();
        EXPECT_EQ(ReadState::of(*s.w), before);
    }
}

TEST(ReadRefusals, ATableWiderThanTheGridIsRefusedNamingTheLimitAndTheCommandLineTool) {
    Session s;
    s.read(s.file(QStringLiteral("before.csv"), kAppleAndPear));
    const ReadState before = ReadState::of(*s.w);
    std::string wide;
    wide.reserve(2 * rq::ui::StringGrid::kMaxColumns + 8);
    // kMaxColumns fields: the grid's column count with its fixed column is
    // one past the limit.
    for (std::size_t i = 1; i < rq::ui::StringGrid::kMaxColumns; ++i) wide += "a,";
    wide += "a\r\n1\r\n";
    const QString path = s.file(QStringLiteral("wide.csv"), wide);
    s.read(path);
    ASSERT_EQ(s.boxes.size(), 1u);
    const QString info = s.boxes[0].informative;
    EXPECT_TRUE(info.startsWith(nameLine(path) + QLatin1Char('\n'))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("2,000,000"))) << info.toStdString();  // the columns
    EXPECT_TRUE(info.contains(QStringLiteral("1,999,999"))) << info.toStdString();  // the limit
    EXPECT_TRUE(info.contains(QStringLiteral("rowquill-cli"))) << info.toStdString();
    EXPECT_EQ(ReadState::of(*s.w), before);
}

// The address space the process has mapped, in bytes.
rlim_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    return 0;
}

TEST(ReadRefusals, OutOfMemoryNamesTheFileAndKeepsTheTable) {
    Session s;
    s.read(s.file(QStringLiteral("before.csv"), kAppleAndPear));
    const ReadState before = ReadState::of(*s.w);
    // 40 million fields need far more than the room left.
    const QString path = s.file(QStringLiteral("commas.csv"), "a\r\n" + std::string(40u << 20, ',') + "\r\n");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = mappedBytes() + (96u << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    s.read(path);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0].text, QStringLiteral("メモリが足りないため読み込めません"));
    EXPECT_EQ(s.boxes[0].informative, nameLine(path));
    EXPECT_EQ(ReadState::of(*s.w), before);
}

TEST(ReadRefusals, ATabSeparatedFileIsReadWithAHintOnTheLabel) {
    Session s;
    s.read(s.file(QStringLiteral("tabs.csv"), "Name\tText\r\nApple\tred\r\n"));
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_TRUE(toolTipText(s.ui.LabelBtn->toolTip()).contains(QStringLiteral("タブ区切り")));
    s.read(s.file(QStringLiteral("commas.csv"), kAppleAndPear));
    EXPECT_FALSE(toolTipText(s.ui.LabelBtn->toolTip()).contains(QStringLiteral("タブ区切り")));
}

}  // namespace
