#pragma once
// One line's fields by the splitter's rules (FieldScanner.h, the one home
// of the field rules), for a caller that has a line on its own.
#include <string>
#include <string_view>
#include <vector>

namespace rq {

// Cuts one line (without its line end) into comma-separated fields. Fills
// fields[0..count-1] and returns count (always >= 1); the vector grows as
// needed and slots from count on keep what they held. Any length, any
// number of fields; NUL and LF are ordinary bytes. The line is what a
// reader hands out: a CR or Ctrl-Z byte would end it there.
int CsvSplit(std::string_view line, std::vector<std::string>& fields);

// The number of the field (from 1) that the end of `lineStart`, the first
// bytes of a line, lies in.
std::size_t fieldAtEnd(std::string_view lineStart);

}  // namespace rq
