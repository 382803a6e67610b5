// Rowquill: start-up, the single-instance guard and the end of a run.
//
// Order of a run: application object -> instance lock (or the refusal box)
// -> title -> main window (reads the settings file) -> About box (hidden)
// -> the window centred on screen -> event loop. At the end: About box,
// main window (writes the settings file), help viewer; the lock is freed by
// the kernel when the process ends.
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QStyleFactory>
#include <QTranslator>
#include <algorithm>
#include <exception>
#include <memory>

#include "ui/ProgramIcon.h"
#include "ui/WidgetReport.h"
#include "aboutbox/TAboutBox.h"
#ifndef Q_OS_WIN
#include "app/SignalExit.h"
#endif
#include "mainwindow/TRowquill.h"
#include "platform/console.h"
#include "platform/instance_lock.h"
#include "ui/Application.h"
#include "ui/HelpViewer.h"

namespace {

// Closing the main window ends the run even while another top-level window
// (the help viewer) is still open.
class EndOnClose : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched == rq::Rowquill) QCoreApplication::exit(0);
        return QObject::eventFilter(watched, event);
    }
};

// One look everywhere: Fusion, with plain text buttons in dialogs and
// message boxes (no stock pictures beside "OK").
class ShellStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_DialogButtonBox_ButtonsHaveIcons) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

void loadQtTranslations(QApplication& app) {
    // Qt's own dialogs and buttons speak the window's language.
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"), dir) || translator->load(QStringLiteral("qt_ja"), dir))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

void placeCentred(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    const QSize size = window.frameGeometry().size();
    window.move(area.left() + std::max(0, (area.width() - size.width()) / 2),
                area.top() + std::max(0, (area.height() - size.height()) / 2));
}

// The last-resort box for a failure that escapes start-up.
int startupFailed(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("アプリケーション エラー"), message,
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return 1;
}

// Ends the event loop (and any modal loop inside it) so the exit
// processing runs; used for the end-of-session signals.
void endSession() {
    if (rq::Rowquill != nullptr && rq::Rowquill->isVisible()) rq::Rowquill->close();
    QCoreApplication::exit(0);
}

void runExitProcessing() {
    delete rq::AboutBox;
    rq::AboutBox = nullptr;
    delete rq::Rowquill;  // writes the settings file
    rq::Rowquill = nullptr;
    rq::ui::helpQuit();
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file size limit a write fails and is reported like any write
    // error, instead of a signal ending the program silently.
    rq::console::reportFileSizeLimitAsError();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rowquill"));
    QApplication::setWindowIcon(rq::ui::programIcon());
    QApplication::setStyle(new ShellStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QApplication::setFont(rq::ui::windowFont(12));
    loadQtTranslations(app);
    rq::ui::reportWidgetsWhenAsked(app);

    rq::InstanceLock lock("rowquill");
    if (!lock.held()) {
        rq::ui::refuseSecondStart();
        return 0;
    }

    try {
        rq::ui::setApplicationTitle(QStringLiteral("Rowquill"));
#ifdef Q_OS_WIN
        // Windows ends a session through the session manager, and ends the
        // process soon after: the exit processing (the settings file) runs
        // here, before the answer goes back to the system.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
            manager.setRestartHint(QSessionManager::RestartNever);
            endSession();
            runExitProcessing();
        });
#else
        rq::SignalExit exitSignals(endSession);
        QObject::connect(&app, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
            // The session manager's "die" ends the loop through a quit, which
            // runs the exit processing below; nothing to save ahead of it.
            manager.setRestartHint(QSessionManager::RestartNever);
        });
#endif

        rq::Rowquill = new rq::TRowquill;
        rq::AboutBox = new rq::TAboutBox(rq::Rowquill);
        rq::AboutBox->hide();

        EndOnClose endOnClose;
        rq::Rowquill->installEventFilter(&endOnClose);
        placeCentred(*rq::Rowquill);
        rq::Rowquill->focusReadButton();
        rq::Rowquill->show();
        rq::Rowquill->activateWindow();
        QApplication::exec();

        // At the end of a Windows session the exit processing has already
        // run (the main window is gone) before the loop returns.
        if (rq::Rowquill != nullptr) rq::Rowquill->removeEventFilter(&endOnClose);
        runExitProcessing();
    } catch (const std::exception& e) {
        return startupFailed(QString::fromUtf8(e.what()));
    } catch (...) {
        return startupFailed(QStringLiteral("unknown error"));
    }
    return 0;
}
