/*
 * Both functions copy the line into a zero-padded buffer and scan it once as a whole file, so a
 * last field without a line end is still reported; one cuts the unquoted output at the collected
 * ends, the other keeps just a count.
 */
#include "source/CsvSplit.h"

#include <memory>

#include "source/FieldScanner.h"

namespace rq {

namespace {

// The first line's field ends; what a CR or Ctrl-Z would start is not kept.
struct FirstLine {
    std::vector<std::size_t> ends;
    bool done = false;
    void field(std::size_t end) {
        // The scan runs on past a CR: for "a\rb" end 1 is kept and end 2 dropped.
        if (!done) ends.push_back(end);
    }
    void line() { done = true; }
};

struct FieldCount {
    std::size_t fields = 0;
    bool done = false;
    void line(std::size_t n) {
        if (!done) fields = n;
        done = true;
    }
};

// The line with the padding the wide scanner reads past its end.
std::unique_ptr<char[]> padded(std::string_view line) {
    std::unique_ptr<char[]> copy(new char[line.size() + kScanPadding]());
    if (!line.empty()) std::memcpy(copy.get(), line.data(), line.size());
    return copy;
}

}  // namespace

int CsvSplit(std::string_view line, std::vector<std::string>& fields) {
    const std::unique_ptr<char[]> in = padded(line);
    const std::unique_ptr<char[]> out(new char[line.size() + kScanPadding]);
    FirstLine first;
    FieldScanner<FirstLine, FieldStore::Padded> scanner(first, ScanOptions{LineEnd::Cr});
    scanner.scan(in.get(), line.size(), true, out.get());
    std::size_t start = 0;
    for (std::size_t i = 0; i < first.ends.size(); ++i) {
        if (i == fields.size()) fields.emplace_back();
        // Ends are offsets into output without commas or quotes: a,"b""c" gives ends 1 and 4, so
        // field 1 is b"c.
        fields[i].assign(out.get() + start, first.ends[i] - start);
        start = first.ends[i];
    }
    return static_cast<int>(first.ends.size());
}

std::size_t fieldAtEnd(std::string_view lineStart) {
    const std::unique_ptr<char[]> in = padded(lineStart);
    FieldCount count;
    FieldScanner<FieldCount, FieldStore::Count> scanner(count, ScanOptions{LineEnd::Cr});
    // With atEnd true the unfinished line is counted: "a,b," gives 3, an empty start 1.
    scanner.scan(in.get(), lineStart.size(), true);
    return count.fields;
}

}  // namespace rq
