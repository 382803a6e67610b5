// How often each byte of a source is read. A file without a CR is read
// under the LF rule from the start, so beyond the format probe's first read
// its bytes are read once by the window's load and once per pass by the
// command line's reader (a UTF-8 character cut by a read's end, at most 3
// bytes, is read again with the next read); a CR found late starts the read
// over under the CR rule and gives the table the CR rule gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MemoryTable.h"
#include "ReferenceRules.h"
#include "source/ReadSource.h"
#include "source/SourceFormat.h"
#include "source/SourceTable.h"
#include "source/TwoPassSource.h"

namespace {

// Bytes in memory whose every read is counted byte by byte. The counts are
// shared with the test, which keeps them after the source is gone.
struct ReadCounts {
    std::mutex lock;  // the command line's two halves read at once
    std::vector<unsigned> perByte;

    unsigned most(std::size_t from) {
        const std::lock_guard<std::mutex> hold(lock);
        return from >= perByte.size() ? 0 : *std::max_element(perByte.begin() + static_cast<std::ptrdiff_t>(from), perByte.end());
    }
    // Reads beyond `expected` of the bytes from `from` on, added up.
    std::size_t extra(std::size_t from, unsigned expected) {
        const std::lock_guard<std::mutex> hold(lock);
        std::size_t n = 0;
        for (std::size_t i = from; i < perByte.size(); ++i) n += perByte[i] > expected ? perByte[i] - expected : 0;
        return n;
    }
    unsigned least() {
        const std::lock_guard<std::mutex> hold(lock);
        return *std::min_element(perByte.begin(), perByte.end());
    }
};

class CountingSource final : public rq::ReadSource {
public:
    CountingSource(std::string_view bytes, std::shared_ptr<ReadCounts> counts)
        : inner_(bytes), counts_(std::move(counts)) {
        counts_->perByte.assign(bytes.size(), 0);
    }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t n) override {
        const std::size_t got = inner_.readAt(offset, buffer, n);
        const std::lock_guard<std::mutex> hold(counts_->lock);
        for (std::size_t i = 0; i < got; ++i) ++counts_->perByte[static_cast<std::size_t>(offset) + i];
        return got;
    }
    std::uint64_t sizeAtOpen() const noexcept override { return inner_.sizeAtOpen(); }
    Stamp stamp() const override { return inner_.stamp(); }
    const std::string& name() const noexcept override { return inner_.name(); }

private:
    rq::MemorySource inner_;
    std::shared_ptr<ReadCounts> counts_;
};

// Lines of ASCII, kana and quoted line breaks, about `bytes` long; a CR LF
// pair at `crAt` when it is not npos.
std::string lfSource(std::size_t bytes, bool utf8, std::size_t crAt = std::string::npos) {
    const std::string kana = utf8 ? "\xE8\xA1\xA8\xE8\xA8\x88" : "\x95\x5C\x8C\x76";  // 表計
    std::string s = "name,text,n\n";
    for (int i = 0; s.size() < bytes; ++i) {
        s += "item " + std::to_string(i) + ",\"" + kana + " line\n" + kana + "\"," + std::to_string(i % 97) + "\n";
        if (crAt != std::string::npos && s.size() >= crAt && s.find('\r') == std::string::npos) s += "cr,line\r\n";
    }
    return s;
}

struct Rows {
    std::vector<std::vector<std::string>> cells;
};

Rows cellsOf(const rq::SourceTable& t) {
    Rows r;
    for (std::size_t row = 0; row < t.rowCount(); ++row) {
        r.cells.emplace_back();
        for (std::size_t c = 1; c <= t.fieldCount(row); ++c) r.cells.back().emplace_back(t.cell(c, row));
    }
    return r;
}

