#include "source/SourceTable.h"

#include <cstring>
#include <limits>

#include "commonutil/CommonUtil.h"
#include "source/LineReader.h"

namespace rq {

namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

struct ParseResult {
    std::size_t lines = 0;
    std::size_t widestLine = 0;
    std::uint64_t written = 0;
};

// Splits every line of `data` (which lies in the arena at `base`) and
// compacts the fields to the arena's front.
//
// The write position never passes the read position: a line that starts at
// offset s follows s bytes of earlier lines and line ends, of which at most
// s were written back, and within a line the splitter writes at most one
// byte per byte it has read (see csvSplitInto). The line reader looks only
// at bytes from the line's CR on, which no write has reached.
template <class Offset>
ParseResult splitAllLines(std::string_view data, LineEnd lineEnd, char* base, PodArray<Offset>& ends,
                          PodArray<Offset>& rowFirst, std::vector<std::uint64_t>& maxBytes) {
    // First guesses only; the arrays grow as needed and are trimmed after.
    ends.reserve(data.size() / 16 + 16);
    rowFirst.reserve(data.size() / 128 + 16);

    ParseResult res;
    res.lines = forEachLineOf(data, lineEnd, [&](std::string_view line) {
        rowFirst.push_back(static_cast<Offset>(ends.size()));
        std::size_t k = 0;
        std::size_t prevEnd = 0;
        const std::uint64_t lineStart = res.written;
        csvSplitInto(line, base + lineStart, [&](std::size_t end) {
            const std::uint64_t len = end - prevEnd;
            prevEnd = end;
            ends.push_back(static_cast<Offset>(lineStart + end));
            if (k < maxBytes.size()) {
                if (len > maxBytes[k]) maxBytes[k] = len;
            } else {
                maxBytes.push_back(len);
            }
            ++k;
        });
        res.written = lineStart + prevEnd;
        if (k > res.widestLine) res.widestLine = k;
    });
    rowFirst.push_back(static_cast<Offset>(ends.size()));
    ends.shrinkToFit();
    rowFirst.shrinkToFit();
    return res;
}

}  // namespace

SourceTable::SourceTable() {
    rowFirst_.push(0);
    rowFirst_.push(0);
}

SourceTable SourceTable::parse(ByteBuffer bytes, SourceEncoding encoding) {
    return parseBytes(std::move(bytes), false, encoding);
}

SourceTable SourceTable::parseWithWideOffsets(ByteBuffer bytes) {
    return parseBytes(std::move(bytes), true, SourceEncoding::Auto);
}

SourceTable SourceTable::parse(std::string_view bytes, SourceEncoding encoding) {
    ByteBuffer copy(bytes.size());
    if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
    return parse(std::move(copy), encoding);
}

SourceTable SourceTable::load(const std::string& path, SourceEncoding encoding) {
    if (encoding != SourceEncoding::ShiftJis) {
        // Converted while it is read, a piece at a time, into the arena:
        // the arena only ever holds CP932 bytes.
        ByteBuffer arena;
        std::size_t size = 0;
        SourceFormat format;
        if (readFileAsCp932(path, encoding, arena, size, format)) return split(std::move(arena), size, format, false);
        // Not UTF-8: the bytes as they are.
    }
    return parse(readWholeFile(path), SourceEncoding::ShiftJis);
}

SourceTable SourceTable::parseBytes(ByteBuffer bytes, bool wideOffsets, SourceEncoding encoding) {
    std::string_view data = cutAtEndOfFile(bytes.view());
    const SourceFormat format = decideFormat(encoding, data);
    std::size_t size = data.size();
    if (format.encoding == TextEncoding::Utf8) {
        // Converted in the block it was read into: CP932 never needs more
        // bytes than UTF-8, so the table stays in one arena.
        const std::size_t mark = format.byteOrderMark ? kUtf8Mark.size() : 0;
        size = convertUtf8ToCp932(data.data() + mark, data.size() - mark, bytes.data(), format.lineEnd, mark);
    }
    return split(std::move(bytes), size, format, wideOffsets);
}

SourceTable SourceTable::split(ByteBuffer arena, std::size_t size, const SourceFormat& format, bool wideOffsets) {
    SourceTable t;
    t.arena_ = std::move(arena);
    t.format_ = format;
    const std::string_view data(t.arena_.data(), size);

    // Field indices never exceed byte offsets, so one width serves both.
    const bool wide = wideOffsets || data.size() >= kMax32;
    t.ends_ = OffsetArray();
    t.rowFirst_ = OffsetArray();
    t.ends_.setWide(wide);
    t.rowFirst_.setWide(wide);
    char* const base = t.arena_.data();
    const ParseResult res =
        wide ? splitAllLines(data, t.format_.lineEnd, base, t.ends_.as<std::uint64_t>(),
                             t.rowFirst_.as<std::uint64_t>(), t.maxBytes_)
             : splitAllLines(data, t.format_.lineEnd, base, t.ends_.as<std::uint32_t>(),
                             t.rowFirst_.as<std::uint32_t>(), t.maxBytes_);
    t.rows_ = res.lines;
    t.cols_ = 1 + res.widestLine;
    t.arena_.shrink(static_cast<std::size_t>(res.written));
    return t;
}

std::size_t SourceTable::fieldCount(std::size_t row) const noexcept {
    if (row >= rows_) return 0;
    return static_cast<std::size_t>(rowFirst_[row + 1] - rowFirst_[row]);
}

std::string_view SourceTable::cell(std::size_t col, std::size_t row) const noexcept {
    if (col == 0 || row >= rows_) return {};
    const std::uint64_t first = rowFirst_[row];
    const std::uint64_t count = rowFirst_[row + 1] - first;
    if (col - 1 >= count) return {};
    const std::uint64_t f = first + (col - 1);
    const std::uint64_t begin = f == 0 ? 0 : ends_[static_cast<std::size_t>(f - 1)];
    const std::uint64_t end = ends_[static_cast<std::size_t>(f)];
    return {arena_.data() + begin, static_cast<std::size_t>(end - begin)};
}

std::uint64_t SourceTable::maxFieldBytes(std::size_t col) const noexcept {
    if (col == 0 || col - 1 >= maxBytes_.size()) return 0;
    return maxBytes_[col - 1];
}

void SourceTable::truncateToHeader() {
    if (rows_ <= 1) return;
    const std::uint64_t headerFields = rowFirst_[1];
    const std::uint64_t headerBytes =
        headerFields == 0 ? 0 : ends_[static_cast<std::size_t>(headerFields - 1)];
    rows_ = 1;
    rowFirst_.truncate(2);
    ends_.truncate(static_cast<std::size_t>(headerFields));
    ends_.shrinkToFit();
    rowFirst_.shrinkToFit();
    arena_.shrink(static_cast<std::size_t>(headerBytes));
}

}  // namespace rq
