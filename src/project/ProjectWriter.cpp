#include "project/ProjectWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "text/ReplaceAll.h"
#include "text/cp932.h"
#include "platform/file_io.h"
#include "platform/huge_pages.h"
#include "project/PageFormat.h"
#include "project/GenerationRules.h"
#include "project/WriteBehind.h"

namespace rq {

namespace {

// Lines 1-18 apart from the title (line 5) and the copyright notice (line 6).
// Line 16's label is the CP932 bytes of "終了(&X)": 8F 49 97 B9 "(&X)".
constexpr std::string_view kHead =
    "Tomewright Project Ver1.45\r\n"
    "\r\n"
    "//Project//\r\n"
    "00010001main\r\n";
constexpr std::string_view kAfterCopyright =
    "2\r\n"
    "0\r\n"
    "3\r\n"
    "0\r\n"
    "windows{\r\n"
    "main=\"\",,27648,(r14876671),(r12632256)\r\n"
    "}end\r\n"
    "config{\r\n"
    "BrowseButtons() \r\n"
    "CreateButton(\"Execute\",\"\x8F\x49\x97\xB9(&X)\",\"Exit()\") \r\n"
    "}end\r\n"
    "\r\n";
using page::kCrLf;
constexpr std::string_view kEnd = "//End//\r\n";

// Output is gathered in a buffer and handed to the sink in pieces of about
// kChunk bytes, so the sink sees few calls and no line costs an allocation
// of its own. The buffer has room for kChunk bytes plus a margin, so a page
// that starts below kChunk almost always fits without a check failing; a
// text that does not fit goes through the slow path. There are two such
// buffers: a full one is posted to the sink (which may write it on a thread
// of its own, see WriteBehind.h) and the pages go on into the other.
class ChunkedOutput {
public:
    // A buffer is four MiB, aligned to 2 MiB, so that the kernel may back it
    // with two huge pages instead of a thousand small ones, each a page
    // fault; and large, for few hand-overs to the writing thread (each costs
    // a wake-up).
    static constexpr std::size_t kBlock = std::size_t{4} << 20;
    static constexpr std::size_t kMargin = std::size_t{256} << 10;
    static constexpr std::size_t kChunk = kBlock - kMargin;

    explicit ChunkedOutput(ByteSink& sink)
        : sink_(sink), buf_(makeBlock()), cur_(buf_.get()), limit_(buf_.get() + kBlock) {}
    // A buffer may still be in the sink's hands; its failure, if any, has
    // been or will be reported by the writer's own call.
    ~ChunkedOutput() {
        try {
            sink_.drain();
        } catch (...) {}
    }
    ChunkedOutput(const ChunkedOutput&) = delete;
    ChunkedOutput& operator=(const ChunkedOutput&) = delete;

    void add(std::string_view bytes) {
        if (bytes.size() > static_cast<std::size_t>(limit_ - cur_)) return addSlow(bytes);
        if (bytes.empty()) return;  // an empty view may have no data pointer
        std::memcpy(cur_, bytes.data(), bytes.size());
        cur_ += bytes.size();
    }
    void line(std::string_view bytes) {
        add(bytes);
        add(kCrLf);
    }
    // add() for a text followed by at least 64 readable bytes: a short one
    // is copied as one 64-byte block, without a call.
    void addPadded(std::string_view bytes) {
        if (bytes.size() <= 64 && limit_ - cur_ >= 64) {
            if (bytes.empty()) return;
            std::memcpy(cur_, bytes.data(), 64);
            cur_ += bytes.size();
            return;
        }
        add(bytes);
    }
    void flushIfFull() {
        if (cur_ - buf_.get() >= static_cast<std::ptrdiff_t>(kChunk)) flush();
    }
    // Bytes that fit before the buffer's end; a writer that has made sure
    // its bytes fit copies them through cursor() and hands the new end back.
    std::size_t room() const noexcept { return static_cast<std::size_t>(limit_ - cur_); }
    char* cursor() const noexcept { return cur_; }
    void setCursor(char* cur) noexcept { cur_ = cur; }
    // Posts the buffer and goes on in the other one.
    void flush() {
        if (cur_ == buf_.get()) return;
        // The second buffer is made before the first post, which may make
        // the sink's thread: short of memory, the buffer matters more.
        if (!spare_) spare_ = makeBlock();
        sink_.post(std::string_view(buf_.get(), static_cast<std::size_t>(cur_ - buf_.get())));
        std::swap(buf_, spare_);
        cur_ = buf_.get();
        limit_ = buf_.get() + kBlock;
    }
    // Everything added so far is written.
    void finish() {
        flush();
        sink_.drain();
    }

private:
    static constexpr std::align_val_t kHugePage{std::size_t{2} << 20};
    struct FreeBlock {
        void operator()(char* p) const noexcept { ::operator delete[](p, kHugePage); }
    };
    using Block = std::unique_ptr<char[], FreeBlock>;
    static Block makeBlock() {
        Block block(static_cast<char*>(::operator new[](kBlock, kHugePage)));
        adviseHugePages(block.get(), kBlock);
        return block;
    }

