#pragma once
// Source-file line rules (bytes). Everything from the first Ctrl-Z (0x1A) on
// is not part of the file, and the line end follows from the bytes before it:
//
//   a file that holds a CR anywhere (LineEnd::Cr):
//     CR ends a line; an LF right after that CR belongs to the line end;
//     any other LF is an ordinary byte ("a\nb\r\n" is the one line "a\nb");
//   a file without any CR (LineEnd::Lf):
//     LF ends a line ("a\nb\n" is the two lines "a" and "b").
//
// Either way a line break at the very end is not followed by an extra empty
// line, and an empty file is one empty line. A CR-less file could only ever
// be one line under the first rule, so the second changes nothing for a file
// the first one reads into a table.
#include <cstddef>
#include <cstring>
#include <string_view>

namespace rq {

enum class LineEnd {
    Cr,  // CR or CR LF
    Lf,  // LF alone
};

// The byte that ends a line under the rule (under Cr, an LF right after it
// belongs to the same line end).
constexpr char lineEndByte(LineEnd rule) noexcept { return rule == LineEnd::Cr ? '\r' : '\n'; }

// The bytes of the file that count: everything before the first Ctrl-Z.
std::string_view cutAtEndOfFile(std::string_view data);

// The line-end rule of a file whose counting bytes (cutAtEndOfFile) are
// `counted`, or of any part of it that holds a CR.
LineEnd lineEndOf(std::string_view counted) noexcept;

// Calls onLine(std::string_view line) for every line of `data`, which must
// already be cut at Ctrl-Z, by the rule `lineEnd` (the line end not
// included). Returns the number of lines (>= 1).
template <class OnLine>
std::size_t forEachLineOf(std::string_view data, LineEnd lineEnd, OnLine&& onLine) {
    const char endByte = lineEndByte(lineEnd);
    std::size_t lines = 0;
    std::size_t start = 0;
    const std::size_t n = data.size();
    while (true) {
        const void* hit = start < n ? std::memchr(data.data() + start, endByte, n - start) : nullptr;
        if (hit == nullptr) {
            // The last line; none after a final line break, except that an
            // empty file still has its one empty line.
            if (start < n || lines == 0) {
                onLine(data.substr(start));
                ++lines;
            }
            return lines;
        }
        const auto end = static_cast<std::size_t>(static_cast<const char*>(hit) - data.data());
        onLine(data.substr(start, end - start));
        ++lines;
        start = end + 1;
        if (lineEnd == LineEnd::Cr && start < n && data[start] == '\n') ++start;
    }
}

// forEachLineOf() over a whole file's bytes: cut at Ctrl-Z, rule from the
// bytes themselves.
template <class OnLine>
std::size_t forEachLine(std::string_view data, OnLine&& onLine) {
    data = cutAtEndOfFile(data);
    return forEachLineOf(data, lineEndOf(data), onLine);
}

}  // namespace rq
