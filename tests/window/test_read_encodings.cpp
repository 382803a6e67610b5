// tests/golden/source_cases.tsv through the window: the encoding chosen in
// "ファイル" › "文字コード", the read command, the generate command.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QStringList>
#include <QTextDocument>

#include "GoldenTable.h"
#include "test_read_support.h"

namespace {

using rqtest::readBytes;
using rqtest::Session;

struct SourceCase {
    QString name, source, encoding, expected;
};

// The cases of the table (GoldenTable.h) in Qt's terms.
std::vector<SourceCase> sourceCases() {
    std::vector<SourceCase> out;
    for (const rq::testing::SourceCase& c : rq::testing::sourceCases(ROWQUILL_GOLDEN))
        out.push_back({QString::fromStdString(c.name), QString::fromStdString(c.source),
                       QString::fromStdString(c.encoding), QString::fromStdString(c.expected)});
    return out;
}

QAction* encodingItem(const rqtest::Controls& ui, const QString& encoding) {
    if (encoding == "shift-jis") return ui.EncodingShiftJis1;
    if (encoding == "utf-8") return ui.EncodingUtf81;
    return ui.EncodingAuto1;
}

TEST(ReadEncodingsTest, SourceCasesThroughTheWindow) {
    const std::vector<SourceCase> cases = sourceCases();
    ASSERT_GE(cases.size(), 7u);
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Session s;
        // Another choice first, so that the case's own item is really chosen.
        (c.encoding == "utf-8" ? s.ui.EncodingShiftJis1 : s.ui.EncodingUtf81)->trigger();
        encodingItem(s.ui, c.encoding)->trigger();
        ASSERT_TRUE(encodingItem(s.ui, c.encoding)->isChecked());

        const QString source = QStringLiteral(ROWQUILL_TEST_DATA "/") + c.source;
        s.read(source);
        s.setTexts(QStringLiteral("表の手引き"), QStringLiteral("(c) 2024 Rowquill"), QStringLiteral("／"));
        const QString out = s.path(c.name + ".twp");
        if (c.expected.startsWith('!')) {
            // Shown as any read failure: the default error box; nothing loaded.
            EXPECT_EQ(s.boxTexts(), QStringList{c.expected.mid(1) + "."});
            ASSERT_EQ(s.boxes.size(), 1u);
            EXPECT_EQ(s.boxes[0].caption, "Rowquill");
            EXPECT_FALSE(s.w->document().loaded());
            EXPECT_FALSE(s.ui.LabelBtn->isVisibleTo(s.w->clientArea()));
            EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).rowCount(), 1);
            s.boxes.clear();
            s.saveAnswers.push_back(out);
            s.generate();
            EXPECT_EQ(s.boxTexts(), QStringList{"オリジナルCSVまだ読まれていません"});
            EXPECT_FALSE(QFileInfo::exists(out));
            continue;
        }
        EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join("|").toStdString();
        s.saveAnswers.push_back(out);
        s.generate();
        EXPECT_TRUE(s.boxes.empty()) << s.boxTexts().join("|").toStdString();
        EXPECT_EQ(readBytes(out), readBytes(QStringLiteral(ROWQUILL_GOLDEN "/") + c.expected));
        // The label under the read button: the name, and the whole path with
        // the encoding as its tooltip.
        const bool utf8 = c.encoding == "utf-8" || (c.source.startsWith("utf8") && c.encoding == "auto");
        const bool lf = c.source.contains("_lf") && !c.source.contains("inner");
        EXPECT_EQ(s.ui.LabelBtn->text(), c.source);
        // The tooltip is wrapped as plain text; what it shows is compared.
        QTextDocument tip;
        tip.setHtml(s.ui.LabelBtn->toolTip());
        EXPECT_EQ(tip.toPlainText(),
                  QFileInfo(source).absoluteFilePath() + "\n" +
                      (utf8 ? QStringLiteral("UTF-8 → Shift-JIS") : QStringLiteral("Shift-JIS")) + "、改行 " +
                      (lf ? "LF" : "CR LF"));
    }
}

// The choice holds for the run: every later read uses it until another is
// chosen.
TEST(ReadEncodingsTest, TheChoiceHoldsForLaterReads) {
    Session s;
    const QString utf8 = QStringLiteral(ROWQUILL_TEST_DATA "/utf8_lf.csv");
    s.ui.EncodingShiftJis1->trigger();
    s.read(utf8);
    s.read(utf8);
    EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).cell(1, 1),
              QString::fromUtf8("陦ｨ險育ｮ\uFFFD"));  // UTF-8 bytes drawn as CP932
    s.ui.EncodingAuto1->trigger();
    s.read(utf8);
    EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).cell(1, 1), QString::fromUtf8("表計算"));
    EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).colWidth(1), 48);  // 6 CP932 bytes
    EXPECT_TRUE(s.boxes.empty());
}

}  // namespace
