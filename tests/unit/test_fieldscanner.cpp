// The wide line and field splitter: every kernel, both line-end rules, whole
// buffers and buffers fed in pieces, against the byte-at-a-time splitter.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ReferenceRules.h"
#include "commonutil/WideScan.h"
#include "commonutil/WideScanTesting.h"
#include "source/FieldScanner.h"
#include "source/LineReader.h"

using namespace std::string_literals;
using rq::LineEnd;
using rq::widescan::Kernel;

namespace {

using Lines = std::vector<std::vector<std::string>>;

struct Collector {
    const char* data = nullptr;
    std::size_t begin = 0;
    Lines lines;
    std::vector<std::string> current;
    void field(std::size_t end) {
        current.emplace_back(data + begin, end - begin);
        begin = end;
    }
    void field(std::size_t from, std::size_t end) { current.emplace_back(data + from, end - from); }
    void line() {
        lines.push_back(std::move(current));
        current.clear();
    }
};

Lines wideSplit(std::string bytes, LineEnd rule, Kernel kernel) {
    Collector c;
    c.data = bytes.data();
    rq::FieldScanner<Collector, rq::FieldStore::InPlace> scanner(c, {rule, kernel});
    scanner.scan(bytes.data(), bytes.size(), true);
    EXPECT_EQ(scanner.lines(), c.lines.size());
    return c.lines;
}

// The same file fed in pieces, each ending just after a line end (the way
// the streaming reader feeds it), so an LF may start the next piece; the
// fields stay in the piece (as the streaming reader keeps them).
Lines wideSplitInPieces(const std::string& bytes, LineEnd rule, Kernel kernel, std::size_t pieceHint) {
    const char eol = rule == LineEnd::Lf ? '\n' : '\r';
    Collector c;
    rq::FieldScanner<Collector, rq::FieldStore::Views> scanner(c, {rule, kernel});
    std::size_t at = 0;
    while (true) {
        std::size_t cut = bytes.find(eol, std::min(bytes.size(), at + pieceHint));
        const bool atEnd = cut == std::string::npos;
        cut = atEnd ? bytes.size() : cut + 1;
        std::string piece = bytes.substr(at, cut - at);
        c.data = piece.data();
        c.begin = 0;
        if (scanner.scan(piece.data(), piece.size(), atEnd) || atEnd) break;
        at = cut;
    }
    return c.lines;
}

// Counting mode: the number of fields of every line, fed in pieces.
std::vector<std::size_t> fieldCounts(const std::string& bytes, LineEnd rule, Kernel kernel) {
    struct Counts {
        std::vector<std::size_t> perLine;
        void line(std::size_t fields) { perLine.push_back(fields); }
    } c;
    const char eol = rule == LineEnd::Lf ? '\n' : '\r';
    rq::FieldScanner<Counts, rq::FieldStore::Count> scanner(c, {rule, kernel});
    std::size_t at = 0;
    while (true) {
        std::size_t cut = bytes.find(eol, std::min(bytes.size(), at + 100));
        const bool atEnd = cut == std::string::npos;
        cut = atEnd ? bytes.size() : cut + 1;
        if (scanner.scan(bytes.data() + at, cut - at, atEnd) || atEnd) break;
        at = cut;
    }
    return c.perLine;
}

// The reference: the byte-at-a-time line reader under the given rule and
// the byte-at-a-time field model.
Lines referenceSplit(const std::string& bytes, LineEnd rule) {
    Lines out;
    rq::forEachLineOf(rq::cutAtEndOfFile(bytes), rule,
                      [&](std::string_view line) { out.push_back(reference::splitLine(line)); });
    return out;
}

std::vector<Kernel> kernels() {
    std::vector<Kernel> ks;
    for (Kernel k : {Kernel::Portable, Kernel::Sse2, Kernel::Avx2})
        if (rq::widescan::available(k)) ks.push_back(k);
    return ks;
}

TEST(WideScan, KernelsMarkTheSameBytes) {
    std::mt19937 rng(7);
    const char alphabet[] = {',', '"', '\r', '\n', '\x1a', 'a', '\0', '\x82', '\xa0', ' '};
    std::string bytes(64 * 37, ' ');
    for (char& b : bytes) b = alphabet[rng() % sizeof alphabet];
    for (unsigned char eol : {'\r', '\n'}) {
        std::vector<std::uint64_t> expected(37), got(37);
        rq::widescan::markFunction(Kernel::Portable)(bytes.data(), 37, eol, expected.data());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            const bool marked = b == ',' || b == '"' || b == eol || b == 0x1a;
            ASSERT_EQ(((expected[i / 64] >> (i % 64)) & 1) != 0, marked) << i;
        }
        for (Kernel k : kernels()) {
            rq::widescan::markFunction(k)(bytes.data(), 37, eol, got.data());
            EXPECT_EQ(got, expected) << rq::widescan::name(k);
        }
    }
}

