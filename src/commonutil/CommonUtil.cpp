#include "commonutil/CommonUtil.h"

namespace rq {

int TCommonUtil::CsvSplit(std::string_view line, std::vector<std::string>& fields) const {
    // The fields are gathered in one scratch copy, then handed out slot by slot.
    std::string scratch(line.size(), '\0');
    std::size_t count = 0;
    std::size_t start = 0;
    csvSplitInto(line, scratch.data(), [&](std::size_t end) {
        if (count == fields.size()) fields.emplace_back();
        fields[count++].assign(scratch, start, end - start);
        start = end;
    });
    return static_cast<int>(count);
}

std::string TCommonUtil::StrReplaceAll(std::string_view source, std::string_view search,
                                       std::string_view replacement) const {
    std::string result;
    appendReplaced(result, source, search, replacement);
    return result;
}

void appendReplaced(std::string& out, std::string_view source, std::string_view search,
                    std::string_view replacement) {
    if (search.empty()) {
        out.append(source);
        return;
    }
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = source.find(search, pos);
        if (hit == std::string_view::npos) {
            out.append(source.substr(pos));
            return;
        }
        out.append(source.substr(pos, hit - pos));
        out.append(replacement);
        pos = hit + search.size();
    }
}

}  // namespace rq
