// The project writer over a table parsed from arbitrary bytes, with arbitrary
// column choices and texts: the output is exactly the fixed header, one page
// per data row (each opening with "//Page//" at its start and carrying its
// row number) and "//End//", every line ending in CR LF; the page step is
// called once per page. A title or copyright notice holding CR or LF is
// refused before anything is written; the forced line-break text may hold
// them. The command-line tool's streaming path (the source read twice from
// a file, in small pieces, rows handed to the writer one at a time) writes
// the same bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "fuzz_require.h"
#include "project/ProjectWriter.h"
#include "source/SourceTable.h"
#include "MemoryTable.h"
#include "source/TwoPassSource.h"

namespace {

class StringSink : public rq::ByteSink {
public:
    std::string bytes;
    void write(std::string_view b) override { bytes.append(b); }
};

// An edit box's text, CR and LF included: they may reach the writer from a
// caller that forgot to check.
std::string boxText(FuzzedDataProvider& in, std::size_t max) { return in.ConsumeRandomLengthString(max); }

bool hasBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
    return s;
}

// Left-to-right replacement of non-overlapping occurrences in one pass; what
// a replacement forms with the text after it is not searched again. An
// occurrence counts only where a CP932 character starts: a lead byte
// (81-9F, E0-FC) takes the byte after it along, so that byte never starts
// one.
std::string replaceAll(std::string_view text, std::string_view search, std::string_view by) {
    std::vector<bool> starts(text.size() + 1, false);
    for (std::size_t i = 0; i < text.size();) {
        starts[i] = true;
        const auto b = static_cast<unsigned char>(text[i]);
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        i += lead && i + 1 < text.size() ? 2 : 1;
    }
    std::string out;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!search.empty() && starts[i] && text.substr(i, search.size()) == search) {
            out.append(text.substr(pos, i - pos)).append(by);
            i += search.size();
            pos = i;
        } else {
            ++i;
        }
    }
    return out.append(text.substr(pos));
}

std::string explanation(const rq::SourceTable& t, const rq::PageInputs& in, std::size_t r) {
    return trimmed(in.lineBreakText).empty()
               ? std::string(t.cell(in.explanationColumn, r))
               : replaceAll(t.cell(in.explanationColumn, r), in.lineBreakText, "\r\n");
}

std::string expectedProject(const rq::SourceTable& t, const rq::PageInputs& in) {
    std::string o;
    auto line = [&o](std::string_view s) { o.append(s).append("\r\n"); };
    for (std::string_view s : {"Tomewright Project Ver1.45", "", "//Project//", "00010001main"}) line(s);
    line(in.title);
    line(in.copyright);
    for (std::string_view s :
         {"2", "0", "3", "0", "windows{", "main=\"\",,27648,(r14876671),(r12632256)", "}end", "config{",
          "BrowseButtons() ", "CreateButton(\"Execute\",\"\x8F\x49\x97\xB9(&X)\",\"Exit()\") ", "}end", ""})
        line(s);
    const std::size_t T = in.titleColumn, E = in.explanationColumn, K = in.keywordColumn;
    for (std::size_t r = 1; r < t.rowCount(); ++r) {
        char id[32];
        std::snprintf(id, sizeof id, "HLP%.6zu", r);
        line("//Page//");
        line(id);
        line(t.cell(T, r));
        line(t.cell(K, r));
        for (std::string_view s : {"False", "0", "", ""}) line(s);
        line(std::to_string(r));
        line("begin{");
        line("\\keepn");
        line("{\\f3\\b\\i\\fs32\\cf2 " + std::string(t.cell(T, r)) + "}");
        line("\\par\\pard");
        line(explanation(t, in, r));
        line("");
        if (t.colCount() > 3) line("\\pard\\brdrt\\brdrdb\\par\\pard");
        for (std::size_t c = 1; c < t.colCount(); ++c) {
            if (c == T || c == K || c == E) continue;
            line("{\\b\\i\\cf5" + std::string(t.cell(c, 0)) + "}");
            line("    " + std::string(t.cell(c, r)));
        }
        line("}end");
        line("");
    }
    line("//End//");
    return o;
}