// What the splitter's users run: the best kernel, or the one a test forced
// for as long as its guard lives (Avx2, the widest, gives the best there is).
TEST(WideScan, ForcedKernelHoldsForItsScope) {
    const Kernel best = rq::widescan::bestKernel();
    EXPECT_EQ(rq::widescan::selectedKernel(), best);
    {
        const rq::widescan::ForcedKernel forced(Kernel::Portable);
        EXPECT_EQ(rq::widescan::selectedKernel(), Kernel::Portable);
        {
            const rq::widescan::ForcedKernel widest(Kernel::Avx2);
            EXPECT_EQ(rq::widescan::selectedKernel(), best);
        }
        EXPECT_EQ(rq::widescan::selectedKernel(), Kernel::Portable);
    }
    EXPECT_EQ(rq::widescan::selectedKernel(), best);
}

TEST(FieldScanner, Cases) {
    struct Case {
        const char* name;
        LineEnd rule;
        std::string bytes;
        Lines lines;
    };
    const auto cr = LineEnd::Cr;
    const auto lf = LineEnd::Lf;
    const Case cases[] = {
        {"empty file is one empty line", cr, "", {{""}}},
        {"CR, CR LF, lone LF is data", cr, "a\rb\r\nc\nd\r\n", {{"a"}, {"b"}, {"c\nd"}}},
        {"LF rule: LF ends a line", lf, "a,b\nc\n", {{"a", "b"}, {"c"}}},
        {"LF rule: CR is data", lf, "a\rb\n", {{"a\rb"}}},
        {"Ctrl-Z ends the file mid line", cr, "a,b\r\nc\x1a\r\nd", {{"a", "b"}, {"c"}}},
        {"Ctrl-Z right after a line end",
         lf,
         "a\n\x1a"
         "b",
         {{"a"}}},
        {"Ctrl-Z inside quotes", cr, "\"a,\x1a,b\"\r\nc", {{"a,"}}},
        {"quote rules", cr, "\"a,b\",c\"\"d,e\"f,\"\"\"x\",\"\"", {{"a,b", "c\"d", "ef", "\"x", ""}}},
        {"open quotes end with the line", cr, "\"a,b\r\nc,d", {{"a,b"}, {"c", "d"}}},
        {"pair right before the line end", lf, "x\"\"\ny", {{"x\""}, {"y"}}},
        {"NUL and Shift-JIS bytes are text", cr, "\x82\xa0\0,\x83\x5c"s, {{"\x82\xa0\0"s, "\x83\x5c"}}},
    };
    for (const Case& c : cases) {
        for (Kernel k : kernels()) {
            EXPECT_EQ(wideSplit(c.bytes, c.rule, k), c.lines) << c.name << " / " << rq::widescan::name(k);
            EXPECT_EQ(wideSplitInPieces(c.bytes, c.rule, k, 1), c.lines) << c.name;
        }
        EXPECT_EQ(referenceSplit(c.bytes, c.rule), c.lines) << c.name << " (reference)";
    }
}

// Random files over the bytes that matter, long enough to cross the
// scanner's 64-byte blocks and 4 KiB windows, whole and in pieces.
TEST(FieldScanner, AgreesWithTheReferenceOnRandomFiles) {
    std::mt19937 rng(20261215);
    const char alphabet[] = {',', ',', '"', '"', '\r', '\n', 'a', 'b', '\x82', '\x1a'};
    for (int round = 0; round < 300; ++round) {
        std::string bytes(rng() % (round < 200 ? 300 : 9000), 'x');
        // Ctrl-Z is rare, or it would end most files early.
        for (char& b : bytes) b = alphabet[rng() % (rng() % 50 == 0 ? 10 : 9)];
        for (LineEnd rule : {LineEnd::Cr, LineEnd::Lf}) {
            const Lines expected = referenceSplit(bytes, rule);
            std::vector<std::size_t> counts;
            for (const auto& line : expected) counts.push_back(line.size());
            for (Kernel k : kernels()) {
                ASSERT_EQ(wideSplit(bytes, rule, k), expected) << round;
                ASSERT_EQ(wideSplitInPieces(bytes, rule, k, rng() % 200), expected) << round;
                ASSERT_EQ(fieldCounts(bytes, rule, k), counts) << round;
            }
        }
    }
}

}  // namespace
