#include "text/ReplaceAll.h"

#include <cstring>

namespace rq {

std::size_t findText(std::string_view text, std::string_view search, std::size_t from) noexcept {
    const std::size_t m = search.size();
    if (m == 0 || from > text.size() || text.size() - from < m) return std::string_view::npos;
    // Candidates are found by the search text's last byte: in Shift-JIS text
    // the first byte of a double-byte search text is a lead byte that many
    // characters share (81 for most punctuation), the last one far rarer.
    const char last = search[m - 1];
    const char* const begin = text.data();
    const char* p = begin + from + m - 1;
    const char* const end = begin + text.size();
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, last, static_cast<std::size_t>(end - p)));
        if (p == nullptr) return std::string_view::npos;
        const char* start = p - (m - 1);
        std::size_t i = 0;
        while (i + 1 < m && start[i] == search[i]) ++i;
        if (i + 1 == m) return static_cast<std::size_t>(start - begin);
        ++p;
    }
    return std::string_view::npos;
}

}  // namespace rq
