#pragma once
// What one run of the generator needs besides the source table: the three
// chosen columns and the three texts, already in CP932.
#include <cstddef>
#include <string>

namespace rq {

// The columns a page is made of, numbered as their default choice: the
// title from header field 1, the explanation from 2, the keywords from 3.
enum class PageColumn : std::size_t { Title = 1, Explanation = 2, Keywords = 3 };

// The grid column chosen for `which` when the user chooses none: its default
// field, capped at the header's last field (a header of two fields gives the
// keywords column 2). Grid column c shows header field c.
inline std::size_t defaultColumn(PageColumn which, std::size_t headerFields) {
    const auto column = static_cast<std::size_t>(which);
    return column < headerFields ? column : headerFields;
}

struct PageInputs {
    std::size_t titleColumn = static_cast<std::size_t>(PageColumn::Title);              // T: grid column
    std::size_t explanationColumn = static_cast<std::size_t>(PageColumn::Explanation);  // E
    std::size_t keywordColumn = static_cast<std::size_t>(PageColumn::Keywords);         // K
    std::string title;                                                                  // CP932 bytes
    std::string copyright;                                                              // CP932 bytes
    std::string lineBreakText;  // CP932 bytes, as typed (untrimmed)
};

}  // namespace rq
