#include "project/PageView.h"

#include <algorithm>

#include "project/PageFormat.h"

namespace rq {

namespace {

using page::kLabelOpen;
using page::kSeparator;
using page::kTitleOpen;
using page::kValueIndent;

// Lines of a text whose lines end in CR LF; a bare LF stays inside its line.
std::vector<std::string_view> crlfLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", from);
        if (end == std::string_view::npos) break;
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
}

}  // namespace

std::optional<PageView> parsePage(std::string_view page) {
    const std::vector<std::string_view> lines = crlfLines(page);
    // Fixed part: "//Page//" up to "\par\pard".
    constexpr std::size_t kBody = page::kFixedLines;
    if (lines.size() < kBody + 2 || lines[0] != page::kStart || lines[page::kBeginLine] != page::kBegin ||
        lines[page::kKeepTogetherLine] != page::kKeepTogether || lines[page::kBodyStartLine] != page::kBodyStart)
        return std::nullopt;
    const std::string_view titleLine = lines[page::kTitleLine];
    if (!titleLine.starts_with(kTitleOpen) || !titleLine.ends_with(page::kTitleClose)) return std::nullopt;

    // The end of the body: the last "}end" (an empty line may follow).
    std::size_t end = lines.size();
    while (end > kBody && lines[end - 1] != page::kEnd) --end;
    if (end == kBody) return std::nullopt;
    std::size_t j = end - 1;  // the "}end" line

    PageView view;
    view.title = std::string(
        titleLine.substr(kTitleOpen.size(), titleLine.size() - kTitleOpen.size() - page::kTitleClose.size()));
    // Label and value pairs, read backwards from "}end".
    while (j >= kBody + 3 && lines[j - 1].starts_with(kValueIndent) && lines[j - 2].starts_with(kLabelOpen) &&
           lines[j - 2].ends_with(page::kLabelClose)) {
        const std::string_view label = lines[j - 2];
        view.fields.emplace_back(
            std::string(label.substr(kLabelOpen.size(), label.size() - kLabelOpen.size() - page::kLabelClose.size())),
            std::string(lines[j - 1].substr(kValueIndent.size())));
        j -= 2;
    }
    std::reverse(view.fields.begin(), view.fields.end());
    if (j > kBody + 1 && lines[j - 1] == kSeparator) {
        view.separator = true;
        --j;
    }
    // The empty line that closes the explanation.
    if (j < kBody + 2 || !lines[j - 1].empty()) return std::nullopt;
    for (std::size_t i = kBody; i < j - 1; ++i) view.explanation.emplace_back(lines[i]);
    return view;
}

}  // namespace rq
