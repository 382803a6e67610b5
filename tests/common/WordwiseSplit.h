#pragma once
// The splitter the program used before its wide one, kept as a model for
// the tests, the fuzz targets and the benchmark's yardstick: one line at a
// time, eight bytes a word where no comma or quote is among them.
//
// One pass over a line's bytes, two flags:
//   inQuotes   - a quoted field is open, so a comma is text;
//   fieldStart - no byte of the current field consumed yet, the only place
//                where a quote opens a quoted field.
// Byte rules, first match wins:
//   ','  not in quotes  -> field ends
//   ','  in quotes      -> text
//   '"'  at field start -> opens quotes
//   '"' '"'             -> one quote of text
//   '"'  otherwise      -> dropped, closes quotes
//   other               -> text
// Every other byte (NUL, LF, Shift-JIS lead and trail bytes, which are never
// 0x22 or 0x2C) is text. No length or field-count limit.
//
// In-place use (out == line.data()): after consuming i bytes at most i bytes
// have been written, so every store lands on a byte already read. Runs of
// eight ordinary bytes are loaded into a register before they are stored,
// and a partly ordinary run is copied byte by byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "commonutil/ByteScan.h"
#include "source/LineReader.h"

namespace rq {

// Writes the fields' bytes to `out` (which may be line.data() itself: the
// output never runs ahead of the input) and calls onFieldEnd(bytesWritten)
// at the end of each field. Returns the number of bytes written.

template <class OnFieldEnd>
std::size_t csvSplitInto(std::string_view line, char* out, OnFieldEnd&& onFieldEnd) {
    const char* p = line.data();
    const std::size_t n = line.size();
    std::size_t i = 0;
    std::size_t w = 0;
    bool inQuotes = false;
    bool fieldStart = true;
    while (i < n) {
        // Ordinary bytes: clear them eight at a time up to the next comma or quote.
        while (i + 8 <= n) {
            const std::uint64_t x = bytescan::load8(p + i);
            const std::uint64_t special = bytescan::matchMask(x, ',') | bytescan::matchMask(x, '"');
            if (special != 0) {
                const std::size_t k = bytescan::firstFlagged(special);
                if (k != 0) fieldStart = false;
                for (std::size_t j = 0; j < k; ++j) out[w + j] = p[i + j];
                i += k;
                w += k;
                break;
            }
            std::memcpy(out + w, &x, 8);
            i += 8;
            w += 8;
            fieldStart = false;
        }
        if (i == n) break;
        const char b = p[i];
        if (b == ',') {
            if (!inQuotes) {
                onFieldEnd(w);
                fieldStart = true;
            } else {
                out[w++] = b;
            }
        } else if (b == '"') {
            if (fieldStart) {
                inQuotes = true;
                fieldStart = false;
            } else if (i + 1 < n && p[i + 1] == '"') {
                out[w++] = '"';
                ++i;
            } else {
                inQuotes = false;
            }
        } else {
            out[w++] = b;
            fieldStart = false;
        }
        ++i;
    }
    onFieldEnd(w);
    return w;
}

// The line reader that went with it: a line ends at every line-end byte
// of the rule (under Cr an LF right after a CR belongs to that line end),
// quotes or not. That is the program's rule for files with a CR; for files
// without one it holds only where no quoted field holds an LF. Calls
// onLine(std::string_view line) for every line of `data`, which must
// already be cut at Ctrl-Z. Returns the number of lines (>= 1).
template <class OnLine>
std::size_t forEachLineByEndByte(std::string_view data, LineEnd lineEnd, OnLine&& onLine) {
    const char endByte = lineEndByte(lineEnd);
    std::size_t lines = 0;
    std::size_t start = 0;
    const std::size_t n = data.size();
    while (true) {
        const void* hit = start < n ? std::memchr(data.data() + start, endByte, n - start) : nullptr;
        if (hit == nullptr) {
            // The last line; none after a final line break, except that an
            // empty file still has its one empty line.
            if (start < n || lines == 0) {
                onLine(data.substr(start));
                ++lines;
            }
            return lines;
        }
        const auto end = static_cast<std::size_t>(static_cast<const char*>(hit) - data.data());
        onLine(data.substr(start, end - start));
        ++lines;
        start = end + 1;
        if (lineEnd == LineEnd::Cr && start < n && data[start] == '\n') ++start;
    }
}

}  // namespace rq
