// Loads a source file into the source table and hands it to the window's
// grid (model and view, offscreen), as the read command does. Reports, as
// key=value pairs:
//   load_seconds  SourceTable::load
//   grid_seconds  setTable + applyLayout + current cell + one paint
//   idle_rss      resident set with the Qt application and an empty grid
//   peak_rss      peak resident set of the run
//
//   bench_load_gui SOURCE
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench_memory.h"
#include "source/SourceTable.h"
#include "ui/StringGrid.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_load_gui SOURCE\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    rq::ui::StringGrid grid;
    grid.resize(800, 600);
    grid.show();
    QApplication::processEvents();
    const auto idle = rqbench::currentRss();
    try {
        auto start = std::chrono::steady_clock::now();
        rq::SourceTable table = rq::SourceTable::load(argv[1]);
        const double loadSeconds = rqbench::secondsSince(start);

        start = std::chrono::steady_clock::now();
        grid.setTable(std::move(table));
        grid.applyLayout();
        if (grid.RowCount() > 1) grid.setCurrentCell(1, 1);
        grid.repaint();
        QApplication::processEvents();
        const double gridSeconds = rqbench::secondsSince(start);

        std::printf("load_seconds=%.3f grid_seconds=%.3f idle_rss=%llu peak_rss=%llu rows=%d cols=%d\n",
                    loadSeconds, gridSeconds, static_cast<unsigned long long>(idle),
                    static_cast<unsigned long long>(rqbench::maxRssRusage()), grid.RowCount(),
                    grid.ColCount());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_load_gui: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
