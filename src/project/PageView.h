#pragma once
// Reads back one page block of a project file, as projectPage() writes it:
//
//   //Page//                      HLP000001 / title / keywords / False / 0 /
//   ...                           two empty lines / row number
//   begin{
//   \keepn
//   {\f3\b\i\fs32\cf2 <title>}
//   \par\pard
//   <explanation, one or more lines>
//   <empty line>
//   \pard\brdrt\brdrdb\par\pard   (only with more than three grid columns)
//   {\b\i\cf5<label>}             label and value, for each other column
//       <value>
//   }end
//
// The page preview shows what this finds, so it shows what the file holds.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rq {

struct PageView {
    std::string title;                     // from the styled title line
    std::vector<std::string> explanation;  // its lines, forced breaks applied
    bool separator = false;
    std::vector<std::pair<std::string, std::string>> fields;  // label, value
};

// Nothing when the text is not a page block.
std::optional<PageView> parsePage(std::string_view page);

}  // namespace rq
