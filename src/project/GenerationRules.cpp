/*
 * Decides whether a source and its typed texts are fit for a page, and converts the texts to CP932
 * on the way. checkPageInputs stops at the first problem, and its closing R7 test reads bytes that
 * its encoding loop has just stored, so that order must stay. The small text tests work on views
 * and copy nothing.
 */
#include "project/GenerationRules.h"

#include "platform/atomic_file_writer.h"

#include "text/cp932.h"

namespace rq {

// The result points into `text`, which must outlive it. Bytes compare as unsigned, or those from
// 0x80 up could count as negative and be trimmed from CP932 text. For "\t ab " begin stops at 2
// and end at 4; a text of blanks alone gives an empty view.
std::string_view trimControls(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(begin, end - begin);
}

bool isR7Source(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = fileName.substr(dot);
#ifdef _WIN32
    // A dot in a folder name is no extension. A "\" that is really the trail
    // byte of a double-byte character would make the extension longer than
    // ".R7" anyway, so a plain scan gives the same answer.
    if (ext.find_first_of("\\:/") != std::string_view::npos) return false;
#else
    if (ext.find('/') != std::string_view::npos) return false;
#endif
    // The dot counts: "page.r7" gives ".r7", three bytes, while "page.r71" gives four and is
    // refused.
    if (ext.size() != 3) return false;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return upper(ext[1]) == 'R' && ext[2] == '7';
}

bool hasDataRow(std::size_t lines, std::size_t headerFields) { return lines >= 2 && headerFields >= 1; }

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

PageInputCheck checkPageInputs(bool sourceRead, std::string_view sourceName, const TypedPageTexts& typed,
                               PageInputs& encoded) {
    using enum PageInputProblem;
    if (!sourceRead) return {NoSource};
    if (typed.title.empty()) return {EmptyTitle};
    if (typed.copyright.empty()) return {EmptyCopyright};
    if (hasLineBreak(typed.title)) return {LineBreakInText, PageText::Title};
    if (hasLineBreak(typed.copyright)) return {LineBreakInText, PageText::Copyright};

    const struct {
        PageText text;
        std::string_view utf8;
        std::string* bytes;
    } texts[] = {{PageText::Title, typed.title, &encoded.title},
                 {PageText::Copyright, typed.copyright, &encoded.copyright},
                 {PageText::LineBreak, typed.lineBreak, &encoded.lineBreakText}};
    // A failure here leaves the texts before it already stored in `encoded` and those after it
    // untouched.
    for (const auto& t : texts) {
        cp932::Encoded e = cp932::fromUtf8(t.utf8);
        if (!e.ok()) return {Unencodable, t.text, *e.unencodable, e.invalidUtf8};
        *t.bytes = std::move(e.bytes);
    }

    // By now all three texts are stored, so a caller that goes on despite this result has them
    // complete. A line-break text of just CR and LF gets this far and trims to nothing.
    if (isR7Source(sourceName) && trimControls(encoded.lineBreakText).empty()) return {R7WithoutLineBreak};
    return {};
}

bool targetIsTheSource(const std::string& sourcePath, const std::string& targetPath) {
    return isSameFile(sourcePath, targetPath);
}

}  // namespace rq