TEST(ReadOnce, WindowLoadReadsAFileWithoutCrOnce) {
    struct Case {
        const char* name;
        bool utf8;
        rq::SourceEncoding choice;
    };
    const Case cases[] = {
        {"Shift-JIS", false, rq::SourceEncoding::Auto},
        {"UTF-8, detected", true, rq::SourceEncoding::Auto},
        {"UTF-8, chosen", true, rq::SourceEncoding::Utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = lfSource(3 * rq::kFormatProbeBytes, c.utf8);
        for (const std::size_t piece : {std::size_t{4096}, rq::PieceReader::kDefaultBytes}) {
            auto counts = std::make_shared<ReadCounts>();
            CountingSource source(bytes, counts);
            rq::LoadOptions options;
            options.pieceBytes = piece;
            const rq::SourceTable t = rq::SourceTable::load(source, c.choice, options);
            EXPECT_EQ(t.format().lineEnd, rq::LineEnd::Lf);
            EXPECT_EQ(t.format().encoding, c.utf8 ? rq::TextEncoding::Utf8 : rq::TextEncoding::ShiftJis);
            EXPECT_EQ(counts->least(), 1u) << piece;
            // Only the probe's first read is read a second time, besides
            // the bytes of a character cut by a read.
            const std::size_t reads = bytes.size() / piece + 2;
            EXPECT_GE(counts->most(0), 2u) << piece;
            EXPECT_LE(counts->extra(rq::kFormatProbeBytes, 1), c.utf8 ? 3 * reads : 0) << piece;
        }
    }
}

// The command line reads the file twice by design: once per pass, and a
// Shift-JIS file in two halves, whose cut is looked for from the middle.
TEST(ReadOnce, CommandLineReadsAFileWithoutCrOncePerPass) {
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "Shift-JIS");
        const std::string bytes = lfSource(3 * rq::kFormatProbeBytes, utf8);
        auto counts = std::make_shared<ReadCounts>();
        rq::TwoPassSource two(std::make_unique<CountingSource>(bytes, counts), rq::SourceEncoding::Auto, 16384);
        const rq::SourceOutline& outline = two.survey();
        std::size_t rows = 0;
        two.forEachDataRow([&](std::size_t, const rq::LineFields&) { ++rows; });
        EXPECT_EQ(two.format().lineEnd, rq::LineEnd::Lf);
        EXPECT_EQ(rows + 1, outline.lines);
        EXPECT_EQ(counts->least(), 2u);
        // Besides: a UTF-8 character cut by a read, or (Shift-JIS) the
        // stretch where the halves' cut was looked for.
        const std::size_t reads = 2 * (bytes.size() / 16384 + 2);
        EXPECT_LE(counts->extra(rq::kFormatProbeBytes, 2), utf8 ? 3 * reads : std::size_t{64} << 10);
    }
}

// A CR past the probe's read: the read starts over under the CR rule and
// gives the table the CR rule gives, through either front end's reader.
TEST(ReadOnce, LateCrStartsOverUnderTheCrRule) {
    for (const bool utf8 : {false, true}) {
        for (const std::size_t crAt : {rq::kFormatProbeBytes + 10, 3 * rq::kFormatProbeBytes - 100}) {
            SCOPED_TRACE(std::string(utf8 ? "UTF-8 " : "Shift-JIS ") + std::to_string(crAt));
            const std::string bytes = lfSource(3 * rq::kFormatProbeBytes, utf8, crAt);
            ASSERT_NE(bytes.find('\r'), std::string::npos);
            ASSERT_GT(bytes.find('\r'), rq::kFormatProbeBytes);
            rq::LoadOptions options;
            options.pieceBytes = 4096;
            const rq::SourceTable t = rq::testing::tableOf(bytes, rq::SourceEncoding::Auto, options);
            EXPECT_EQ(t.format().lineEnd, rq::LineEnd::Cr);

            // The CR rule's lines, as the reference splits them (UTF-8
            // twin compared through its row count and the ASCII first field).
            const std::vector<std::string_view> lines = reference::splitLinesBy(bytes, false);
            ASSERT_EQ(t.rowCount(), lines.size());
            const Rows rows = cellsOf(t);
            for (std::size_t r = 0; r < lines.size(); ++r) {
                const std::vector<std::string> fields = reference::splitLine(lines[r]);
                ASSERT_EQ(rows.cells[r].size(), fields.size()) << r;
                if (!utf8) {
                    ASSERT_EQ(rows.cells[r], fields) << r;
                }
            }

            rq::TwoPassSource two(std::make_unique<rq::MemorySource>(bytes), rq::SourceEncoding::Auto, 16384);
            const rq::SourceOutline& outline = two.survey();
            EXPECT_EQ(two.format().lineEnd, rq::LineEnd::Cr);
            EXPECT_EQ(outline.lines, lines.size());
            std::size_t seen = 0;
            two.forEachDataRow([&](std::size_t row, const rq::LineFields& fields) {
                ++seen;
                ASSERT_EQ(fields.size(), rows.cells[row].size()) << row;
                for (std::size_t f = 0; f < fields.size(); ++f)
                    ASSERT_EQ(std::string(fields[f]), rows.cells[row][f]) << row << "," << f;
            });
            EXPECT_EQ(seen + 1, lines.size());
        }
    }
}

}  // namespace
