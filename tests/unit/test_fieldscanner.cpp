// The wide line and field splitter: every kernel, both line-end rules, whole
// buffers and buffers fed in pieces, against the byte-at-a-time splitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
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
    const std::size_t n = bytes.size();
    bytes.append(rq::kScanPadding, '\0');
    std::string out(n + rq::kScanPadding, '\0');
    Collector c;
    c.data = out.data();
    rq::FieldScanner<Collector, rq::FieldStore::Padded> scanner(c, {rule, kernel});
    scanner.scan(bytes.data(), n, true, out.data());
    EXPECT_EQ(scanner.lines(), c.lines.size());
    return c.lines;
}

// Where a reader may cut the file into pieces: just after each line-end
// byte that ends a line (by the byte-at-a-time model), so under the CR rule
// the LF of a CR LF pair may start the next piece.
std::vector<std::size_t> cutPoints(const std::string& bytes, LineEnd rule) {
    std::vector<std::size_t> cuts;
    const std::size_t counted = std::min(bytes.size(), bytes.find('\x1a'));
    for (std::string_view line : reference::splitLinesBy(bytes, rule == LineEnd::Lf)) {
        const auto end = static_cast<std::size_t>(line.data() - bytes.data()) + line.size();
        if (end < counted) cuts.push_back(end + 1);  // a line-end byte follows
    }
    return cuts;
}

// Feeds the file in pieces of at least pieceHint bytes that each end at a
// cut point, the last at the file's end.
template <class Feed>
void inPieces(const std::string& bytes, LineEnd rule, std::size_t pieceHint, Feed&& feed) {
    const std::vector<std::size_t> cuts = cutPoints(bytes, rule);
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        if (cut < at + pieceHint) continue;
        if (feed(at, cut, false)) return;
        at = cut;
    }
    feed(at, bytes.size(), true);
}

// The same file fed in pieces, each ending just after a line end (the way
// the streaming reader feeds it); the fields stay in the piece (as the
// streaming reader keeps them).
Lines wideSplitInPieces(const std::string& bytes, LineEnd rule, Kernel kernel, std::size_t pieceHint) {
    Collector c;
    rq::FieldScanner<Collector, rq::FieldStore::Views> scanner(c, {rule, kernel});
    inPieces(bytes, rule, pieceHint, [&](std::size_t from, std::size_t to, bool atEnd) {
        std::string piece = bytes.substr(from, to - from) + std::string(rq::kScanPadding, '\0');
        c.data = piece.data();
        c.begin = 0;
        const bool ctrlZ = scanner.scan(piece.data(), to - from, atEnd);
        return ctrlZ;
    });
    return c.lines;
}

// Counting mode: the number of fields of every line, fed in pieces.
std::vector<std::size_t> fieldCounts(const std::string& bytes, LineEnd rule, Kernel kernel) {
    struct Counts {
        std::vector<std::size_t> perLine;
        void line(std::size_t fields) { perLine.push_back(fields); }
    } c;
    rq::FieldScanner<Counts, rq::FieldStore::Count> scanner(c, {rule, kernel});
    const std::string padded = bytes + std::string(rq::kScanPadding, '\0');
    inPieces(bytes, rule, 100, [&](std::size_t from, std::size_t to, bool atEnd) {
        return scanner.scan(padded.data() + from, to - from, atEnd);
    });
    return c.perLine;
}

// The reference: the byte-at-a-time line and field models.
Lines referenceSplit(const std::string& bytes, LineEnd rule) {
    Lines out;
    for (std::string_view line : reference::splitLinesBy(bytes, rule == LineEnd::Lf))
        out.push_back(reference::splitLine(line));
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

// The 64-position candidate mask of the page writer's search, every
// kernel's, against a byte-by-byte loop: every gap from 0 to 40, every start
// position, bytes with the high bit set among them.
TEST(WideScan, KernelsFindTheSamePairStarts) {
    std::mt19937 rng(7);
    const char alphabet[] = {'\x81', '\x5E', 'a', '\0', '\xFF'};
    std::string bytes(64 + 40, 'a');
    for (int round = 0; round < 400; ++round) {
        for (char& c : bytes) c = alphabet[rng() % std::size(alphabet)];
        const char first = alphabet[rng() % std::size(alphabet)];
        const char last = alphabet[rng() % std::size(alphabet)];
        for (std::size_t gap = 0; gap <= 40; ++gap) {
            std::uint64_t want = 0;
            for (std::size_t j = 0; j < 64; ++j)
                if (bytes[j] == first && bytes[j + gap] == last) want |= std::uint64_t{1} << j;
            for (Kernel k : kernels())
                ASSERT_EQ(rq::widescan::pairStartsFunction(k)(bytes.data(), first, last, gap), want)
                    << rq::widescan::name(k) << " round " << round << " gap " << gap;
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
        // Under the LF rule an LF inside quotes is text; quotes open and
        // close by the field rules, as on any other byte.
        {"LF rule: LF inside quotes is text", lf, "\"a\nb\",c\nd\n", {{"a\nb", "c"}, {"d"}}},
        {"LF rule: quoted breaks, pairs and commas", lf, "\"x\"\"\n,y\"\n\"\n\"", {{"x\"\n,y"}, {"\n"}}},
        {"LF rule: a quote inside a field opens nothing", lf, "a\"b\nc\n", {{"ab"}, {"c"}}},
        {"LF rule: closed quotes, then the LF ends the line", lf, "\"a\"b\nc", {{"ab"}, {"c"}}},
        {"LF rule: quotes open at the end run to it", lf, "a,\"b\nc,d\n", {{"a", "b\nc,d\n"}}},
        {"LF rule: Ctrl-Z inside quotes ends the file", lf, "\"a\n\x1a\nb\"\n", {{"a\n"}}},
        {"CR rule: CR ends open quotes, LF stays text", cr, "\"a\nb\r\nc", {{"a\nb"}, {"c"}}},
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
            // Where a reader cuts the bytes read so far: after the last line
            // that ends in them (LF rule, where quotes decide it).
            const std::size_t m = bytes.empty() ? 0 : rng() % bytes.size();
            const std::string prefix = bytes.substr(0, m);
            if (rule == LineEnd::Lf && prefix.find('\x1a') == std::string::npos) {
                std::size_t lastCut = 0;
                for (std::size_t cut : cutPoints(bytes, rule))
                    if (cut <= m) lastCut = cut;
                const std::string padded = prefix + std::string(rq::kScanPadding, '\0');
                for (Kernel k : kernels())
                    ASSERT_EQ(rq::endOfWholeLines(padded.data(), m, rule, k), lastCut) << round;
                const std::size_t first = cutPoints(bytes, rule).empty() ? SIZE_MAX : cutPoints(bytes, rule)[0];
                ASSERT_EQ(rq::firstLineLength(padded.data(), m, rule), first <= m ? first - 1 : m) << round;
            }
        }
    }
}

}  // namespace
