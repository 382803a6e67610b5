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
#include "source/OffsetArray.h"
#include "source/PieceReader.h"
#include "source/SourceFormat.h"

namespace rq {

class ReadSource;
class SourcePieces;

// How SourceTable::load reads.
struct LoadOptions {
    // The bytes of each read (PieceReader).
    std::size_t pieceBytes = PieceReader::kDefaultBytes;
    // 64-bit offsets even for a small source, as a source of 4 GiB or more
    // gets them: the layout then has its cases too.
    bool wideOffsets = false;
};

class SourceTable {
public:
    // An empty table: one row, one column, one empty cell.
    SourceTable();

    // Reads a source file, or the bytes of `source`, and splits it into the
    // table, a piece at a time (SourcePieces). Throws EInOutError,
    // SourceDecodeError and SourceChanged.
    static SourceTable load(const std::string& path, SourceEncoding encoding = SourceEncoding::Auto);
    static SourceTable load(ReadSource& source, SourceEncoding encoding = SourceEncoding::Auto,
                            const LoadOptions& options = {});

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
    // The table of a source read piece by piece from `pieces` (whole lines
    // of CP932 text); 64-bit offsets when asked for, or when the source is
    // or turns out that large.
    static SourceTable readWhole(SourcePieces& pieces, std::uint64_t sizeHint, bool wideOffsets);
    static SourceTable read(SourcePieces& pieces, std::uint64_t sizeHint, bool wideOffsets);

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
