// Dropping a file on the main window: one local file is read exactly as the
// read command reads the file chosen in its open dialog.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "mainwindow/TRowquill.h"
#include "ui/Application.h"
#include "ui/ModalWait.h"
#include "ui/OsPath.h"

namespace rq {

namespace {

const QString kDropCaption = QStringLiteral("ドロップできません");

// Anything that may carry file names is let in; the drop itself decides.
bool mayCarryFiles(const QMimeData* mime) { return mime != nullptr && (mime->hasUrls() || mime->hasText()); }

// The name of the file on this computer that a dropped URL names, or empty
// when it names none. A "file" URL with a host names another computer's file
// ("localhost" is this one). A name holding NUL (%00) names no file at all:
// passed on, the system would end it at the NUL and read another file.
QString localFileOf(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    QUrl local = url;
    if (local.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) local.setHost(QString());
    if (!local.host().isEmpty()) return {};
    // The path's own bytes: toLocalFile() decodes them as UTF-8 and puts a
    // replacement mark for each byte that is not, which names another file
    // (a name written under a Latin-1 or EUC-JP locale). Such a name goes
    // through qtPath, which keeps every byte.
    const QByteArray bytes = QByteArray::fromPercentEncoding(local.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.contains('\0')) return {};
    if (bytes.isValidUtf8()) return local.toLocalFile();
    return ui::qtPath(bytes.toStdString());
}

}  // namespace

void TRowquill::dragEnterEvent(QDragEnterEvent* event) {
    if (!ui::modalWaitActive() && mayCarryFiles(event->mimeData())) event->acceptProposedAction();
}

void TRowquill::dragMoveEvent(QDragMoveEvent* event) {
    if (!ui::modalWaitActive() && mayCarryFiles(event->mimeData())) event->acceptProposedAction();
}

void TRowquill::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // The drag source waits for the drop to finish; the read runs after it,
    // from the event loop.
    QTimer::singleShot(0, this, [this, urls] { ui::guarded([this, &urls] { dropFiles(urls); }); });
}

void TRowquill::dropFiles(const QList<QUrl>& urls) {
    if (urls.size() > 1) {
        ui::MessageBox(
            QStringLiteral("ファイルは 1 つずつドロップしてください（%1 個のファイルがドロップされました）。")
                .arg(urls.size()),
            kDropCaption, ui::MessageBoxFlags::Ok);
        return;
    }
    const QString name = urls.isEmpty() ? QString() : localFileOf(urls.front());
    if (name.isEmpty()) {
        const QString what =
            urls.isEmpty() ? QStringLiteral("ファイルではないもの") : urls.front().toDisplayString();
        ui::MessageBox(QStringLiteral("ドロップされた %1 はこのコンピューター上のファイルではありません。"
                                      "読み込めるのはローカルのファイル 1 つだけです。")
                           .arg(what),
                       kDropCaption, ui::MessageBoxFlags::Ok);
        return;
    }
    readFile(name);
}

}  // namespace rq