    void addSlow(std::string_view bytes) {
        flush();
        if (bytes.size() >= kChunk) {
            // A huge cell goes straight through instead of growing the buffer.
            sink_.write(bytes);
            return;
        }
        std::memcpy(cur_, bytes.data(), bytes.size());
        cur_ += bytes.size();
    }

    ByteSink& sink_;
    Block buf_;
    Block spare_;  // the buffer last posted, once there was one
    char* cur_;
    char* limit_;
};

// Writes into room known to be there: no check per text. Used for a page
// whose largest possible size (plus 64 bytes for the padded copies) has been
// found to fit the buffer.
class UncheckedOutput {
public:
    explicit UncheckedOutput(char* cur) noexcept : cur_(cur) {}
    [[gnu::always_inline]] void add(std::string_view bytes) noexcept {
        if (bytes.empty()) return;  // an empty view may have no data pointer
        std::memcpy(cur_, bytes.data(), bytes.size());
        cur_ += bytes.size();
    }
    // Most cells, numbers and label lines are short: one 32-byte block.
    [[gnu::always_inline]] void addPadded(std::string_view bytes) noexcept {
        if (bytes.size() <= 32) {
            if (bytes.empty()) return;
            std::memcpy(cur_, bytes.data(), 32);
        } else if (bytes.size() <= 64) {
            std::memcpy(cur_, bytes.data(), 64);
        } else {
            return add(bytes);
        }
        cur_ += bytes.size();
    }
    void flushIfFull() noexcept {}
    char* cursor() const noexcept { return cur_; }

private:
    char* cur_;
};

// The row number as a page holds it: after "HLP" zero-padded to six digits,
// later as "%d". Both texts are followed by 64 readable bytes, for the
// writers' one-block copies. Pages come in row order, so the next number is
// usually the last one's digits counted up by one.
class PageNumber {
public:
    PageNumber() { std::memcpy(text, "00000000", 8); }
    void set(std::size_t n) {
        if (!(n == value_ + 1 && countUp())) {
            const auto res = std::to_chars(text + 8, text + 32, n);
            digits = static_cast<std::size_t>(res.ptr - (text + 8));
        }
        value_ = n;
    }
    std::string_view plain() const noexcept { return {text + 8, digits}; }
    std::string_view zeroPadded() const noexcept {
        const std::size_t zeros = digits < 6 ? 6 - digits : 0;
        return {text + 8 - zeros, zeros + digits};
    }

private:
    // Adds one to the digits in place; false when that needs another digit.
    bool countUp() noexcept {
        for (std::size_t i = digits; i-- > 0;) {
            char& d = text[8 + i];
            if (d != '9') {
                ++d;
                return true;
            }
            d = '0';
        }
        return false;  // all nines: the caller writes the number anew
    }

    char text[8 + 24 + 64]{};
    std::size_t digits = 0;
    std::size_t value_ = static_cast<std::size_t>(-2);  // none yet
};

// The line before each other column's cell: "{\b\i\cf5", the header's
// field, "}", CR LF, four blanks.
using page::kLabelOpen;
constexpr std::string_view kLabelClose = page::joined<page::kLabelClose, page::kCrLf, page::kValueIndent>;

// The other columns of a run (neither title, explanation nor keywords)
// among its first kColumns, each with its label line, made once instead of
// from three pieces on every page; 64 readable bytes follow each line.
// Columns past them are written from the pieces.
class OtherColumns {
public:
    static constexpr std::size_t kColumns = 1024;
    struct Column {
        std::size_t column;
        std::string_view line;
    };

