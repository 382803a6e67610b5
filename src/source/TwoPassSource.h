#pragma once
// A source file read twice through fixed buffers, for a converter that never
// holds the table: the first pass (survey) finds what is needed before the
// first page (the header line's fields, the number of lines, the largest
// field count of any line), the second hands over the data rows one at a
// time. The file stays open under its read lock from the constructor to the
// destructor, so no other program of ours writes it in between; one that
// ignores the lock and changes the file's size or modification time makes
// the second pass fail with SourceChanged.
//
// Both passes read through one SourcePieces. The second gets a UTF-8 file's
// pieces converted to CP932 on their way to the splitter; the first counts
// in the file's own UTF-8 (line ends, commas and quotes are the same bytes),
// screened for every refusal a conversion would make, and converts only the
// header line. The first pass settles the encoding where the start of the
// file left it a guess. A file of several buffers is counted in two parts
// at once, whatever its encoding.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "source/FieldScanner.h"
#include "source/LineFields.h"
#include "source/ReadSource.h"
#include "source/SourcePieces.h"

namespace rq {

struct SourceOutline {
    LineFields headerFields;
    std::size_t lines = 0;       // the table's rows, header included (>= 1)
    std::size_t widestLine = 0;  // largest field count of any line
};

class TwoPassSource {
public:
    using RowFn = std::function<void(std::size_t row, const LineFields& fields)>;

    // Opens the file under its read lock and settles its format. Throws
    // EInOutError.
    explicit TwoPassSource(const std::string& path, SourceEncoding encoding = SourceEncoding::Auto,
                           std::size_t bufferBytes = PieceReader::kDefaultBytes);
    // The same over any source (bytes in memory, for tests), held open until
    // the destructor. Throws EInOutError.
    explicit TwoPassSource(std::unique_ptr<ReadSource> source, SourceEncoding encoding = SourceEncoding::Auto,
                           std::size_t bufferBytes = PieceReader::kDefaultBytes);
    ~TwoPassSource();

    // The format (final after survey()).
    SourceFormat format() const noexcept { return reader_.format(); }

    // First pass. Throws EInOutError, SourceChanged, SourceDecodeError.
    const SourceOutline& survey();
    // Second pass (after survey): onRow(r, fields) for every data row
    // r = 1 .. lines - 1, in order; cells past the last field are empty. The
    // fields stay valid until onRow returns, and kScanPadding readable bytes
    // follow each of them. Returns only when the file is
    // still the one the first pass read, before and after this pass.
    // Throws EInOutError, SourceChanged, SourceDecodeError, and whatever
    // onRow throws.
    void forEachDataRow(const RowFn& onRow);

    const std::string& path() const noexcept { return file_.name(); }

private:
    struct PartCount {
        std::size_t lines = 0;
        std::size_t widest = 0;
        bool ctrlZ = false;  // a Ctrl-Z ended the file in this part
        bool quotesOpen = false;  // the part ended inside quotes
    };
    // The first pass over what `pieces` hands out: `midFile` when it starts
    // just after a line end of the file; the header line's fields go to
    // `headerFields` when it is not null. It only reads options_ besides,
    // so the two parts of a split file may be counted at once.
    PartCount countPart(SourcePieces& pieces, bool midFile, LineFields* headerFields);
    // The first pass once; throws FormatChanged when it must start over.
    void countLines();
    // Where the first pass splits the file in two: just after the first
    // line-end byte from the middle on; nothing when the file is counted in
    // one part.
    std::optional<std::uint64_t> splitPoint();
    void checkStamp() const;

    std::unique_ptr<ReadSource> source_;
    ReadSource& file_;  // *source_
    ReadSource::Stamp stamp_;
    SourcePieces reader_;
    ScanOptions options_;
    SourceOutline outline_;
    bool surveyed_ = false;
};

}  // namespace rq
