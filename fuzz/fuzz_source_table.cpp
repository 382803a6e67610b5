// The source table over arbitrary file bytes, read by the program's own
// reader (SourceTable::load over the bytes in memory): one row per line by
// the line rules, the fields of each line by the splitter's rules, cells in
// bounds and empty past a line's last field, colCount() - 1 the largest
// field count, column widths from the longest field. The same holds in the
// smallest pieces with 64-bit offsets, and with every scanning kernel.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ReferenceRules.h"
#include "fuzz_require.h"
#include "text/cp932.h"
#include "commonutil/WideScanTesting.h"
#include "source/SourceTable.h"
#include "MemoryTable.h"

namespace {

struct Expected {
    std::vector<std::vector<std::string>> rows;
    std::size_t maxFields = 0;
    std::vector<std::uint64_t> widest;  // index c-1 for column c
};

Expected model(std::string_view bytes) {
    Expected e;
    for (std::string_view line : reference::splitLines(bytes)) {
        e.rows.push_back(reference::splitLine(line));
        const auto& fields = e.rows.back();
        e.maxFields = std::max(e.maxFields, fields.size());
        if (e.widest.size() < fields.size()) e.widest.resize(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i)
            e.widest[i] = std::max<std::uint64_t>(e.widest[i], fields[i].size());
    }
    return e;
}

void checkRow(const rq::SourceTable& t, const Expected& e, std::size_t r) {
    const auto& fields = e.rows[r];
    FUZZ_REQUIRE(t.fieldCount(r) == fields.size());
    for (std::size_t c = 1; c <= fields.size(); ++c) FUZZ_REQUIRE(t.cell(c, r) == fields[c - 1]);
    // Past the last field, up to and beyond the table's edge: empty.
    const std::size_t stop = std::min(t.colCount(), fields.size() + 4);
    for (std::size_t c = fields.size() + 1; c <= stop; ++c) FUZZ_REQUIRE(t.cell(c, r).empty());
    FUZZ_REQUIRE(t.cell(t.colCount(), r).empty());
    FUZZ_REQUIRE(t.cell(t.colCount() + 7, r).empty());
}

void check(const rq::SourceTable& t, const Expected& e) {
    FUZZ_REQUIRE(t.rowCount() == e.rows.size());
    FUZZ_REQUIRE(t.colCount() == e.maxFields + 1);
    for (std::size_t r = 0; r < e.rows.size(); ++r) checkRow(t, e, r);
    FUZZ_REQUIRE(t.cell(1, t.rowCount()).empty());
    FUZZ_REQUIRE(t.cell(1, t.rowCount() + 100).empty());
    for (std::size_t c = 1; c < t.colCount(); ++c) {
        FUZZ_REQUIRE(t.maxFieldBytes(c) == e.widest[c - 1]);
        FUZZ_REQUIRE(t.columnWidthPx(c) == 8 * e.widest[c - 1]);
    }
    FUZZ_REQUIRE(t.maxFieldBytes(t.colCount()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Expected e = model(bytes);

    // Pieces of a few KiB, not the program's half MiB: the inputs are small,
    // and large buffers would cost most of each run's time.
    rq::LoadOptions options;
    options.pieceBytes = 4096;
    check(rq::testing::tableOf(bytes, rq::SourceEncoding::ShiftJis, options), e);
    // Read in the smallest pieces, with the layout of a source of 4 GiB or
    // more: the same table.
    rq::LoadOptions small;
    small.pieceBytes = 64;
    small.wideOffsets = true;
    check(rq::testing::tableOf(bytes, rq::SourceEncoding::ShiftJis, small), e);

    // Detection: read as Shift-JIS it is the same table; read as UTF-8 it is
    // the table of the converted bytes, or a refusal.
    try {
        const rq::SourceTable detected = rq::testing::tableOf(bytes, rq::SourceEncoding::Auto, options);
        if (detected.format().encoding == rq::TextEncoding::ShiftJis) {
            check(detected, e);
        } else {
            // The character-at-a-time converter over the whole text is the
            // oracle.
            std::string_view text = bytes.substr(0, bytes.find('\x1a'));
            if (detected.format().byteOrderMark) text.remove_prefix(3);
            const rq::cp932::Encoded converted = rq::cp932::fromUtf8(text);
            FUZZ_REQUIRE(converted.ok());
            check(detected, model(converted.bytes));
        }
    } catch (const rq::SourceDecodeError& err) {
        FUZZ_REQUIRE(err.line() >= 1);
    }

    using rq::widescan::Kernel;
    for (const Kernel k : {Kernel::Portable, Kernel::Sse2, Kernel::Avx2}) {
        if (!rq::widescan::available(k)) continue;
        const rq::widescan::ForcedKernel forced(k);
        check(rq::testing::tableOf(bytes, rq::SourceEncoding::ShiftJis, options), e);
    }
    return 0;
}