    // `label(c)`: the header's field for column c (1 ..), empty past it.
    template <class Label>
    OtherColumns(std::size_t cols, const PageInputs& in, const Label& label)
        : end_(cols == 0 ? 1 : std::min(cols, kColumns + 1)) {
        std::vector<std::size_t> ends;
        for (std::size_t c = 1; c < end_; ++c) {
            if (c == in.titleColumn || c == in.keywordColumn || c == in.explanationColumn) continue;
            text_ += kLabelOpen;
            text_ += label(c);
            text_ += kLabelClose;
            columns_.push_back({c, {}});
            ends.push_back(text_.size());
        }
        text_.append(64, '\0');
        std::size_t begin = 0;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            columns_[i].line = std::string_view(text_.data() + begin, ends[i] - begin);
            begin = ends[i];
        }
    }
    OtherColumns(const OtherColumns&) = delete;
    OtherColumns& operator=(const OtherColumns&) = delete;

    const std::vector<Column>& made() const noexcept { return columns_; }
    // The first column not among those made.
    std::size_t end() const noexcept { return end_; }

private:
    std::string text_;
    std::vector<Column> columns_;
    std::size_t end_;
};

// Lines 5 and 6 are one line each: a break inside would shift every header
// line after it. The front ends refuse such texts first.
void checkOneLineTexts(const PageInputs& in) {
    if (hasLineBreak(in.title) || hasLineBreak(in.copyright))
        throw std::invalid_argument("project title or copyright notice holds CR or LF");
}

void writeHead(ChunkedOutput& out, const PageInputs& in) {
    out.add(kHead);
    out.line(in.title);
    out.line(in.copyright);
    out.add(kAfterCopyright);
}

template <bool kPadded, class Out>
[[gnu::always_inline]] inline void addText(Out& out, std::string_view text) {
    if constexpr (kPadded) {
        out.addPadded(text);
    } else {
        out.add(text);
    }
}

// The forced line break: every `search` in the text becomes CR LF, by the
// replace-all rule (forEachMatch), straight into the output.
template <bool kPadded, class Out>
void addLineBreaks(Out& out, std::string_view source, std::string_view search) {
    forEachMatch<kPadded>(
        source, search, [&](std::string_view text) { addText<kPadded>(out, text); },
        [&] { out.add(kCrLf); });
}

// How a page writes its cells: whole, as the file holds them.
struct WholeCells {
    template <bool kPadded, class Out>
    [[gnu::always_inline]] void add(Out& out, std::string_view text) const {
        addText<kPadded>(out, text);
    }
    template <bool kPadded, class Out>
    [[gnu::always_inline]] void addBroken(Out& out, std::string_view text, std::string_view search) const {
        addLineBreaks<kPadded>(out, text, search);
    }
};

// CP932 "…" (U+2026).
constexpr std::string_view kEllipsis = "\x81\x63";

// For a look at a page: a cell longer than `cap` bytes is written as its
// first whole characters within `cap`, then "…". The forced break applies
// to what is kept; the "…" is added after it, so a break text never turns
// the mark into a line break.
struct CutCells {
    std::size_t cap;
    template <bool, class Out>
    void add(Out& out, std::string_view text) const {
        out.add(cp932::wholeCharPrefix(text, cap));
        if (text.size() > cap) out.add(kEllipsis);
    }
    template <bool, class Out>
    void addBroken(Out& out, std::string_view text, std::string_view search) const {
        addLineBreaks<false>(out, cp932::wholeCharPrefix(text, cap), search);
        if (text.size() > cap) out.add(kEllipsis);
    }
};

// One page block: for the data row `number` (set to the row's number),
// `cell(c)` is the row's cell in column c (empty past its last field),
// `label(c)` the header's, `others` the other columns made from them (for
// the same inputs); `kPadded`: 64 readable bytes follow every cell;
// `cells` writes each cell (WholeCells for the file).
// Inlined into each caller: the unchecked padded instance is the converter's
// inner loop, and a call costs it the cells' bounds and the buffer cursor
// in registers.
template <bool kPadded, class Out, class Cell, class Label, class Cells = WholeCells>
[[gnu::always_inline]] inline void writePage(Out& out, const PageInputs& in, std::size_t cols,
                                             bool breakLines, const PageNumber& number, const Cell& cell,
                                             const Label& label, const OtherColumns& others,
                                             const Cells& cells = {}) {
    const std::size_t T = in.titleColumn;
    const std::size_t E = in.explanationColumn;
    const std::size_t K = in.keywordColumn;
    const std::string_view title = cell(T);

    // //Page// and HLP + the row number, zero-padded to six digits.
    out.add(page::joined<page::kStart, page::kCrLf, page::kNumberPrefix>);
    out.addPadded(number.zeroPadded());
    out.add(kCrLf);
    cells.template add<kPadded>(out, title);
    out.add(kCrLf);
    cells.template add<kPadded>(out, cell(K));
    out.add(page::joined<page::kCrLf, page::kAfterKeywords>);
    out.addPadded(number.plain());
    out.add(kCrLf);
    out.add(page::joined<page::kBegin, page::kCrLf, page::kKeepTogether, page::kCrLf, page::kTitleOpen>);
    cells.template add<kPadded>(out, title);
    out.add(page::joined<page::kTitleClose, page::kCrLf, page::kBodyStart, page::kCrLf>);

    const std::string_view explanation = cell(E);
    if (breakLines) {
        cells.template addBroken<kPadded>(out, explanation, in.lineBreakText);
    } else {
        cells.template add<kPadded>(out, explanation);
    }
    out.add("\r\n\r\n");

    if (cols > 3) out.add(page::joined<page::kSeparator, page::kCrLf>);
    // The other columns, each as "{\b\i\cf5<header>}" and "    <cell>".
    // Past the columns made up front nothing is kept per column, and the
    // buffer is handed on whenever it fills, so a row of millions of fields
    // costs no more memory than a narrow one.
    for (const OtherColumns::Column& o : others.made()) {
        out.addPadded(o.line);
        cells.template add<kPadded>(out, cell(o.column));
        out.add(kCrLf);
        out.flushIfFull();
    }
    for (std::size_t c = others.end(); c < cols; ++c) {
        if (c == T || c == K || c == E) continue;
        out.add(kLabelOpen);
        out.add(label(c));
        out.add(kLabelClose);
        cells.template add<kPadded>(out, cell(c));
        out.add(kCrLf);
        out.flushIfFull();
    }
    out.add(page::joined<page::kEnd, page::kCrLf, page::kCrLf>);
    out.flushIfFull();
}

}  // namespace

