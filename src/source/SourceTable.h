#pragma once
// The source table: every field of a source file in one byte arena plus
// offsets; no object per cell. In grid terms it has rowCount() rows (one per
// line, row 0 the header) and colCount() columns (column 0 the line numbers,
// columns 1.. the fields); cell(c, r) for c >= 1 is field c-1 of line r+1,
// empty past the line's last field.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_buffer.h"
#include "platform/file_read.h"
#include "source/FieldScanner.h"
#include "source/OffsetArray.h"
#include "source/SourceFormat.h"

namespace rq {

class SourceTable {
public:
    // An empty table: one row, one column, one empty cell.
    SourceTable();

    // Parses a whole source file's bytes (consumes the buffer: a UTF-8 file
    // is converted to CP932 and the fields are compacted, both in place).
    // Throws SourceDecodeError for a UTF-8 file it cannot convert.
    static SourceTable parse(ByteBuffer bytes, SourceEncoding encoding = SourceEncoding::Auto);
    static SourceTable parse(std::string_view bytes,
                             SourceEncoding encoding = SourceEncoding::Auto);  // copies first
    // As parse(), with 64-bit offsets even for a small file (what a file of
    // 4 GiB or more gets); lets tests cover that layout.
    static SourceTable parseWithWideOffsets(ByteBuffer bytes);
    // Reads and parses a file. Throws EInOutError or SourceDecodeError.
    static SourceTable load(const std::string& path, SourceEncoding encoding = SourceEncoding::Auto);

    // How the file was read (encoding, mark, line ends).
    const SourceFormat& format() const noexcept { return format_; }

    std::size_t rowCount() const noexcept { return rows_; }
    std::size_t colCount() const noexcept { return cols_; }
    // Fields in row r (0 for the empty table).
    std::size_t fieldCount(std::size_t row) const noexcept;
    // Cell text for c >= 1 (column 0 is the caller's line number r + 1);
    // empty outside the table.
    std::string_view cell(std::size_t col, std::size_t row) const noexcept;
    // Longest field in bytes of column c >= 1 over all rows, header included.
    std::uint64_t maxFieldBytes(std::size_t col) const noexcept;
    // Column width in pixels as the grid shows it: 8 per byte.
    std::uint64_t columnWidthPx(std::size_t col) const noexcept { return 8 * maxFieldBytes(col); }

private:
    static SourceTable parseBytes(ByteBuffer bytes, bool wideOffsets, SourceEncoding encoding);
    // The table of CP932 text arena[0..size) (already cut at Ctrl-Z).
    static SourceTable split(ByteBuffer arena, std::size_t size, const SourceFormat& format, bool wideOffsets);
    // The table of a file read piece by piece from `pieces` (whole lines of
    // CP932 text); 64-bit offsets when the file is or turns out that large.
    template <class Pieces>
    static SourceTable readWhole(Pieces& pieces, std::uint64_t sizeHint, LineEnd lineEnd);
    template <class Pieces>
    static SourceTable read(Pieces& pieces, std::uint64_t sizeHint, bool wideOffsets, LineEnd lineEnd);

    ByteBuffer arena_;
    // Field f of the whole table spans [ends_[f-1], ends_[f]) in the arena
    // (ends_[-1] = 0).
    OffsetArray ends_;
    // rowFirst_[r] = index of row r's first field; rowFirst_[rows_] = total.
    OffsetArray rowFirst_;
    // Longest field of column c at index c-1, as wide as the offsets (no
    // field is longer than the arena).
    OffsetArray maxBytes_;
    std::size_t rows_ = 1;
    std::size_t cols_ = 1;
    SourceFormat format_;
};

}  // namespace rq
