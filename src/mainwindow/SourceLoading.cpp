// The read command: the whole file into a table, its header line (row 0) into
// the three column choices, the table into the document the grid shows.
#include <QFileInfo>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>

#include "mainwindow/TRowquill.h"
#include "text/cp932.h"
#include "project/GenerationRules.h"
#include "project/PageInputs.h"
#include "source/SourceTable.h"
#include "ui/BusyCursor.h"
#include "ui/ModalWait.h"
#include "ui/OsPath.h"
#include "ui/RadioGroup.h"
#include "ui/StringGrid.h"

namespace rq {

namespace {

QString buttonCaption(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

// "/home/user/items.csv
//  UTF-8 → Shift-JIS、改行 LF"
QString sourceToolTip(const QString& fileName, const SourceFormat& format) {
    return QStringLiteral("%1\n%2、改行 %3")
        .arg(QFileInfo(fileName).absoluteFilePath(), QString::fromUtf8(encodingLabel(format.encoding)),
             format.lineEnd == LineEnd::Lf ? QStringLiteral("LF") : QStringLiteral("CR LF"));
}

}  // namespace

void TRowquill::readCommand() {
    if (openDialog_.choose(this).isNull()) return;
    readSource();
}

void TRowquill::readSource() {
    ui::BusyCursor busy;
    // The file is read and split off the window's thread, beside the table
    // the window shows, which it replaces only once the read has succeeded:
    // a read that fails in any way leaves the file loaded before (or the
    // window as at start) shown and usable.
    const QString fileName = openDialog_.fileName();
    std::string path = ui::osPath(fileName);
    const SourceEncoding encoding = encodingChoice_;
    SourceTable table;
    ui::runModal([&table, &path, encoding] { table = SourceTable::load(path, encoding); });
    // A file without a data row (a header alone, an empty file) stops here
    // with the error the grid gives for its missing first data cell.
    if (!hasDataRow(table.rowCount(), table.fieldCount(0))) ui::StringGrid::throwIndexError();

    sourceNameButton_->hide();
    offerColumns(table);
    // The grid lets go of the shown table before the document replaces it;
    // that table is freed when the read ends.
    grid_->clear();
    const SourceTable previous = document_.replace(std::move(path), std::move(table));
    grid_->setTableWithLayout(document_.table());

    sourceNameButton_->setText(buttonCaption(QFileInfo(fileName).fileName()));
    sourceNameButton_->setToolTip(sourceToolTip(fileName, document_.format()));
    sourceNameButton_->show();
    if (preview_ != nullptr) preview_->refresh();
}

void TRowquill::offerColumns(const SourceTable& table) {
    // Row 0 is the header line: every group offers each of its fields, in
    // header order.
    const std::size_t fields = table.fieldCount(0);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(fields));
    for (std::size_t c = 1; c <= fields; ++c)
        texts << QString::fromStdString(cp932::toUtf8(table.cell(c, 0)));
    for (ui::RadioGroup* g : {titleGroup_, explanationGroup_, keywordGroup_}) {
        g->clearItems();
        g->addItems(texts);
    }
    titleGroup_->setItemIndex(static_cast<int>(defaultColumn(PageColumn::Title, fields)) - 1);
    explanationGroup_->setItemIndex(static_cast<int>(defaultColumn(PageColumn::Explanation, fields)) - 1);
    keywordGroup_->setItemIndex(static_cast<int>(defaultColumn(PageColumn::Keywords, fields)) - 1);
}

}  // namespace rq
