#include "project/ProjectWriter.h"

#include <charconv>
#include <stdexcept>

#include "commonutil/CommonUtil.h"
#include "platform/file_io.h"
#include "project/GenerationRules.h"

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
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kEnd = "//End//\r\n";

// Output is gathered in one buffer and handed to the sink in large pieces,
// so the sink sees few calls and no line costs an allocation of its own.
class ChunkedOutput {
public:
    static constexpr std::size_t kChunk = std::size_t{1} << 20;

    explicit ChunkedOutput(ByteSink& sink) : sink_(sink) { buf_.reserve(kChunk + kChunk / 4); }

    void add(std::string_view bytes) {
        if (bytes.size() >= kChunk) {
            // A huge cell goes straight through instead of growing the buffer.
            flush();
            sink_.write(bytes);
            return;
        }
        buf_.append(bytes);
    }
    void line(std::string_view bytes) {
        add(bytes);
        buf_.append(kCrLf);
    }
    std::string& buffer() noexcept { return buf_; }
    void flushIfFull() {
        if (buf_.size() >= kChunk) flush();
    }
    void flush() {
        if (buf_.empty()) return;
        sink_.write(buf_);
        buf_.clear();
    }

private:
    ByteSink& sink_;
    std::string buf_;
};

// "%d" of the row number.
struct Decimal {
    char text[24];
    std::size_t size;
    explicit Decimal(std::size_t n) {
        const auto res = std::to_chars(text, text + sizeof text, n);
        size = static_cast<std::size_t>(res.ptr - text);
    }
    std::string_view view() const noexcept { return {text, size}; }
};

}  // namespace

namespace {

// What every page of one project shares.
struct PageLayout {
    std::size_t T, E, K, cols;
    bool separator;
    bool breakLines;
    std::string_view lineBreakText;

    PageLayout(const SourceTable& table, const PageInputs& in)
        : T(in.titleColumn),
          E(in.explanationColumn),
          K(in.keywordColumn),
          cols(table.colCount()),
          separator(cols > 3),
          breakLines(!trimControls(in.lineBreakText).empty()),
          lineBreakText(in.lineBreakText) {}
};

// The page block of data row r, "//Page//" to the empty line after "}end".
void writePage(ChunkedOutput& out, const SourceTable& table, const PageLayout& page, std::size_t r) {
    const std::string_view title = table.cell(page.T, r);
    const Decimal number(r);

    // //Page// and HLP + the row number, zero-padded to six digits.
    out.add("//Page//\r\nHLP");
    if (number.size < 6) out.add(std::string_view("000000", 6 - number.size));
    out.line(number.view());
    out.line(title);
    out.line(table.cell(page.K, r));
    out.add("False\r\n0\r\n\r\n\r\n");
    out.line(number.view());
    out.add("begin{\r\n\\keepn\r\n{\\f3\\b\\i\\fs32\\cf2 ");
    out.add(title);
    out.add("}\r\n\\par\\pard\r\n");

    const std::string_view explanation = table.cell(page.E, r);
    if (page.breakLines && explanation.size() < ChunkedOutput::kChunk) {
        appendReplaced(out.buffer(), explanation, page.lineBreakText, kCrLf);
    } else if (page.breakLines) {
        std::string replaced;
        appendReplaced(replaced, explanation, page.lineBreakText, kCrLf);
        out.add(replaced);
    } else {
        out.add(explanation);
    }
    out.add("\r\n\r\n");

    if (page.separator) out.add("\\pard\\brdrt\\brdrdb\\par\\pard\r\n");
    // The other columns, each as "{\b\i\cf5<header>}" and "    <cell>".
    // Nothing is kept per column and the buffer is handed on whenever it
    // fills, so a row of millions of fields costs no more memory than a
    // narrow one.
    for (std::size_t c = 1; c < page.cols; ++c) {
        if (c == page.T || c == page.K || c == page.E) continue;
        out.add("{\\b\\i\\cf5");
        out.add(table.cell(c, 0));
        out.add("}\r\n    ");
        out.line(table.cell(c, r));
        out.flushIfFull();
    }
    out.add("}end\r\n\r\n");
}

class StringSink final : public ByteSink {
public:
    explicit StringSink(std::string& text) : text_(text) {}
    void write(std::string_view bytes) override { text_.append(bytes); }

private:
    std::string& text_;
};

}  // namespace

void writeProject(ByteSink& sink, const SourceTable& table, const PageInputs& in,
                  const PageStep& step) {
    // Lines 5 and 6 are one line each: a break inside would shift every
    // header line after it. The front ends refuse such texts first.
    if (hasLineBreak(in.title) || hasLineBreak(in.copyright))
        throw std::invalid_argument("project title or copyright notice holds CR or LF");
    const PageLayout page(table, in);

    ChunkedOutput out(sink);
    out.add(kHead);
    out.line(in.title);
    out.line(in.copyright);
    out.add(kAfterCopyright);

    for (std::size_t r = 1; r < table.rowCount(); ++r) {
        if (step) step();
        writePage(out, table, page, r);
        out.flushIfFull();
    }
    out.add(kEnd);
    out.flush();
}

std::string projectPage(const SourceTable& table, const PageInputs& in, std::size_t row) {
    std::string text;
    if (row < 1 || row >= table.rowCount()) return text;
    StringSink sink(text);
    ChunkedOutput out(sink);
    writePage(out, table, PageLayout(table, in), row);
    out.flush();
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

void writeProjectFile(const std::string& path, const SourceTable& table, const PageInputs& in,
                      const PageStep& step) {
    AtomicFileWriter file(path);
    FileSink sink(file);
    writeProject(sink, table, in, step);
    file.commit();
}

}  // namespace rq
