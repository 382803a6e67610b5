#include "mainwindow/PagePreview.h"

#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "mainwindow/SourceDocument.h"
#include "platform/cp932.h"
#include "project/PageView.h"
#include "project/ProjectWriter.h"
#include "ui/Application.h"

namespace rq {

namespace {

QString html(std::string_view cp932Bytes) {
    return QString::fromStdString(cp932::toUtf8(cp932Bytes)).toHtmlEscaped();
}

const QString kNoRows = QStringLiteral(
    "<p>表示できるページがありません。</p>"
    "<p>「OriginalCSV読み込み」でデータ行のあるヘルプ原料ファイルを読み込むと、"
    "表で選んだ行のページがここに表示されます。</p>");

}  // namespace

PagePreview::PagePreview(QWidget* owner, const SourceDocument& document, const PageChoices& choices)
    : QWidget(owner, Qt::Window), document_(document), choices_(choices) {
    setObjectName(QStringLiteral("PagePreview"));
    setWindowTitle(QStringLiteral("ページのプレビュー"));
    setWindowIcon(owner->windowIcon());
    setFont(ui::windowFont(12));
    view_ = new QTextBrowser(this);
    view_->setObjectName(QStringLiteral("PagePreviewView"));
    view_->setOpenLinks(false);
    view_->document()->setDocumentMargin(10);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(480, 360);
}

void PagePreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

std::string PagePreview::currentPage() const {
    const SourceTable& table = document_.table();
    if (table.rowCount() < 2) return {};
    PageInputs in;
    choices_.setChosenColumns(in);
    // A break text CP932 cannot hold matches nothing (twp作成 refuses it).
    cp932::Encoded breakText = cp932::fromUtf8(choices_.lineBreakText().toStdString());
    if (breakText.ok()) in.lineBreakText = std::move(breakText.bytes);
    const std::size_t row = static_cast<std::size_t>(std::max(1, choices_.currentRow()));
    return projectPage(table, in, row, kCellBytes);
}

bool PagePreview::refresh() {
    if (!isVisible() && shown_) return false;
    std::string page = currentPage();
    if (shown_ && page == page_) return false;
    page_ = std::move(page);
    shown_ = true;
    render();
    return true;
}

void PagePreview::render() {
    const std::optional<PageView> page = parsePage(page_);
    if (!page) {
        view_->setHtml(kNoRows);
        return;
    }
    QString body;
    // The title line's style: bold italic, 16 points.
    body += QStringLiteral("<p style=\"font-size:16pt; margin-bottom:8px\"><b><i>%1</i></b></p>")
                .arg(html(page->title));
    QStringList lines;
    for (const std::string& line : page->explanation) lines << html(line);
    body += QStringLiteral("<p>%1</p>").arg(lines.join(QStringLiteral("<br>")));
    if (page->separator) body += QStringLiteral("<hr>");
    for (const auto& [label, value] : page->fields)
        body += QStringLiteral(
                    "<p style=\"margin-top:6px\"><b><i>%1</i></b><br>"
                    "&nbsp;&nbsp;&nbsp;&nbsp;%2</p>")
                    .arg(html(label), html(value));
    view_->setHtml(QStringLiteral("<html><body>%1</body></html>").arg(body));
}

}  // namespace rq
