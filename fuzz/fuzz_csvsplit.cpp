// The line splitter on arbitrary bytes: CsvSplit, the bulk splitter
// csvSplitInto (into a separate buffer and in place) and a plain model of the
// byte rules must all give the same fields; at least one field; never more
// bytes out than in; slots past the count keep what they held.
//
// The same bytes taken as a whole file go through the wide splitter
// (FieldScanner) with every scanning kernel this processor runs (AVX2, SSE2
// and the portable fallback), under both line-end rules, in every storing
// mode (into a separate padded buffer, fields left where they are,
// counting only), whole and cut into pieces at line ends: every run must
// give the model's lines and fields.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ReferenceRules.h"
#include "fuzz_require.h"
#include "source/CsvSplit.h"
#include "WordwiseSplit.h"
#include "commonutil/WideScan.h"
#include "source/FieldScanner.h"

namespace {

std::vector<std::string> bulkSplit(std::string_view line, char* out) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    const std::size_t written = rq::csvSplitInto(line, out, [&](std::size_t end) {
        FUZZ_REQUIRE(end >= start);
        fields.emplace_back(out + start, end - start);
        start = end;
    });
    FUZZ_REQUIRE(written == start);
    FUZZ_REQUIRE(written <= line.size());
    return fields;
}

using Lines = std::vector<std::vector<std::string>>;

Lines modelFile(std::string_view bytes, bool lfOnly) {
    Lines out;
    for (std::string_view line : reference::splitLinesBy(bytes, lfOnly))
        out.push_back(reference::splitLine(line));
    return out;
}

struct Collector {
    const char* out = nullptr;
    std::size_t begin = 0;
    std::size_t counted = 0;  // fields seen while counting
    Lines lines;
    std::vector<std::string> current;
    void field(std::size_t end) {
        FUZZ_REQUIRE(end >= begin);
        current.emplace_back(out + begin, end - begin);
        begin = end;
    }
    void field(std::size_t from, std::size_t end) {  // Views
        FUZZ_REQUIRE(from <= end);
        current.emplace_back(out + from, end - from);
    }
    void line() {
        lines.push_back(std::move(current));
        current.clear();
    }
    void line(std::size_t fields) {  // Count
        counted += fields;
        lines.emplace_back();
    }
};

// Where a reader may cut the file: just after each line-end byte that ends
// a line by the model (under the LF rule quotes decide which LF does).
std::vector<std::size_t> cutPoints(std::string_view bytes, rq::LineEnd rule) {
    std::vector<std::size_t> cuts;
    const std::size_t counted = std::min(bytes.size(), bytes.find('\x1a'));
    for (std::string_view line : reference::splitLinesBy(bytes, rule == rq::LineEnd::Lf)) {
        const auto end = static_cast<std::size_t>(line.data() - bytes.data()) + line.size();
        if (end < counted) cuts.push_back(end + 1);  // a line-end byte follows
    }
    return cuts;
}

// Feeds `bytes` to the scanner in pieces that end just after a line end,
// each about `piece` bytes or more, as the file reader does; `store`
// decides where the fields go.
template <rq::FieldStore kStore>
Lines wideSplit(std::string_view bytes, rq::LineEnd rule, rq::widescan::Kernel kernel, std::size_t piece,
                std::size_t* counted = nullptr) {
    Collector c;
    rq::FieldScanner<Collector, kStore> scanner(c, {rule, kernel});
    const std::vector<std::size_t> cuts = cutPoints(bytes, rule);
    std::size_t next = 0;
    std::size_t at = 0;
    for (;;) {
        while (next < cuts.size() && (cuts[next] <= at || cuts[next] < at + piece)) ++next;
        const bool atEnd = next == cuts.size();
        const std::size_t cut = atEnd ? bytes.size() : cuts[next];
        const std::size_t n = cut - at;
        // Exactly sized heap blocks (plus the padding the mode asks for), so
        // AddressSanitizer sees any access outside them.
        const std::size_t pad = kStore == rq::FieldStore::Padded ? rq::kScanPadding : 0;
        const std::unique_ptr<char[]> in(new char[n + pad]());
        if (n > 0) std::memcpy(in.get(), bytes.data() + at, n);
        const std::unique_ptr<char[]> out(new char[n + pad]);
        c.out = kStore == rq::FieldStore::Padded  ? out.get()
                : kStore == rq::FieldStore::Count ? nullptr
                                                  : in.get();
        c.begin = 0;
        const bool ctrlZ = scanner.scan(in.get(), n, atEnd, out.get());
        if constexpr (kStore == rq::FieldStore::Padded)
            FUZZ_REQUIRE(scanner.written() <= n);
        if (ctrlZ || atEnd) break;
        at = cut;
    }
    FUZZ_REQUIRE(scanner.lines() == c.lines.size());
    if (counted != nullptr) *counted = c.counted;
    return c.lines;
}

