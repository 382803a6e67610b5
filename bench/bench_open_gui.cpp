// The window's read command on a large source, from the open dialog's OK to
// the first paint of the filled grid (offscreen), against SourceTable::load
// of the same file in the same process.
//
// The window reads on a thread of its own (its own thread stays free for
// painting), so the load it is measured against runs the same way: on a new
// thread, after the same free of the last table on the window's thread. A
// load on the window's thread is timed too, for reference. On a virtual
// machine the two can differ by far more than the window adds: pages freed
// on one processor serve a new allocation on that processor at once, while
// another processor often gets fresh pages that the host and the kernel
// must first clear (up to 0.4 s for 250 MB here).
//
// Runs alternate (window, load, load on the window's thread, window, ...);
// prints each run's figures to stderr, then the medians and the ratios:
//   window_seconds=W load_seconds=L ratio=W/L main_load_seconds=M
//   main_ratio=W/M runs=K
//
//   bench_open_gui SOURCE [RUNS]
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "bench_memory.h"
#include "mainwindow/TRowquill.h"
#include "source/SourceTable.h"
#include "ui/Application.h"
#include "ui/FileDialog.h"
#include "ui/StringGrid.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes the time of the first paint of the grid's cells after arm() that
// shows the loaded table (the read runs on a worker thread, and the grid
// may be painted with the table shown before meanwhile; that one has another
// number of rows).
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const rq::ui::StringGrid& grid) : grid_(grid) {}
    void arm() {
        armed_ = true;
        painted_ = false;
        rowsBefore_ = grid_.table().rowCount();
    }
    bool painted() const { return painted_; }
    Clock::time_point at() const { return at_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (armed_ && e->type() == QEvent::Paint && grid_.table().rowCount() != rowsBefore_) {
            // Only once the paint itself has run.
            const bool r = QObject::eventFilter(o, e);
            at_ = Clock::now();
            painted_ = true;
            armed_ = false;
            return r;
        }
        return QObject::eventFilter(o, e);
    }

private:
    const rq::ui::StringGrid& grid_;
    bool armed_ = false;
    bool painted_ = false;
    std::size_t rowsBefore_ = 0;
    Clock::time_point at_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_open_gui SOURCE [RUNS]\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
    QApplication app(argc, argv);
    rq::ui::setApplicationTitle(QStringLiteral("Rowquill"));
    const QString source = QString::fromLocal8Bit(argv[1]);

    // A two-line source the window reads between the timed reads, so that
    // its last table is freed (on its thread) before each of them.
    QTemporaryDir scratch;
    const QString tiny = scratch.filePath(QStringLiteral("tiny.csv"));
    {
        QFile f(tiny);
        if (!f.open(QIODevice::WriteOnly) || f.write("a\r\nb\r\n") != 6) {
            std::fprintf(stderr, "bench_open_gui: cannot write %s\n", qPrintable(tiny));
            return 1;
        }
    }
    QString answer = source;
    Clock::time_point ok;
    rq::ui::FileDialog::setHook([&](const rq::ui::FileDialog& d) -> QString {
        if (d.kind() != rq::ui::FileDialog::Kind::Open) return QString();
        ok = Clock::now();  // the user's OK
        return answer;
    });

    try {
        rq::TRowquill window;
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
        auto* grid = window.findChild<rq::ui::StringGrid*>(QStringLiteral("StringGrid1"));
        auto* readButton = window.findChild<QPushButton*>(QStringLiteral("OriginalCSVReadBtn"));
        PaintWatch watch(*grid);
        grid->viewport()->installEventFilter(&watch);

        // Reads the tiny source, so that every read fills the window from
        // nearly nothing, and times one load of the source on the window's
        // thread or off it.
        const auto emptyGrid = [&answer, &tiny, &source, readButton] {
            answer = tiny;
            readButton->click();
            answer = source;
            QApplication::processEvents();
        };
        const auto timedLoad = [&emptyGrid, path = std::string(argv[1])](bool onNewThread) {
            emptyGrid();
            rq::SourceTable table;
            const auto start = Clock::now();
            if (onNewThread) {
                std::exception_ptr failure;
                std::thread reader([&] {
                    try {
                        table = rq::SourceTable::load(path);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                });
                reader.join();
                if (failure) std::rethrow_exception(failure);
            } else {
                table = rq::SourceTable::load(path);
            }
            const double seconds = rqbench::secondsSince(start);
            // Freed here, untimed and on the window's thread, as the grid's
            // table is before the next read.
            return seconds;
        };

        std::vector<double> windowSeconds, loadSeconds, mainLoadSeconds;
        for (int i = 0; i < runs; ++i) {
            emptyGrid();
            watch.arm();
            readButton->click();
            while (!watch.painted()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            windowSeconds.push_back(std::chrono::duration<double>(watch.at() - ok).count());

            loadSeconds.push_back(timedLoad(true));
            mainLoadSeconds.push_back(timedLoad(false));
            std::fprintf(stderr, "run %d: window %.3f s, load %.3f s, load on the window's thread %.3f s\n",
                         i + 1, windowSeconds.back(), loadSeconds.back(), mainLoadSeconds.back());
        }
        grid->viewport()->removeEventFilter(&watch);
        const double w = median(windowSeconds);
        const double l = median(loadSeconds);
        const double m = median(mainLoadSeconds);
        std::printf(
            "window_seconds=%.3f load_seconds=%.3f ratio=%.2f main_load_seconds=%.3f main_ratio=%.2f "
            "runs=%d\n",
            w, l, w / l, m, w / m, runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_open_gui: %s: %s\n", argv[1], e.what());
        return 1;
    }
    rq::ui::FileDialog::setHook({});
    return 0;
}
