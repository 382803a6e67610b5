// Names and cells nobody here wrote, through every place the window shows
// them: the file label and its tooltip, the error box's informative text,
// the column choices, the grid's headers and cells, the page preview. Each
// place shows the text it was given (a file name as one line, its controls
// as \xHH) and never takes it as markup: a tooltip that looked like HTML
// would be rendered, and "<img src=...>" would make the window read a file.
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <string>
#include <vector>

#include "commonutil/DisplayText.h"
#include "mainwindow/PagePreview.h"
#include "test_read_support.h"

namespace {

using rqtest::kAppleAndPear;
using rqtest::Session;

// A document that records what it would load instead of loading it.
class RecordingDocument : public QTextDocument {
public:
    QStringList loaded;

protected:
    QVariant loadResource(int, const QUrl& name) override {
        loaded << name.toString();
        return {};
    }
};

// What a tooltip shows, read the way Qt reads it: as rich text when it
// merely looks like HTML.
QString shownToolTip(const QString& tip, QStringList& loaded) {
    if (!Qt::mightBeRichText(tip)) return tip;
    RecordingDocument doc;
    doc.setHtml(tip);
    loaded << doc.loaded;
    return doc.toPlainText();
}

QString oneLine(const QString& name) { return QString::fromStdString(rq::displayText(rqtest::osPath(name))); }

struct NameCase {
    const char* what;
    QString name;  // relative to the scratch folder; a "/" in it makes folders
};

std::vector<NameCase> hostileNames() {
    QString deep;
    for (int i = 0; i < 19; ++i) deep += QString(200, QLatin1Char('n')) + QLatin1Char('/');
    return {
        {"huge red type", QStringLiteral("<font color=red size=7>big.csv")},
        {"a picture elsewhere", QStringLiteral("<img src=\"/usr/share/pixmaps/any.png\">.csv")},
        {"the endless device", QStringLiteral("<img src=\"/dev/zero\">.csv")},
        {"an entity", QStringLiteral("&amp;.csv")},
        {"a tag", QStringLiteral("<b>bold</b>.csv")},
        {"a newline", QStringLiteral("first\nsecond.csv")},
        {"a tab", QStringLiteral("a\tb.csv")},
        {"a bidi override", QStringLiteral("report\u202Evsc.exe.csv")},
        {"4,000 bytes", deep + QString(150, QLatin1Char('m')) + QStringLiteral(".csv")},
    };
}

TEST(HostileNames, EveryPlaceShowsTheNameAsGivenAndReadsNoFile) {
    for (const NameCase& c : hostileNames()) {
        SCOPED_TRACE(c.what);
        Session s;
        const QString path = s.path(c.name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        s.file(c.name, kAppleAndPear);
        s.read(path);
        ASSERT_TRUE(s.boxes.empty()) << s.boxes.front().text.toStdString();

        const QString fileName = QFileInfo(path).fileName();
        EXPECT_EQ(s.ui.LabelBtn->text(), oneLine(fileName).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QStringList loaded;
        const QString tip = shownToolTip(s.ui.LabelBtn->toolTip(), loaded);
        EXPECT_EQ(tip.section(QLatin1Char('\n'), 0, 0), oneLine(QFileInfo(path).absoluteFilePath()));
        EXPECT_EQ(tip.count(QLatin1Char('\n')), 1) << tip.toStdString();
        EXPECT_TRUE(loaded.isEmpty()) << loaded.join(QLatin1Char(' ')).toStdString();

        // The error box for the same name gone: its name line is one line.
        s.read(path + QStringLiteral(".gone"));
        ASSERT_EQ(s.boxes.size(), 1u);
        const QStringList lines = s.boxes.front().informative.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << s.boxes.front().informative.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("ファイル: ") + oneLine(QFileInfo(path).absoluteFilePath() + ".gone"));
    }
}

TEST(HostileNames, CellsAndHeaderFieldsAreShownAsTheirText) {
    // Cells are CP932 text: what a header or cell may hold of the names
    // above (no quotes, which the field rules take for themselves).
    const QString cells[] = {
        QStringLiteral("<font color=red size=7>big"), QStringLiteral("<img src=/dev/zero>"),
        QStringLiteral("&amp;"), QStringLiteral("<b>bold</b>"), QStringLiteral("first\nsecond"),
        QStringLiteral("a\tb,second"),
    };
    for (const QString& cell : cells) {
        SCOPED_TRACE(cell.toStdString());
        Session s;
        const std::string field = cell.toStdString();
        s.file(QStringLiteral("t.csv"), field + "," + field + "\r\n" + field + "," + field + "\r\n");
        s.read(s.path(QStringLiteral("t.csv")));
        ASSERT_TRUE(s.boxes.empty()) << s.boxes.front().text.toStdString();
        const QString first = cell.section(QLatin1Char(','), 0, 0);

        EXPECT_EQ(s.ui.TitleGroup->item(0), first);
        EXPECT_EQ(s.ui.StringGrid1->model()->headerData(0, Qt::Horizontal).toString(), first);
        EXPECT_EQ(rqtest::GridTerms(*s.ui.StringGrid1).cell(1, 1), first);

        s.ui.PagePreview1->trigger();
        auto* preview = qobject_cast<rq::PagePreview*>(s.w->pagePreview());
        ASSERT_NE(preview, nullptr);
        preview->refresh();
        EXPECT_TRUE(preview->view()->toPlainText().contains(first.simplified()))
            << preview->view()->toPlainText().toStdString();
    }
}

}  // namespace