void checkWideSplitter(std::string_view bytes, std::size_t piece) {
    using rq::widescan::Kernel;
    for (const rq::LineEnd rule : {rq::LineEnd::Cr, rq::LineEnd::Lf}) {
        const Lines expected = modelFile(bytes, rule == rq::LineEnd::Lf);
        std::size_t fields = 0;
        for (const Lines::value_type& l : expected) fields += l.size();
        for (const Kernel k : {Kernel::Portable, Kernel::Sse2, Kernel::Avx2}) {
            if (!rq::widescan::available(k)) continue;
            FUZZ_REQUIRE(wideSplit<rq::FieldStore::Padded>(bytes, rule, k, bytes.size()) == expected);
            FUZZ_REQUIRE(wideSplit<rq::FieldStore::Padded>(bytes, rule, k, piece) == expected);
            FUZZ_REQUIRE(wideSplit<rq::FieldStore::Views>(bytes, rule, k, piece) == expected);
            std::size_t counted = 0;
            const Lines lines = wideSplit<rq::FieldStore::Count>(bytes, rule, k, piece, &counted);
            FUZZ_REQUIRE(lines.size() == expected.size() && counted == fields);
        }
        // A reader's cut in the bytes read so far: after the last whole line.
        const std::size_t m = bytes.empty() ? 0 : piece % (bytes.size() + 1);
        if (bytes.substr(0, m).find('\x1a') == std::string_view::npos) {
            std::size_t lastCut = 0, firstCut = SIZE_MAX;
            for (std::size_t cut : cutPoints(bytes, rule)) {
                if (cut <= m) lastCut = cut;
                firstCut = std::min(firstCut, cut);
            }
            const std::unique_ptr<char[]> in(new char[m + rq::kScanPadding]());
            if (m > 0) std::memcpy(in.get(), bytes.data(), m);
            // Under the CR rule a CR LF pair counts whole once both are in.
            if (rule == rq::LineEnd::Lf) FUZZ_REQUIRE(rq::endOfWholeLines(in.get(), m, rule) == lastCut);
            FUZZ_REQUIRE(rq::firstLineLength(in.get(), m, rule) == (firstCut <= m ? firstCut - 1 : m));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> expected = reference::splitLine(line);
    // CsvSplit takes a line as a reader hands it out: up to the first CR or
    // Ctrl-Z, either of which would end it.
    const std::string_view readerLine = line.substr(0, std::min(line.find('\r'), line.find('\x1a')));
    const std::vector<std::string> expectedLine = reference::splitLine(readerLine);

    // Slots beyond the count must survive: pre-fill a few with markers.
    const std::size_t prefilled = size > 0 ? data[0] % 8 : 0;
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < prefilled; ++i) fields.push_back("old" + std::to_string(i));
    const int count = rq::CsvSplit(readerLine, fields);
    FUZZ_REQUIRE(count >= 1);
    FUZZ_REQUIRE(static_cast<std::size_t>(count) == expectedLine.size());
    FUZZ_REQUIRE(fields.size() >= expectedLine.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < expectedLine.size(); ++i) {
        FUZZ_REQUIRE(fields[i] == expectedLine[i]);
        total += fields[i].size();
    }
    FUZZ_REQUIRE(total <= readerLine.size());
    for (std::size_t i = expectedLine.size(); i < prefilled; ++i)
        FUZZ_REQUIRE(fields[i] == "old" + std::to_string(i));

    // Into a separate heap block of exactly the input's size (ASan catches
    // any write past it), then in place over a copy of the line.
    const std::unique_ptr<char[]> out(new char[size]);
    FUZZ_REQUIRE(bulkSplit(line, out.get()) == expected);
    const std::unique_ptr<char[]> copy(new char[size]);
    if (size > 0) std::memcpy(copy.get(), data, size);
    FUZZ_REQUIRE(bulkSplit(std::string_view(copy.get(), size), copy.get()) == expected);

    checkWideSplitter(line, size > 0 ? data[size - 1] % 80 : 0);
    return 0;
}
