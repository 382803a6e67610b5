// The line and field splitter alone, on a source file already in memory:
// the wide splitter with each kernel this processor runs, gathering the
// fields into a second buffer as the source table's load and the command
// line's second pass do, against the
// word-at-a-time splitter (the line reader's memchr for CR plus the line
// splitter of tests/common/WordwiseSplit.h) that did this work before. Each figure is the median of RUNS passes
// over a fresh copy of the file (the copy is not timed). Prints one line per
// splitter:
//   splitter=NAME seconds=S cpu=C mb_per_s=R fields=F lines=L
//
//   bench_split SOURCE [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "commonutil/WideScan.h"
#include "platform/file_io.h"
#include "source/FieldScanner.h"
#include "source/LineReader.h"
#include "source/SourceFormat.h"
#include "WordwiseSplit.h"

namespace {

// Counts fields and lines and sums field lengths, so no work is skipped.
struct Tally {
    std::size_t fields = 0;
    std::size_t lines = 0;
    std::size_t prevEnd = 0;
    std::size_t longest = 0;
    void field(std::size_t end) {
        longest = std::max(longest, end - prevEnd);
        prevEnd = end;
        ++fields;
    }
    void line() { ++lines; }
};

struct Figure {
    double seconds;
    double cpu;
    Tally tally;
};

template <class Run>
Figure median(int runs, const rq::ByteBuffer& source, rq::ByteBuffer& work, Run&& run) {
    std::vector<Figure> figures;
    for (int i = 0; i < runs; ++i) {
        std::memcpy(work.data(), source.data(), source.size());
        Tally t;
        const double cpu0 = rqbench::cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        run(work.data(), source.size(), t);
        figures.push_back({rqbench::secondsSince(start), rqbench::cpuSeconds() - cpu0, t});
    }
    std::sort(figures.begin(), figures.end(),
              [](const Figure& a, const Figure& b) { return a.seconds < b.seconds; });
    return figures[figures.size() / 2];
}

void print(const char* name, const Figure& f, std::size_t bytes) {
    std::printf("splitter=%s seconds=%.4f cpu=%.4f mb_per_s=%.0f fields=%zu lines=%zu\n", name, f.seconds,
                f.cpu, static_cast<double>(bytes) / 1e6 / f.seconds, f.tally.fields, f.tally.lines);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_split SOURCE [RUNS]\n");
        return 2;
    }
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
    try {
        const rq::ByteBuffer source = rq::readWholeFile(argv[1]);
        rq::ByteBuffer work(source.size() + rq::kScanPadding);
        rq::ByteBuffer out(source.size() + rq::kScanPadding);
        std::memset(work.data(), 0, work.size());  // faulted in before timing
        std::memset(out.data(), 0, out.size());

        using rq::widescan::Kernel;
        for (Kernel k : {Kernel::Avx2, Kernel::Sse2, Kernel::Portable}) {
            if (!rq::widescan::available(k)) continue;
            const Figure f = median(runs, source, work, [k, &out](char* data, std::size_t n, Tally& t) {
                rq::FieldScanner<Tally, rq::FieldStore::Padded> scanner(t, {rq::LineEnd::Cr, k});
                scanner.scan(data, n, true, out.data());
            });
            print(rq::widescan::name(k), f, source.size());
        }
        const Figure old = median(runs, source, work, [](char* data, std::size_t n, Tally& t) {
            std::size_t w = 0;
            const std::string_view file = rq::cutAtEndOfFile(std::string_view(data, n));
            rq::forEachLineByEndByte(file, rq::decideFormat(rq::SourceEncoding::ShiftJis, file).lineEnd, [&](std::string_view line) {
                const std::size_t lineStart = w;
                t.prevEnd = 0;
                w += rq::csvSplitInto(line, data + lineStart, [&](std::size_t end) { t.field(end); });
                t.line();
            });
        });
        print("bytewise", old, source.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_split: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
