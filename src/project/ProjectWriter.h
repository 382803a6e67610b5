#pragma once
// Writes a Tomewright project file from a source table: a fixed header,
// windows and config block, one page per data row, then "//End//".
// Every line ends in CR LF; texts are written as the bytes they hold.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "project/PageInputs.h"
#include "source/LineFields.h"
#include "source/SourceTable.h"

namespace rq {

// Called once before each page is written (the progress bar's step).
using PageStep = std::function<void()>;

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes the bytes before it returns.
    virtual void write(std::string_view bytes) = 0;
    // Hands the bytes over to be written; the caller keeps them unchanged
    // until its next post() or drain() has returned. Bytes reach the target
    // in the order of post() and write() calls.
    virtual void post(std::string_view bytes) { write(bytes); }
    // Returns once everything posted is written; throws what writing threw.
    virtual void drain() {}
};

// The project file piece by piece, for a writer that never holds the table:
// begin() writes lines 1-18, page() one page block, end() the end line and
// hands the last bytes to the sink. Needs up front what every page depends
// on: the header line's fields (the other columns' labels; the caller keeps
// them alive while the pages are written) and the table's column count
// (1 + the largest field count of any line). Throws std::invalid_argument for
// a title or copyright notice that holds CR or LF.
class ProjectPages {
public:
    ProjectPages(ByteSink& sink, const LineFields& headerFields, std::size_t colCount, const PageInputs& in);
    ~ProjectPages();
    ProjectPages(const ProjectPages&) = delete;
    ProjectPages& operator=(const ProjectPages&) = delete;

    void begin();
    // Page block for data row r (>= 1) with the row's fields; cells past
    // the last field are empty. `padded`: at least 64 readable bytes follow
    // every field (the fields lie in a larger buffer), which lets short
    // fields be copied in one block.
    void page(std::size_t r, const LineFields& fields, bool padded = false);
    void end();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Streams the project to a sink.
void writeProject(ByteSink& out, const SourceTable& table, const PageInputs& in, const PageStep& step = {});

// The page block writeProject() writes for data row `row` (1 to
// rowCount() - 1): "//Page//" to the empty line after "}end". Empty for a
// row that is not a data row. With a `cellCap`, every cell and header field
// longer than that many bytes is written as its first whole characters
// within it followed by "…" (CP932 81 63), for a look at the page that costs
// the same whatever the cells' lengths; the forced break applies to the part
// kept.
inline constexpr std::size_t kWholeCells = static_cast<std::size_t>(-1);
std::string projectPage(const SourceTable& table, const PageInputs& in, std::size_t row,
                        std::size_t cellCap = kWholeCells);

// Writes the project file at `path` atomically (a failure leaves an earlier
// file of that name as it was). Throws EInOutError.
void writeProjectFile(const std::string& path, const SourceTable& table, const PageInputs& in,
                      const PageStep& step = {});

// The same from rows handed over one at a time: feedRows(page) calls
// page(r, fields) for r = 1, 2, ... in order (`padded` as for
// ProjectPages::page). The file replaces an earlier one only when feedRows
// returns; if it throws, nothing is written.
using PageFn = std::function<void(std::size_t row, const LineFields& fields)>;
using RowFeed = std::function<void(const PageFn& page)>;
void writeProjectFile(const std::string& path, const LineFields& headerFields, std::size_t colCount, const PageInputs& in, const RowFeed& feedRows,
                      const PageStep& step = {}, bool padded = false);

}  // namespace rq
