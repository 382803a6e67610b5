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

#include "platform/file_io.h"

namespace rq {

class SourceTable {
public:
    // An empty table: one row, one column, one empty cell.
    SourceTable();

    // Parses a whole source file's bytes (consumes the buffer: fields are
    // compacted into it in place).
    static SourceTable parse(ByteBuffer bytes);
    static SourceTable parse(std::string_view bytes);  // copies first
    // Reads and parses a file. Throws EInOutError.
    static SourceTable load(const std::string& path);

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

    // Keeps only row 0 (what a load of a header-only file leaves).
    void truncateToHeader();

private:
    ByteBuffer arena_;
    // Field f of the whole table spans [fieldEnd(f-1), fieldEnd(f)) in the
    // arena (fieldEnd(-1) = 0). Offsets are 32-bit while the arena fits in
    // 4 GiB, 64-bit beyond.
    std::vector<std::uint32_t> ends32_;
    std::vector<std::uint64_t> ends64_;
    bool wide_ = false;
    // rowFirst_[r] = index of row r's first field; rowFirst_[rows_] = total.
    std::vector<std::uint64_t> rowFirst_;
    std::vector<std::uint64_t> maxBytes_;  // index c-1 for column c
    std::size_t rows_ = 1;
    std::size_t cols_ = 1;

    std::uint64_t fieldEnd(std::uint64_t f) const noexcept {
        return wide_ ? ends64_[f] : ends32_[f];
    }
};

}  // namespace rq
