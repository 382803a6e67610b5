/*
 * Runs a function on a worker thread while a nested event loop on the calling thread goes on
 * handling paint and timer events. runModal() holds the cursor, the input filter and the active
 * count as locals, so a return and an exception both undo them. The worker reports its end through
 * `done` and a queued quit, and an exception through `failure`.
 */
#include "ui/ModalWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "ui/BusyCursor.h"

namespace rq::ui {

namespace {

// A count, not a flag: when a nested call ends, the outer wait still counts as active.
int g_active = 0;
std::function<void()> g_workHook;

// Swallows user input to every window for the length of a wait; a window
// asked to close is closed again once the wait is over.
class InputBlocker : public QObject {
public:
    InputBlocker() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputBlocker() override {
        QCoreApplication::instance()->removeEventFilter(this);
        // The close is put off to the event loop and so comes after this filter is gone. Under an
        // outer wait, that wait's filter holds it back in turn.
        for (const QPointer<QWidget>& w : closing_)
            if (w)
                QTimer::singleShot(0, w.data(), [w] {
                    if (w) w->close();
                });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::InputMethod:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress:
            case QEvent::NonClientAreaMouseButtonRelease:
            case QEvent::NonClientAreaMouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
                event->ignore();
                return true;
            case QEvent::Close: {
                auto* w = qobject_cast<QWidget*>(watched);
                if (w == nullptr || !w->isWindow()) return false;
                closing_.emplace_back(w);
                event->ignore();
                return true;
            }
            default:
                return false;
        }
    }

private:
    std::vector<QPointer<QWidget>> closing_;
};

}  // namespace

bool modalWaitActive() { return g_active > 0; }

void setModalWorkHook(std::function<void()> hook) { g_workHook = std::move(hook); }

void runModal(const std::function<void()>& work, const std::function<void()>& tick) {
    BusyCursor busy;
    InputBlocker blocker;
    ++g_active;
    struct Active {
        ~Active() { --g_active; }
    } active;

    QEventLoop loop;
    QTimer timer;
    timer.setInterval(40);
    if (tick) QObject::connect(&timer, &QTimer::timeout, [&tick] { tick(); });
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    const std::function<void()> hook = g_workHook;

    std::thread worker([&] {
        try {
            if (hook) hook();
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Set before the quit is posted: a loop woken with `done` still false would enter exec()
        // again, and no second quit would come.
        done.store(true);
        // Queued, so a worker that ends between the test of `done` and exec() still stops the loop
        // once it runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    timer.start();
    // The loop also ends early when the application quits; then the work is
    // waited for without the loop (the window is going away anyway).
    while (!done.load())
        if (loop.exec() != 0) break;
    // The worker uses these locals by reference, so it must end before they do. After the join
    // `failure` can be read without a lock.
    worker.join();
    timer.stop();
    if (tick) tick();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace rq::ui