struct ProjectPages::Impl {
    Impl(ByteSink& sink, const LineFields& headerFields, std::size_t colCount, const PageInputs& inputs)
        : in(inputs),
          out(sink),
          header(headerFields),
          cols(colCount),
          breakLines(!trimControls(in.lineBreakText).empty()),
          others(colCount, in, [this](std::size_t c) { return label(c); }) {
        checkOneLineTexts(in);
        for (std::size_t i = 0; i < header.size(); ++i) headerBytes += header[i].size();
    }
    std::string_view label(std::size_t c) const { return header.at(c - 1); }

    const PageInputs in;
    ChunkedOutput out;
    const LineFields& header;
    std::size_t cols;
    bool breakLines;
    OtherColumns others;
    PageNumber number;
    std::size_t headerBytes = 0;
};

namespace {

// Rows up to this many columns are measured for the unchecked page path;
// wider ones go through the checked one, which hands the buffer on as it
// fills.
constexpr std::size_t kMeasuredColumns = 1024;

// The most bytes a page can take: the fixed texts (under 256 bytes) and
// each column's (under 32), the labels, every cell once, and on top the
// title and the explanation twice (the title is written twice, and a break
// text of one byte becomes CR LF) and the keywords once, which covers T, E
// and K naming the same column too.
std::size_t pageBound(std::size_t cols, std::size_t headerBytes, const LineFields& fields,
                      std::string_view title, std::string_view explanation, std::string_view keywords) {
    std::size_t bytes =
        512 + 32 * cols + headerBytes + 2 * title.size() + 2 * explanation.size() + keywords.size();
    for (std::size_t i = 0; i < fields.size(); ++i) bytes += fields[i].size();
    return bytes;
}

}  // namespace

ProjectPages::ProjectPages(ByteSink& sink, const LineFields& headerFields, std::size_t colCount,
                           const PageInputs& in)
    : impl_(std::make_unique<Impl>(sink, headerFields, colCount, in)) {}

ProjectPages::~ProjectPages() = default;

void ProjectPages::begin() { writeHead(impl_->out, impl_->in); }

