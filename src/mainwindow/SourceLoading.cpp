// The read command: the header line into the three column choices, then the
// whole file into the grid.
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>

#include "mainwindow/SourceState.h"
#include "mainwindow/TRowquill.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "project/PageInputs.h"
#include "source/SourceHeader.h"
#include "source/SourceTable.h"
#include "ui/BusyCursor.h"
#include "ui/ModalWait.h"
#include "ui/RadioGroup.h"
#include "ui/StringGrid.h"

namespace rq {

namespace {

// File names are the operating system's bytes, not CP932.
std::string osPath(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }

QString buttonCaption(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

// "/home/user/items.csv
//  UTF-8 → Shift-JIS、改行 LF"
QString sourceToolTip(const QString& fileName, const SourceFormat& format) {
    return QStringLiteral("%1\n%2、改行 %3")
        .arg(QFileInfo(fileName).absoluteFilePath(), QString::fromUtf8(encodingLabel(format.encoding)),
             format.lineEnd == LineEnd::Lf ? QStringLiteral("LF") : QStringLiteral("CR LF"));
}

}  // namespace

void TRowquill::OriginalCSVReadBtnClick() {
    if (!OpenDialog1.Execute(this)) return;
    readSource();
}

void TRowquill::readSource() {
    ui::BusyCursor busy;
    // Whatever fails from here on leaves nothing to generate from.
    CsvLoaded = false;

    // The header alone first: a file that cannot be read changes nothing else.
    // A file without line breaks is all header, so this too runs off the
    // window's thread.
    const std::string path = osPath(OpenDialog1.FileName);
    const SourceEncoding encoding = SourceEncodingChoice;
    ui::runModal([this, &path, encoding] {
        const std::string head = readHeaderLine(path, encoding);
        HeaderCount = CommonUtil1.CsvSplit(head, HeaderFields);
    });

    LabelBtn->hide();
    ui::RadioGroup* const groups[] = {TitleGroup, ExpGroup, keygroup};
    QStringList texts;
    texts.reserve(HeaderCount);
    for (int i = 0; i < HeaderCount; ++i)
        texts << QString::fromStdString(cp932::toUtf8(HeaderFields[static_cast<std::size_t>(i)]));
    // Every group offers every header field, in header order.
    for (ui::RadioGroup* g : groups) {
        g->clearItems();
        g->addItems(texts);
    }
    const auto fields = static_cast<std::size_t>(HeaderCount);
    TitleGroup->setItemIndex(static_cast<int>(defaultColumn(PageColumn::Title, fields)) - 1);
    ExpGroup->setItemIndex(static_cast<int>(defaultColumn(PageColumn::Explanation, fields)) - 1);
    keygroup->setItemIndex(static_cast<int>(defaultColumn(PageColumn::Keywords, fields)) - 1);

    RereadCSV(OpenDialog1.FileName);

    CsvLoaded = true;
    LabelBtn->setText(buttonCaption(QFileInfo(OpenDialog1.FileName).fileName()));
    LabelBtn->setToolTip(sourceToolTip(OpenDialog1.FileName, StringGrid1->table().format()));
    LabelBtn->show();
}

void TRowquill::RereadCSV(const QString& fileName) {
    // The grid shows one empty cell from here on; the table it showed is
    // freed by the worker, just before the new one is built. Pages freed on
    // one processor and then asked for on another tend to come as fresh
    // pages that the kernel clears first, which for a table of hundreds of
    // megabytes can take as long as the read; freed on the loading thread,
    // the old table's pages serve the new one.
    SourceTable previous = StringGrid1->takeTable();
    const std::string path = osPath(fileName);
    if (!fileExists(path)) return;
    ui::BusyCursor busy;
    // The file is read and split off the window's thread; the grid takes
    // the finished table here.
    SourceTable table;
    const SourceEncoding encoding = SourceEncodingChoice;
    ui::runModal([&table, &previous, &path, encoding] {
        { const SourceTable gone = std::move(previous); }
        table = SourceTable::load(path, encoding);
    });
    // A file of fewer than two lines has no cell (1, 1): the grid refuses
    // it, and the table stays as loaded, without its layout.
    StringGrid1->setTableWithLayout(std::move(table));
}

}  // namespace rq