// Counts the "//Page//" lines found where pages must start: after the 18
// fixed lines, and after each page, whose length in lines follows from the
// table (16 fixed lines, the explanation's 1 + breaks lines, the separator when there
// are more than three columns, two lines per other column). Stops at the
// first place that does not hold "//Page//"; that must be "//End//", the
// last line.
std::size_t pageStarts(std::string_view out, const rq::SourceTable& t, const rq::PageInputs& in) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < out.size();) {
        const std::size_t end = out.find("\r\n", start);
        FUZZ_REQUIRE(end != std::string_view::npos);  // every line ends in CR LF
        lines.push_back(out.substr(start, end - start));
        start = end + 2;
    }
    std::size_t others = 0;
    for (std::size_t c = 1; c < t.colCount(); ++c)
        if (c != in.titleColumn && c != in.explanationColumn && c != in.keywordColumn) ++others;
    std::size_t at = 18;
    std::size_t pages = 0;
    while (at < lines.size() && lines[at] == "//Page//") {
        ++pages;
        const std::string e = explanation(t, in, pages);
        std::size_t breaks = 0;
        for (std::size_t p = 0; (p = e.find("\r\n", p)) != std::string::npos; p += 2) ++breaks;
        at += 17 + breaks + (t.colCount() > 3 ? 1 : 0) + 2 * others;
    }
    FUZZ_REQUIRE(at + 1 == lines.size() && lines[at] == "//End//");
    return pages;
}

// A scratch file for the source, in a folder made once per process.
const std::string& scratchSource() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rq-fuzz-XXXXXX";
        FUZZ_REQUIRE(::mkdtemp(pattern.data()) != nullptr);
        static std::string folder = pattern;
        std::atexit([] {
            ::unlink((folder + "/source.csv").c_str());
            ::rmdir(folder.c_str());
        });
        return pattern + "/source.csv";
    }();
    return path;
}

std::string streamed(const std::string& source, const rq::PageInputs& inputs, std::size_t buffer) {
    {
        std::ofstream f(scratchSource(), std::ios::binary | std::ios::trunc);
        f.write(source.data(), static_cast<std::streamsize>(source.size()));
        FUZZ_REQUIRE(f.good());
    }
    rq::TwoPassSource file(scratchSource(), rq::SourceEncoding::ShiftJis, buffer);
    const rq::SourceOutline& outline = file.survey();
    StringSink sink;
    rq::ProjectPages pages(sink, outline.headerFields, 1 + outline.widestLine, inputs);
    pages.begin();
    std::size_t next = 1;
    file.forEachDataRow([&](std::size_t r, const rq::LineFields& fields) {
        FUZZ_REQUIRE(r == next++);
        pages.page(r, fields);
    });
    FUZZ_REQUIRE(next == outline.lines);
    pages.end();
    return sink.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto titleChoice = in.ConsumeIntegral<std::uint8_t>();
    const auto explanationChoice = in.ConsumeIntegral<std::uint8_t>();
    const auto keywordChoice = in.ConsumeIntegral<std::uint8_t>();
    rq::PageInputs inputs;
    inputs.title = boxText(in, 40);
    inputs.copyright = boxText(in, 40);
    inputs.lineBreakText = boxText(in, 6);
    const std::string source = in.ConsumeRemainingBytesAsString();

    const rq::SourceTable table =
        rq::testing::tableOf(std::string_view(source), rq::SourceEncoding::ShiftJis);
    // Keeps one input's output to tens of megabytes.
    if ((table.rowCount() - 1) * table.colCount() > 1'000'000) return 0;
    const std::size_t dataColumns = table.colCount() - 1;
    FUZZ_REQUIRE(dataColumns >= 1);
    inputs.titleColumn = 1 + titleChoice % dataColumns;
    inputs.explanationColumn = 1 + explanationChoice % dataColumns;
    inputs.keywordColumn = 1 + keywordChoice % dataColumns;

    StringSink sink;
    std::size_t steps = 0;
    if (hasBreak(inputs.title) || hasBreak(inputs.copyright)) {
        bool refused = false;
        try {
            rq::writeProject(sink, table, inputs, [&steps] { ++steps; });
        } catch (const std::invalid_argument&) {
            refused = true;
        }
        FUZZ_REQUIRE(refused && sink.bytes.empty() && steps == 0);
        return 0;
    }
    rq::writeProject(sink, table, inputs, [&steps] { ++steps; });

    FUZZ_REQUIRE(steps == table.rowCount() - 1);
    FUZZ_REQUIRE(sink.bytes.starts_with("Tomewright Project Ver1.45\r\n\r\n//Project//\r\n"));
    FUZZ_REQUIRE(sink.bytes.ends_with("\r\n}end\r\n\r\n//End//\r\n") || table.rowCount() == 1);
    FUZZ_REQUIRE(pageStarts(sink.bytes, table, inputs) == table.rowCount() - 1);
    const std::string expected = expectedProject(table, inputs);
    if (sink.bytes != expected) {
        std::size_t at = 0;
        while (at < expected.size() && at < sink.bytes.size() && expected[at] == sink.bytes[at]) ++at;
        std::fprintf(stderr, "output differs from the expected project at byte %zu of %zu/%zu\n", at,
                     sink.bytes.size(), expected.size());
        FUZZ_REQUIRE(sink.bytes == expected);
    }
    FUZZ_REQUIRE(streamed(source, inputs, 64 + titleChoice * 8) == sink.bytes);
    return 0;
}