void ProjectPages::page(std::size_t r, const LineFields& fields, bool padded) {
    Impl& d = *impl_;
    const auto cell = [&fields](std::size_t c) { return fields.at(c - 1); };
    const auto label = [&d](std::size_t c) { return d.label(c); };
    d.number.set(r);
    if (d.cols <= kMeasuredColumns) {
        // One check for the whole page instead of one per text.
        const std::size_t most = pageBound(d.cols, d.headerBytes, fields, cell(d.in.titleColumn),
                                           cell(d.in.explanationColumn), cell(d.in.keywordColumn));
        if (most + 64 <= d.out.room()) {
            UncheckedOutput raw(d.out.cursor());
            if (padded) {
                writePage<true>(raw, d.in, d.cols, d.breakLines, d.number, cell, label, d.others);
            } else {
                writePage<false>(raw, d.in, d.cols, d.breakLines, d.number, cell, label, d.others);
            }
            d.out.setCursor(raw.cursor());
            d.out.flushIfFull();
            return;
        }
    }
    if (padded) {
        writePage<true>(d.out, d.in, d.cols, d.breakLines, d.number, cell, label, d.others);
    } else {
        writePage<false>(d.out, d.in, d.cols, d.breakLines, d.number, cell, label, d.others);
    }
}

void ProjectPages::end() {
    impl_->out.add(kEnd);
    impl_->out.finish();
}

void writeProject(ByteSink& sink, const SourceTable& table, const PageInputs& in, const PageStep& step) {
    checkOneLineTexts(in);
    ChunkedOutput out(sink);
    writeHead(out, in);
    const bool breakLines = !trimControls(in.lineBreakText).empty();
    const auto label = [&table](std::size_t c) { return table.cell(c, 0); };
    const OtherColumns others(table.colCount(), in, label);
    PageNumber number;
    for (std::size_t r = 1; r < table.rowCount(); ++r) {
        if (step) step();
        const auto cell = [&table, r](std::size_t c) { return table.cell(c, r); };
        number.set(r);
        writePage<false>(out, in, table.colCount(), breakLines, number, cell, label, others);
    }
    out.add(kEnd);
    out.finish();
}

namespace {

// One page straight into a string: the window's preview makes one whenever
// its row or inputs change, and needs no 4 MiB buffer for it.
class StringOutput {
public:
    explicit StringOutput(std::string& text) noexcept : text_(text) {}
    void add(std::string_view bytes) { text_.append(bytes); }
    void addPadded(std::string_view bytes) { text_.append(bytes); }
    void flushIfFull() noexcept {}

private:
    std::string& text_;
};

}  // namespace

std::string projectPage(const SourceTable& table, const PageInputs& in, std::size_t row, std::size_t cellCap) {
    std::string text;
    if (row < 1 || row >= table.rowCount()) return text;
    StringOutput out(text);
    const auto cell = [&table, row](std::size_t c) { return table.cell(c, row); };
    PageNumber number;
    number.set(row);
    const bool breakLines = !trimControls(in.lineBreakText).empty();
    if (cellCap == kWholeCells) {
        const auto label = [&table](std::size_t c) { return table.cell(c, 0); };
        const OtherColumns others(table.colCount(), in, label);
        writePage<false>(out, in, table.colCount(), breakLines, number, cell, label, others);
        return text;
    }
    // The header's fields are cut the same way.
    const CutCells cut{cellCap};
    const auto label = [&table, &cut](std::size_t c) {
        std::string shown;
        StringOutput labelOut(shown);
        cut.add<false>(labelOut, table.cell(c, 0));
        return shown;
    };
    const OtherColumns others(table.colCount(), in, label);
    writePage<false>(out, in, table.colCount(), breakLines, number, cell, label, others, cut);
    return text;
}

namespace {

class FileSink final : public ByteSink {
public:
    explicit FileSink(AtomicFileWriter& file) : file_(file) {}
    void write(std::string_view bytes) override { file_.write(bytes); }

private:
    AtomicFileWriter& file_;
};

}  // namespace

// Both writers write the file on a thread of their own (WriteBehind.h)
// while the pages are made.
void writeProjectFile(const std::string& path, const SourceTable& table, const PageInputs& in,
                      const PageStep& step) {
    AtomicFileWriter file(path);
    FileSink fileSink(file);
    WriteBehindSink sink(fileSink);
    writeProject(sink, table, in, step);
    file.commit();
}

void writeProjectFile(const std::string& path, const LineFields& headerFields, std::size_t colCount,
                      const PageInputs& in, const RowFeed& feedRows, const PageStep& step, bool padded) {
    AtomicFileWriter file(path);
    FileSink fileSink(file);
    WriteBehindSink sink(fileSink);
    ProjectPages pages(sink, headerFields, colCount, in);
    pages.begin();
    feedRows([&](std::size_t r, const LineFields& fields) {
        if (step) step();
        pages.page(r, fields, padded);
    });
    pages.end();
    file.commit();
}

}  // namespace rq
