#pragma once
// The replace-all rule for CP932 text, behind the forced line breaks of the
// project writer: every occurrence of the search
// text, left to right, that starts on a character boundary (a trail byte
// never starts one: 表 is 95 5C, so "\" does not match inside it). An empty
// search text is never found; what a replacement forms with the text after
// it is not searched again.
//
// Whether a hit starts a character is told from the bytes just before it
// instead of walking every character from the text's start: the byte after
// one outside the lead-byte ranges always starts a character, and from there
// each lead byte takes two bytes, so a hit preceded by an odd run of lead
// bytes (back to the last known boundary) is a trail byte.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "commonutil/WideScan.h"
#include "text/cp932.h"

namespace rq {

// Position of the first occurrence of `search` in `text` at or after
// `from`, or npos, byte for byte (character boundaries are forEachMatch's
// business); an empty search text is never found.
std::size_t findText(std::string_view text, std::string_view search, std::size_t from = 0) noexcept;

// Hands `source` over in order: onText(piece) for the text between
// occurrences (pieces may be empty), onMatch() for each occurrence, in one
// left-to-right pass. Whenever no occurrence of `search` can include a byte
// of what the caller puts for a match (CR LF for a text without CR or LF)
// this is the same as searching again from the start after every
// replacement.
// `kPadded`: 64 readable bytes follow `source`; the hits are then found 64
// positions at a time (the scan kernels' pair finder, widescan::PairStartsFn)
// instead of one search call each.
template <bool kPadded, class OnText, class OnMatch>
void forEachMatch(std::string_view source, std::string_view search, OnText&& onText, OnMatch&& onMatch) {
    const std::size_t m = search.size();
    std::size_t pos = 0;       // where the handing over stands
    std::size_t boundary = 0;  // a known character boundary at or before the next hit
    std::size_t from = 0;      // hits before this are inside one taken or looked at
    const auto take = [&](std::size_t hit) {
        std::size_t run = hit;
        while (run > boundary && cp932::isLeadByte(static_cast<unsigned char>(source[run - 1]))) --run;
        if ((hit - run) % 2 != 0) {
            boundary = hit + 1;
            from = hit + 1;
            return;
        }
        onText(source.substr(pos, hit - pos));
        onMatch();
        pos = hit + m;
        // The walk goes on after the match, whatever its last byte: the
        // bytes it took never count as lead bytes of what follows.
        boundary = pos;
        from = pos;
    };
    if constexpr (kPadded) {
        // The last window reads up to 63 + (m - 1) bytes past its start,
        // which is at most n - m: within the padding.
        if (m != 0 && source.size() >= m) {
            const widescan::PairStartsFn pairStarts = widescan::pairStartsFunction(widescan::selectedKernel());
            const std::size_t lastStart = source.size() - m;
            for (std::size_t base = 0; base <= lastStart; base += 64) {
                std::uint64_t starts = pairStarts(source.data() + base, search[0], search[m - 1], m - 1);
                if (lastStart - base < 63) starts &= (std::uint64_t{2} << (lastStart - base)) - 1;
                for (; starts != 0; starts &= starts - 1) {
                    const std::size_t hit = base + static_cast<std::size_t>(std::countr_zero(starts));
                    if (hit < from) continue;
                    if (m > 2 && std::memcmp(source.data() + hit + 1, search.data() + 1, m - 2) != 0)
                        continue;
                    take(hit);
                }
            }
        }
    } else {
        for (std::size_t hit; (hit = findText(source, search, from)) != std::string_view::npos;) take(hit);
    }
    onText(source.substr(pos));
}

}  // namespace rq
