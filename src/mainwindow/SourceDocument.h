#pragma once
// The source file behind the main window: the table read from it, the name
// it was read under, and whether generation may use it. The window owns one;
// the grid shows its table, and the page preview and the generate command
// read it. Nothing here knows about widgets.
#include <cstddef>
#include <string>
#include <string_view>

#include "source/SourceTable.h"

namespace rq {

class SourceDocument {
public:
    // The table shown and written from: the empty table (one empty cell)
    // until a read puts one here.
    const SourceTable& table() const noexcept { return table_; }
    // The file's name as the system's bytes; empty before the first read.
    const std::string& path() const noexcept { return path_; }
    // How the file's bytes were taken (encoding, mark, line ends).
    const SourceFormat& format() const noexcept { return table_.format(); }

    // The header line's (row 0's) number of fields.
    std::size_t headerCount() const noexcept { return table_.fieldCount(0); }

    // A read has put a table here (generation may use it).
    bool loaded() const noexcept { return loaded_; }

    // Takes the table read from `path`, which only a read that succeeded
    // gives, and hands back the one held before, so that the caller decides
    // where a large one is freed.
    SourceTable replace(std::string path, SourceTable table);

private:
    SourceTable table_;
    std::string path_;
    bool loaded_ = false;
};

}  // namespace rq
