#pragma once
// Source-file line rules (bytes):
//   CR ends a line; an LF right after that CR belongs to the line end;
//   any other LF is an ordinary byte ("a\nb\r\n" is the one line "a\nb");
//   Ctrl-Z (0x1A) ends the file, like its physical end;
//   a line break at the very end is not followed by an extra empty line;
//   an empty file is one empty line.
#include <cstddef>
#include <string_view>

namespace rq {

// The bytes of the file that count: everything before the first Ctrl-Z.
std::string_view cutAtEndOfFile(std::string_view data);

// Calls onLine(std::string_view line) for every line of `data` (the line
// end not included). Returns the number of lines (>= 1).
template <class OnLine>
std::size_t forEachLine(std::string_view data, OnLine&& onLine) {
    data = cutAtEndOfFile(data);
    std::size_t lines = 0;
    std::size_t start = 0;
    const std::size_t n = data.size();
    while (true) {
        std::size_t cr = data.find('\r', start);
        if (cr == std::string_view::npos) {
            // The last line; none after a final line break, except that an
            // empty file still has its one empty line.
            if (start < n || lines == 0) {
                onLine(data.substr(start));
                ++lines;
            }
            return lines;
        }
        onLine(data.substr(start, cr - start));
        ++lines;
        start = cr + 1;
        if (start < n && data[start] == '\n') ++start;
    }
}

// The first line of `data` by the rules above.
std::string_view firstLine(std::string_view data);

}  // namespace rq
