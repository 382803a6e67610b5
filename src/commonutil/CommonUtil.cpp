/*
 * Splits CSV lines into strings, and finds or replaces byte strings in text. CsvSplit and
 * appendReplaced leave the walking to csvSplitInto and forEachMatch and only collect what these
 * hand to their callbacks. The pairStarts64 functions test 64 positions at once and must return
 * the same bits in the SSE2 and the portable form.
 */
#include "commonutil/CommonUtil.h"

#include <cstring>

#include "commonutil/ByteScan.h"
#include "commonutil/ReplaceAll.h"
#include "commonutil/WideScan.h"

#ifdef ROWQUILL_X86_64
#include <emmintrin.h>
#endif
#include "platform/cp932.h"

namespace rq {

// Returns the number of fields in this line. The vector grows but never shrinks, so its strings
// can be reused: after a five-field line, a three-field one returns 3 and leaves slots 3 and 4
// with their old text. Callers must go by the count, not by fields.size().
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

std::size_t findText(std::string_view text, std::string_view search, std::size_t from) noexcept {
    const std::size_t m = search.size();
    // The order matters: from is compared with the size first, as the unsigned subtraction would
    // otherwise wrap.
    if (m == 0 || from > text.size() || text.size() - from < m) return std::string_view::npos;
    // Candidates are found by the search text's last byte: in Shift-JIS text
    // the first byte of a double-byte search text is a lead byte that many
    // characters share (81 for most punctuation), the last one far rarer.
    const char last = search[m - 1];
    const char* const begin = text.data();
    // Starts at the last byte of the earliest possible match, so no start lies before from. With
    // "xabab", "ab" and from 2, p begins at 3, memchr stops at 4 and the result is 3.
    const char* p = begin + from + m - 1;
    const char* const end = begin + text.size();
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, last, static_cast<std::size_t>(end - p)));
        if (p == nullptr) return std::string_view::npos;
        const char* start = p - (m - 1);
        std::size_t i = 0;
        while (i + 1 < m && start[i] == search[i]) ++i;
        // The last byte is already known to match, so m - 1 equal bytes are enough.
        if (i + 1 == m) return static_cast<std::size_t>(start - begin);
        ++p;
    }
    return std::string_view::npos;
}

// Bit i is set when p[i] is first and p[i + gap] is last; "abcaxc" with 'a', 'c' and gap 2 sets
// bits 0 and 3. The bytes between are not compared, so a bit marks only a candidate. The caller
// must have 64 + gap readable bytes at p.
std::uint64_t pairStarts64Portable(const char* p, char first, char last, std::size_t gap) noexcept {
    using namespace bytescan;
    std::uint64_t bits = 0;
    for (std::size_t w = 0; w < 8; ++w) {
        const std::uint64_t hits = matchMask(load8(p + 8 * w), static_cast<unsigned char>(first)) &
                                   matchMask(load8(p + 8 * w + gap), static_cast<unsigned char>(last));
        bits |= gatherHighBits(hits) << (8 * w);
    }
    return bits;
}

std::uint64_t pairStarts64(const char* p, char first, char last, std::size_t gap) noexcept {
#ifdef ROWQUILL_X86_64
    const __m128i f = _mm_set1_epi8(first);
    const __m128i l = _mm_set1_epi8(last);
    std::uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + gap));
        const auto m = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, f), _mm_cmpeq_epi8(b, l))));
        // Widened before the shift, which reaches 48 and would exceed a 32-bit value.
        bits |= std::uint64_t{m} << (16 * k);
    }
    return bits;
#else
    return pairStarts64Portable(p, first, last, gap);
#endif
}

// Adds to what out already holds. Neither source nor replacement may view out, because growing it
// can move its bytes.
void appendReplaced(std::string& out, std::string_view source, std::string_view search,
                    std::string_view replacement) {
    forEachMatch<false>(
        source, search, [&](std::string_view text) { out.append(text); }, [&] { out.append(replacement); });
}

}  // namespace rq
