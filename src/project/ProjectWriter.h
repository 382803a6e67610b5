#pragma once
// Writes a Tomewright project file from a source table: a fixed header,
// windows and config block, one page per data row, then "//End//".
// Every line ends in CR LF; texts are written as the bytes they hold.
#include <functional>
#include <string>

#include "source/SourceTable.h"

namespace rq {

struct PageInputs {
    std::size_t titleColumn = 1;        // T: grid column, 1-based
    std::size_t explanationColumn = 2;  // E
    std::size_t keywordColumn = 3;      // K
    std::string title;                  // CP932 bytes
    std::string copyright;              // CP932 bytes
    std::string lineBreakText;          // CP932 bytes, as typed (untrimmed)
};

// Called once before each page is written (the progress bar's step).
using PageStep = std::function<void()>;

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// Streams the project to a sink.
void writeProject(ByteSink& out, const SourceTable& table, const PageInputs& in,
                  const PageStep& step = {});

// The page block writeProject() writes for data row `row` (1 to
// rowCount() - 1): "//Page//" to the empty line after "}end". Empty for a
// row that is not a data row.
std::string projectPage(const SourceTable& table, const PageInputs& in, std::size_t row);

// Writes the project file at `path` atomically (a failure leaves an earlier
// file of that name as it was). Throws EInOutError.
void writeProjectFile(const std::string& path, const SourceTable& table,
                      const PageInputs& in, const PageStep& step = {});

}  // namespace rq
