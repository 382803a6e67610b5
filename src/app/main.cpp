// Rowquill: start-up, the single-instance guard and the end of a run.
//
// Order of a run: application object -> instance lock (or the refusal box)
// -> title -> main window (reads the settings file, then makes its About
// box, hidden) -> the window centred on screen -> event loop, whose first
// step reads the file the program was started with. A second copy refuses
// to start whatever it was given; the running one is not handed the file. At the end:
// the main window (its About box first, then it writes the settings file),
// help viewer; the lock is freed by the kernel when the process ends.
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
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <exception>
#include <memory>

#include "app/StartArguments.h"
#include "ui/ProgramIcon.h"
#include "ui/WidgetReport.h"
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
    explicit EndOnClose(QWidget& mainWindow) : mainWindow_(&mainWindow) { mainWindow.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched == mainWindow_) QCoreApplication::exit(0);
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* mainWindow_;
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
// processing runs; used for the end of a session.
void endSession(const std::unique_ptr<rq::TRowquill>& window) {
    if (window != nullptr && window->isVisible()) window->close();
    QCoreApplication::exit(0);
}

// The file named at start is read once the window is up, so its boxes (an
// I/O error, the refusal of other arguments) have the window as owner.
void readStartArguments(rq::TRowquill& window, const rq::StartArguments& start) {
    switch (start.kind) {
    case rq::StartArguments::Kind::None:
        return;
    case rq::StartArguments::Kind::File:
        QTimer::singleShot(0, &window, [&window, file = start.file] {
            rq::ui::guarded([&window, &file] { window.readFile(file); });
        });
        return;
    case rq::StartArguments::Kind::Refused:
        QTimer::singleShot(0, &window, [refused = start.refused] { rq::refuseStartArguments(refused); });
        return;
    }
}

void runExitProcessing(std::unique_ptr<rq::TRowquill>& window) {
    window.reset();  // writes the settings file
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
    const rq::StartArguments start = rq::parseStartArguments(rq::programArguments(argc, argv));

    rq::InstanceLock lock("rowquill");
    if (!lock.held()) {
        rq::ui::refuseSecondStart();
        return 0;
    }

    // The main window of the run; empty once the exit processing has run.
    std::unique_ptr<rq::TRowquill> window;
    try {
        rq::ui::setApplicationTitle(QStringLiteral("Rowquill"));
#ifdef Q_OS_WIN
        // Windows ends a session through the session manager, and ends the
        // process soon after: the exit processing (the settings file) runs
        // here, before the answer goes back to the system.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, [&window](QSessionManager& manager) {
            manager.setRestartHint(QSessionManager::RestartNever);
            endSession(window);
            runExitProcessing(window);
        });
#else
        rq::SignalExit exitSignals([&window] { endSession(window); });
        QObject::connect(&app, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
            // The session manager's "die" ends the loop through a quit, which
            // runs the exit processing below; nothing to save ahead of it.
            manager.setRestartHint(QSessionManager::RestartNever);
        });
#endif

        window = std::make_unique<rq::TRowquill>();

        EndOnClose endOnClose(*window);
        placeCentred(*window);
        window->focusReadButton();
        window->show();
        window->activateWindow();
        readStartArguments(*window, start);
        QApplication::exec();

        // At the end of a Windows session the exit processing has already
        // run (the main window is gone) before the loop returns.
        if (window != nullptr) window->removeEventFilter(&endOnClose);
        runExitProcessing(window);
    } catch (const std::exception& e) {
        return startupFailed(QString::fromUtf8(e.what()));
    } catch (...) {
        return startupFailed(QStringLiteral("unknown error"));
    }
    return 0;
}
