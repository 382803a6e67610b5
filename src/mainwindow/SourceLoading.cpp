// The read command: the whole file into a table, its header line (row 0) into
// the three column choices, the table into the document the grid shows.
#include <QFileInfo>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <new>

#include "mainwindow/TRowquill.h"
#include "text/cp932.h"
#include "project/GenerationRules.h"
#include "project/PageInputs.h"
#include "source/SourceTable.h"
#include "ui/Application.h"
#include "ui/BusyCursor.h"
#include "ui/ModalWait.h"
#include "ui/OsPath.h"
#include "ui/RadioGroup.h"
#include "ui/ShownText.h"
#include "ui/StringGrid.h"

namespace rq {

namespace {

QString buttonCaption(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

// "/home/user/items.csv
//  UTF-8 → Shift-JIS、改行 LF"
// The name is the user's, not ours: a tooltip that looks like HTML is
// rendered as HTML, so the whole text goes through as plain text.
QString sourceToolTip(const QString& fileName, const SourceTable& table) {
    QString tip = QStringLiteral("%1\n%2、改行 %3")
                      .arg(ui::shownName(QFileInfo(fileName).absoluteFilePath()),
                           QString::fromUtf8(encodingLabel(table.format().encoding)),
                           table.format().lineEnd == LineEnd::Lf ? QStringLiteral("LF") : QStringLiteral("CR LF"));
    // A tab-separated file read by mistake is one column named after its
    // whole header line; it is read all the same, and the label says why.
    if (table.fieldCount(0) == 1 && table.cell(1, 0).find('\t') != std::string_view::npos)
        tip += QStringLiteral("\n見出し行にコンマがなく、タブがあります。タブ区切りのファイルではありませんか？"
                              "項目はコンマで区切ってください。");
    return ui::asRichTextPlain(tip);
}

}  // namespace

void TRowquill::readCommand() {
    if (openDialog_.choose(this).isNull()) return;
    readSource();
}

void TRowquill::readFile(const QString& fileName) {
    // As a confirmed open dialog would: the name becomes the dialog's, which
    // the settings file stores at the end of the run.
    openDialog_.setFileName(fileName);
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
    try {
        const SourceEncoding encoding = encodingChoice_;
        SourceTable table;
        ui::runModal([&table, &path, encoding] { table = SourceTable::load(path, encoding); });
        // A file without a data row (a header alone, an empty file) stops
        // here with the error the grid gives for its missing first data cell.
        if (!hasDataRow(table.rowCount(), table.fieldCount(0))) {
            refuseWithoutDataRow(fileName);
            return;
        }
        if (const QString tooLarge = ui::StringGrid::whyTooLarge(table); !tooLarge.isEmpty()) {
            refuseTooLarge(fileName, tooLarge);
            return;
        }
        try {
            showTable(fileName, std::move(path), std::move(table));
        } catch (const std::bad_alloc&) {
            // The column choices or the grid ran out part of the way: the
            // document still holds the table shown before, shown again whole
            // (the window as at start when nothing was read yet).
            grid_->clear();
            for (ui::RadioGroup* g : {titleGroup_, explanationGroup_, keywordGroup_}) g->clearItems();
            if (document_.loaded()) {
                offerColumns(document_.table());
                grid_->setTableWithLayout(document_.table());
                sourceNameButton_->show();
            }
            throw;
        }
    } catch (const std::bad_alloc&) {
        ui::MessageBox(QStringLiteral("メモリが足りないため読み込めません"), ui::applicationTitle(),
                       ui::MessageBoxFlags::Ok | ui::MessageBoxFlags::IconError,
                       QStringLiteral("ファイル: ") + ui::shownName(QFileInfo(fileName).absoluteFilePath()));
    }
}

void TRowquill::showTable(const QString& fileName, std::string path, SourceTable table) {
    sourceNameButton_->hide();
    offerColumns(table);
    // The grid lets go of the shown table before the document replaces it;
    // that table is freed when the read ends.
    grid_->clear();
    const SourceTable previous = document_.replace(std::move(path), std::move(table));
    grid_->setTableWithLayout(document_.table());

    sourceNameButton_->setText(buttonCaption(ui::shownName(QFileInfo(fileName).fileName())));
    sourceNameButton_->setToolTip(sourceToolTip(fileName, document_.table()));
    sourceNameButton_->show();
    if (preview_ != nullptr) preview_->refresh();
}

void TRowquill::refuseTooLarge(const QString& fileName, const QString& why) {
    ui::MessageBox(QStringLiteral("表が大きすぎるため、このウィンドウでは表示できません"), ui::applicationTitle(),
                   ui::MessageBoxFlags::Ok | ui::MessageBoxFlags::IconError,
                   QStringLiteral("ファイル: %1\n%2\nこのファイルは rowquill-cli で変換できます"
                                  "（表を表示せず、ファイルの大きさによらない少ないメモリで変換します）。")
                       .arg(ui::shownName(QFileInfo(fileName).absoluteFilePath()), why));
}

void TRowquill::refuseWithoutDataRow(const QString& fileName) {
    ui::MessageBox(ui::exceptionBoxText(QString::fromUtf8(ui::StringGrid::kIndexError)), ui::applicationTitle(),
                   ui::MessageBoxFlags::Ok | ui::MessageBoxFlags::IconError,
                   QStringLiteral("ファイル: %1\nデータ行がありません。見出し行だけのファイルと空のファイルは読み込めません。"
                                  "見出し行の次の行から、1 行に 1 ページ分の項目を書いてください。")
                       .arg(ui::shownName(QFileInfo(fileName).absoluteFilePath())));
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
