#pragma once
// Plain models of the source-file byte rules, written the slow way so the
// fuzz targets can check the fast code against them.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzmodel {

// Aborts (a finding for libFuzzer) naming the broken invariant.
#define FUZZ_REQUIRE(cond)                                                          \
    do {                                                                            \
        if (!(cond)) {                                                              \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, \
                         #cond);                                                    \
            std::abort();                                                           \
        }                                                                           \
    } while (false)

// Fields of one line: ',' ends a field outside quotes; '"' at a field's
// start opens quotes; '""' is one quote; any other '"' is dropped and closes
// quotes; every other byte is text.
inline std::vector<std::string> splitLine(std::string_view line) {
    std::vector<std::string> fields(1);
    bool inQuotes = false;
    bool fieldStart = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char b = line[i];
        if (b == ',' && !inQuotes) {
            fields.emplace_back();
            fieldStart = true;
        } else if (b == ',') {
            fields.back() += b;
        } else if (b == '"' && fieldStart) {
            inQuotes = true;
            fieldStart = false;
        } else if (b == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (b == '"') {
            inQuotes = false;
        } else {
            fields.back() += b;
            fieldStart = false;
        }
    }
    return fields;
}

// Lines of a file: Ctrl-Z or the end ends the file; in a file with a CR
// before that, CR or CR LF ends a line and a lone LF is data; in a file
// without any CR, LF ends a line; no empty line after a final break; an
// empty file is one empty line.
inline std::vector<std::string_view> splitLines(std::string_view data) {
    const std::size_t eof = data.find('\x1a');
    if (eof != std::string_view::npos) data = data.substr(0, eof);
    const char end = data.find('\r') != std::string_view::npos ? '\r' : '\n';
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != end) continue;
        lines.push_back(data.substr(start, i - start));
        if (end == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < data.size() || lines.empty()) lines.push_back(data.substr(start));
    return lines;
}

}  // namespace fuzzmodel
