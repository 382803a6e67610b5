// Loads a source file, then writes its project file and reports, as
// key=value pairs:
//   seconds     wall time of writeProjectFile (includes its fsync)
//   cpu         its CPU time (user + system)
//   bytes       size of the project file written
//   rss_before  resident set just before writing (the loaded table)
//   rss_growth  peak resident set while writing minus rss_before
//
//   bench_write SOURCE PROJECT
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

#include "bench_memory.h"
#include "project/ProjectWriter.h"
#include "source/SourceTable.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_write SOURCE PROJECT\n");
        return 2;
    }
    try {
        const rq::SourceTable table = rq::SourceTable::load(argv[1]);
        rq::PageInputs in;
        in.title = "\x83\x78\x83\x93\x83\x60\x83\x7D\x81\x5B\x83\x4E";  // "ベンチマーク" in CP932
        in.copyright = "Copyright (C) Rowquill bench";
        in.lineBreakText = "\x81\x5E";  // "／"
        const std::size_t headerFields = table.fieldCount(0);
        in.titleColumn = std::min<std::size_t>(1, headerFields);
        in.explanationColumn = std::min<std::size_t>(2, headerFields);
        in.keywordColumn = std::min<std::size_t>(3, headerFields);

        const auto before = rqbench::currentRss();
        const bool peakReset = rqbench::resetPeakRss();
        // Where the peak cannot be reset, sample the resident set while writing.
        std::uint64_t sampled = before;
        std::size_t pages = 0;
        const double cpu0 = rqbench::cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        rq::writeProjectFile(argv[2], table, in, [&] {
            if (!peakReset && (++pages & 0x3FFF) == 0) sampled = std::max(sampled, rqbench::currentRss());
        });
        const double seconds = rqbench::secondsSince(start);
        const double cpu = rqbench::cpuSeconds() - cpu0;
        const std::uint64_t peak = peakReset ? rqbench::peakRss() : std::max(sampled, rqbench::currentRss());

        struct stat st {};
        stat(argv[2], &st);
        std::printf("seconds=%.3f cpu=%.3f bytes=%lld rss_before=%llu rss_growth=%llu peak_method=%s\n",
                    seconds, cpu, static_cast<long long>(st.st_size), static_cast<unsigned long long>(before),
                    static_cast<unsigned long long>(peak > before ? peak - before : 0),
                    peakReset ? "VmHWM" : "sampled");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_write: %s\n", e.what());
        return 1;
    }
    return 0;
}
