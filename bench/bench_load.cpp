// Loads a source file into the source table and reports, as key=value pairs:
//   seconds   wall time of SourceTable::load
//   cpu       its CPU time (user + system)
//   idle_rss  resident set before loading (the program's idle footprint)
//   peak_rss  peak resident set of the run (getrusage ru_maxrss)
//   file      size of the source file
//   rows/cols the table's size
//
//   bench_load SOURCE
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "bench_memory.h"
#include "source/SourceTable.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_load SOURCE\n");
        return 2;
    }
    struct stat st {};
    if (stat(argv[1], &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto idle = rqbench::currentRss();
    try {
        const double cpu0 = rqbench::cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const rq::SourceTable table = rq::SourceTable::load(argv[1]);
        const double seconds = rqbench::secondsSince(start);
        const double cpu = rqbench::cpuSeconds() - cpu0;
        std::printf("seconds=%.3f cpu=%.3f idle_rss=%llu peak_rss=%llu file=%lld rows=%zu cols=%zu\n",
                    seconds, cpu, static_cast<unsigned long long>(idle),
                    static_cast<unsigned long long>(rqbench::maxRssRusage()),
                    static_cast<long long>(st.st_size), table.rowCount(), table.colCount());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_load: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
