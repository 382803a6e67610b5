#include "commonutil/CommonUtil.h"

#include "platform/cp932.h"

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
    // `pos`: where the copying stands; `boundary`: the first character
    // boundary at or after the last place looked at. Both only move right.
    std::size_t pos = 0;
    std::size_t boundary = 0;
    std::size_t from = 0;
    while (true) {
        const std::size_t hit = source.find(search, from);
        if (hit == std::string_view::npos) break;
        // Step over whole characters (a lead byte takes the byte after it)
        // up to the hit: landing past it means the hit is a trail byte.
        while (boundary < hit) boundary += cp932::isLeadByte(static_cast<unsigned char>(source[boundary])) &&
                                                   boundary + 1 < source.size()
                                               ? 2
                                               : 1;
        if (boundary != hit) {
            from = hit + 1;
            continue;
        }
        out.append(source.substr(pos, hit - pos));
        out.append(replacement);
        pos = hit + search.size();
        from = pos;
    }
    out.append(source.substr(pos));
}

}  // namespace rq
