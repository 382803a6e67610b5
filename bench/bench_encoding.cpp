// Loads a Shift-JIS source and its UTF-8 twin (the same rows saved as UTF-8)
// alternately, RUNS times each, and reports the best times as key=value
// pairs; the UTF-8 load includes detection and the conversion to CP932:
//   sjis_seconds / sjis_cpu   SourceTable::load of the Shift-JIS file
//   utf8_seconds / utf8_cpu   SourceTable::load of the UTF-8 file (auto)
//   ratio                     utf8_seconds / sjis_seconds
//   same                      1 when both tables hold the same cells
//
//   bench_encoding SJIS UTF8 [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench_memory.h"
#include "source/SourceTable.h"

namespace {

struct Timed {
    double wall = 1e30;
    double cpu = 1e30;
};

rq::SourceTable timedLoad(const char* path, Timed& best) {
    const double cpu0 = rqbench::cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    rq::SourceTable t = rq::SourceTable::load(path);
    const double wall = rqbench::secondsSince(start);
    const double cpu = rqbench::cpuSeconds() - cpu0;
    if (wall < best.wall) best.wall = wall;
    if (cpu < best.cpu) best.cpu = cpu;
    return t;
}

bool sameCells(const rq::SourceTable& a, const rq::SourceTable& b) {
    if (a.rowCount() != b.rowCount() || a.colCount() != b.colCount()) return false;
    for (std::size_t r = 0; r < a.rowCount(); ++r)
        for (std::size_t c = 1; c < a.colCount(); ++c)
            if (a.cell(c, r) != b.cell(c, r)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: bench_encoding SJIS UTF8 [RUNS]\n");
        return 2;
    }
    const int runs = argc == 4 ? std::atoi(argv[3]) : 3;
    try {
        Timed sjis, utf8;
        bool same = true;
        for (int i = 0; i < runs; ++i) {
            const rq::SourceTable a = timedLoad(argv[1], sjis);
            if (a.format().encoding != rq::TextEncoding::ShiftJis)
                throw std::runtime_error("not read as Shift-JIS");
            const rq::SourceTable b = timedLoad(argv[2], utf8);
            if (b.format().encoding != rq::TextEncoding::Utf8) throw std::runtime_error("not read as UTF-8");
            if (i == 0) same = sameCells(a, b);
        }
        std::printf(
            "sjis_seconds=%.3f sjis_cpu=%.3f utf8_seconds=%.3f utf8_cpu=%.3f ratio=%.2f cpu_ratio=%.2f "
            "same=%d\n",
            sjis.wall, sjis.cpu, utf8.wall, utf8.cpu, utf8.wall / sjis.wall, utf8.cpu / sjis.cpu,
            same ? 1 : 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_encoding: %s\n", e.what());
        return 1;
    }
    return 0;
}
