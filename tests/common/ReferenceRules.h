#pragma once
// Plain models of the source-file byte rules, written the slow way, one
// byte at a time: the unit tests and the fuzz targets check the fast code
// (the wide splitter, the piece reader, the word-at-a-time splitter)
// against them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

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

// Lines of a file under a given rule: Ctrl-Z or the end ends the file; CR
// or CR LF ends a line and a lone LF is data (or, with lfOnly, LF ends a
// line outside quotes and CR is data); no empty line after a final break;
// an empty file is one empty line. Under lfOnly the quotes follow
// splitLine's rules across the line's bytes, and an LF inside quotes is
// text: a quoted field still open at the end runs to the end.
inline std::vector<std::string_view> splitLinesBy(std::string_view data, bool lfOnly) {
    const std::size_t eof = data.find('\x1a');
    if (eof != std::string_view::npos) data = data.substr(0, eof);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    const char lineEnd = lfOnly ? '\n' : '\r';
    bool inQuotes = false;
    bool fieldStart = true;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char b = data[i];
        if (b == lineEnd && !(lfOnly && inQuotes)) {
            lines.push_back(data.substr(start, i - start));
            if (!lfOnly && i + 1 < data.size() && data[i + 1] == '\n') ++i;
            start = i + 1;
            inQuotes = false;
            fieldStart = true;
        } else if (b == ',' && !inQuotes) {
            fieldStart = true;
        } else if (b == '"' && fieldStart) {
            inQuotes = true;
            fieldStart = false;
        } else if (b == '"' && i + 1 < data.size() && data[i + 1] == '"') {
            ++i;
        } else if (b == '"') {
            inQuotes = false;
        } else {
            fieldStart = false;
        }
    }
    if (start < data.size() || lines.empty()) lines.push_back(data.substr(start));
    return lines;
}

// Lines of a file: in a file with a CR before Ctrl-Z, CR or CR LF ends a
// line and a lone LF is data; in a file without any CR, LF ends a line
// outside quotes.
inline std::vector<std::string_view> splitLines(std::string_view data) {
    const std::string_view counted = data.substr(0, data.find('\x1a'));
    return splitLinesBy(data, counted.find('\r') == std::string_view::npos);
}

// Replace-all in CP932 text, walking the text one character at a time from
// its start: at each character boundary, an occurrence of `search` is
// replaced and the walk goes on after it; otherwise the character (two
// bytes after a lead byte 81-9F or E0-FC, else one) is copied. An empty
// search text is never found.
inline std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!search.empty() && text.substr(i, search.size()) == search) {
            out.append(replacement);
            i += search.size();
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        const std::size_t n = lead && i + 1 < text.size() ? 2 : 1;
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace reference
