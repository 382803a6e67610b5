#include "mainwindow/PagePreview.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "mainwindow/SourceDocument.h"
#include "text/cp932.h"
#include "project/PageView.h"
#include "project/ProjectWriter.h"
#include "ui/Application.h"
#include "ui/CloseKeys.h"
#include "ui/ScreenArea.h"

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

// A tool window of the owner's: the system keeps it above the main window
// (transient for it) while both are open, and it closes with it.
PagePreview::PagePreview(QWidget* owner, const SourceDocument& document, const PageChoices& choices)
    : QWidget(owner, Qt::Tool), document_(document), choices_(choices) {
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
    resize(kPreferredSize);
    ui::closeOnEscAndCtrlW(this);
}

namespace {

constexpr int kGap = 8;

// `pos` moved so that `length` fits between `low` and `high` (exclusive);
// a length longer than that keeps its start at `low`.
int clampInto(int pos, int length, int low, int high) { return std::max(low, std::min(pos, high - length)); }

// A frame of `size` beside `keep` within `area`, not overlapping it: to its
// right, else its left (top edges level), else made narrower (not below
// `least`) on the side with more room, else below it, else above it (left
// edges level), else made lower on the side with more room. Nothing when no
// side holds even `least`.
std::optional<QRect> besideOf(const QRect& keep, QSize size, const QSize& least, const QRect& area) {
    const int rightRoom = area.right() - keep.right() - kGap;
    const int leftRoom = keep.left() - kGap - area.left();
    const auto sideways = [&](bool right, int width) {
        // Moved in only where `keep` lies off the area on the far side:
        // away from it.
        const int x = clampInto(right ? keep.right() + 1 + kGap : keep.left() - kGap - width, width, area.left(),
                                area.right() + 1);
        return QRect(x, clampInto(keep.top(), size.height(), area.top(), area.bottom() + 1), width,
                     size.height());
    };
    if (rightRoom >= size.width()) return sideways(true, size.width());
    if (leftRoom >= size.width()) return sideways(false, size.width());
    const bool right = rightRoom >= leftRoom;
    if (const int room = right ? rightRoom : leftRoom; room >= least.width()) return sideways(right, room);

    const int belowRoom = area.bottom() - keep.bottom() - kGap;
    const int aboveRoom = keep.top() - kGap - area.top();
    const auto vertically = [&](bool below, int height) {
        const int y = clampInto(below ? keep.bottom() + 1 + kGap : keep.top() - kGap - height, height, area.top(),
                                area.bottom() + 1);
        return QRect(clampInto(keep.left(), size.width(), area.left(), area.right() + 1), y, size.width(),
                     height);
    };
    if (belowRoom >= size.height()) return vertically(true, size.height());
    if (aboveRoom >= size.height()) return vertically(false, size.height());
    const bool below = belowRoom >= aboveRoom;
    if (const int room = below ? belowRoom : aboveRoom; room >= least.height()) return vertically(below, room);
    return std::nullopt;
}

}  // namespace

QRect PagePreview::placement(const QRect& owner, const QRect& controls, const QSize& size, const QSize& least,
                             const QRect& area) {
    // Never larger than the screen's available part, so always whole on it.
    const QSize fits = size.boundedTo(area.size());
    const QSize smallest = least.boundedTo(fits);
    if (auto beside = besideOf(owner, fits, smallest, area)) return *beside;
    // No room outside the window: over it, but clear of its buttons.
    if (!controls.isEmpty())
        if (auto beside = besideOf(controls, fits, smallest, area)) return *beside;
    // Not even that: on the side with more room, moved in until whole.
    const int x = area.right() - owner.right() >= owner.left() - area.left() ? owner.right() + 1 + kGap
                                                                             : owner.left() - kGap - fits.width();
    return QRect(clampInto(x, fits.width(), area.left(), area.right() + 1),
                 clampInto(owner.top(), fits.height(), area.top(), area.bottom() + 1), fits.width(), fits.height());
}

void PagePreview::placeBesideOwner() {
    const QWidget* owner = parentWidget();
    const QScreen* screen = owner->screen();
    if (screen == nullptr) return;
    // The system knows the frame of a window that exists (Windows at once;
    // X11 only once a window manager has framed it): before its first
    // showing the preview is made, so that its own frame is counted.
    create();
    // Where the frame is still unknown, the owner's is the likely one.
    QSize frame = frameGeometry().size() - geometry().size();
    if (!isVisible() && frame.isNull()) frame = owner->frameGeometry().size() - owner->geometry().size();
    // The buttons of the owner's window (the file name shown under the
    // read button is one too; a view's parts, such as the grid's corner,
    // are not), on the screen: what the preview must leave uncovered even
    // when it has to go over the window.
    const auto inView = [owner](const QWidget* w) {
        for (w = w->parentWidget(); w != nullptr && w != owner; w = w->parentWidget())
            if (qobject_cast<const QAbstractScrollArea*>(w) != nullptr) return true;
        return false;
    };
    QRect controls;
    for (const QAbstractButton* b : owner->findChildren<QAbstractButton*>())
        if (b->window() == owner && b->isVisible() && !inView(b))
            controls |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
    // A tool window's frame as the system draws it can be a few pixels
    // wider than the frame counted above (under Wine at 150 % and 200 %,
    // 3 to 4 pixels a side): the preview keeps a gap from the screen's
    // edges as it does from the window, so such a frame stays on the screen.
    const QRect area = ui::placeableArea(*screen).adjusted(kGap, kGap, -kGap, -kGap);
    const QRect at = placement(owner->frameGeometry(), controls, kPreferredSize + frame, kLeastSize + frame, area);
    resize(at.size() - frame);
    move(at.topLeft());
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
