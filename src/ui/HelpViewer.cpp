#include "ui/HelpViewer.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <exception>

#include "platform/file_io.h"
#include "ui/CloseKeys.h"
#include "ui/OsPath.h"
#include "ui/ScreenArea.h"

namespace rq::ui {

namespace {

// The help file and everything it refers to are small; a larger one is
// refused rather than read (a link to /dev/zero or a log that keeps growing
// must not fill the memory).
constexpr std::size_t kHelpFileLimit = 16u << 20;

// The viewer's own pages for a help file it cannot show; shown in place of
// the file, so the user learns what went wrong without a modal box.
QString cannotOpenPage(const QString& path, const QString& reason) {
    return QStringLiteral(
               "<html><body><h3>ヘルプファイル %1 を開けません</h3>"
               "<p>%2</p>"
               "<p>ヘルプファイル Rowquill.hlp がプログラムと同じフォルダーにあり、"
               "読み取りできることを確かめてください。</p></body></html>")
        .arg(path.toHtmlEscaped(), reason.toHtmlEscaped());
}

QString tooLargePage(const QString& path) {
    return QStringLiteral(
               "<html><body><h3>ヘルプファイル %1 は大きすぎて表示できません</h3>"
               "<p>表示できるのは %2 MB までのファイルです。</p></body></html>")
        .arg(path.toHtmlEscaped())
        .arg(kHelpFileLimit >> 20);
}

// Reads every page and picture itself, through the program's own reader:
// regular files only (a FIFO would block the window, a device never ends),
// under the size limit. The help file is HTML whatever its extension, and a
// page that cannot be read turns into the viewer's own page instead of an
// empty view.
class HelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override {
        if (!name.isLocalFile()) return QTextBrowser::loadResource(type, name);
        const QString path = name.toLocalFile();
        const bool page = type == QTextDocument::HtmlResource;
        try {
            const ByteBuffer bytes = readWholeFile(osPath(path), kHelpFileLimit);
            return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
        } catch (const FileTooLarge&) {
            if (page) return tooLargePage(path);
        } catch (const std::exception& e) {
            if (page) return cannotOpenPage(path, QString::fromUtf8(e.what()));
        }
        return {};
    }
};

}  // namespace

class HelpViewer : public QWidget {
public:
    explicit HelpViewer(QWidget* owner) : QWidget(owner, Qt::Window) {
        setObjectName(QStringLiteral("helpViewer"));
        setWindowTitle(QStringLiteral("Rowquill ヘルプ"));
        setAttribute(Qt::WA_DeleteOnClose, false);
        if (owner) setWindowIcon(owner->windowIcon());

        auto* contents = new QPushButton(QStringLiteral("目次"), this);
        auto* back = new QPushButton(QStringLiteral("戻る"), this);
        auto* forward = new QPushButton(QStringLiteral("進む"), this);
        browser_ = new HelpBrowser(this);
        browser_->setObjectName(QStringLiteral("helpBrowser"));
        browser_->setOpenExternalLinks(true);
        back->setEnabled(false);
        forward->setEnabled(false);

        auto* buttons = new QHBoxLayout;
        buttons->addWidget(contents);
        buttons->addWidget(back);
        buttons->addWidget(forward);
        buttons->addStretch(1);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->addLayout(buttons);
        layout->addWidget(browser_, 1);

        connect(contents, &QPushButton::clicked, browser_, &QTextBrowser::home);
        connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
        connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
        connect(browser_, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
        connect(browser_, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
        resize(640, 560);

        closeOnEscAndCtrlW(this);
    }

    // Loads the file afresh (it may have changed since the last showing) and
    // shows its top, the contents.
    void showContents(const QString& path) {
        const QUrl url = QUrl::fromLocalFile(path);
        const bool sameFile = browser_->source().adjusted(QUrl::RemoveFragment) == url;
        browser_->setSource(url, QTextDocument::HtmlResource);
        if (sameFile) browser_->reload();  // the browser skips a source it already shows
        browser_->clearHistory();
        browser_->verticalScrollBar()->setValue(0);
        browser_->horizontalScrollBar()->setValue(0);
        placeOverOwnerOnce();
        show();
        raise();
        activateWindow();
    }

private:
    // The first showing centres the viewer over its owner, kept on the
    // owner's screen; later showings leave it where the user put it.
    void placeOverOwnerOnce() {
        if (placed_) return;
        placed_ = true;
        const QWidget* owner = parentWidget();
        if (!owner) return;
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(owner->frameGeometry().center());
        if (const QScreen* screen = owner->screen()) {
            const QRect area = placeableArea(*screen);
            // Never larger than the screen (a small one, or a large scale):
            // the frame, which the system knows once the window exists,
            // included.
            create();
            const QSize edges = frameGeometry().size() - geometry().size();
            resize(size().boundedTo(area.size() - edges));
            frame.setSize(size() + edges);
            frame.moveCenter(owner->frameGeometry().center());
            frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
            frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
        }
        move(frame.topLeft());
    }

    QTextBrowser* browser_ = nullptr;
    bool placed_ = false;
};

namespace {

struct HelpState {
    QPointer<HelpViewer> viewer;
    bool opened = false;
    QString lastPath;
};

HelpState& state() {
    static HelpState s;
    return s;
}

}  // namespace

void helpContents(QWidget* owner, const QString& path) {
    HelpState& s = state();
    if (s.viewer && s.viewer->parentWidget() != owner) {
        delete s.viewer.data();  // a new owner gets a viewer of its own
    }
    if (!s.viewer) s.viewer = new HelpViewer(owner);
    s.opened = true;
    s.lastPath = path;
    s.viewer->showContents(path);
}

void helpQuit() {
    HelpState& s = state();
    if (!s.opened) return;
    if (s.viewer) s.viewer->close();
}

bool helpWasOpened() { return state().opened; }

QString helpLastPath() { return state().lastPath; }

bool helpViewerVisible() {
    const HelpState& s = state();
    return s.viewer && s.viewer->isVisible();
}

void helpResetForTests() {
    HelpState& s = state();
    delete s.viewer.data();
    s.viewer = nullptr;
    s.opened = false;
    s.lastPath.clear();
}

}  // namespace rq::ui
