// The AVX-512 kernel of the UTF-8 converter: 64 bytes of ASCII and
// three-byte characters per wide step, for the processors with AVX-512
// (F, BW, VL, VBMI2) beside AVX2, BMI1/2 and POPCNT.
#include <cstddef>
#include <cstdint>

#include "text/utf8tocp932/Kernels.h"
#include "text/utf8tocp932/PairTable.h"

#ifdef ROWQUILL_X86_64
#include <immintrin.h>

#define ROWQUILL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt")))

// (GCC 12's intrinsics start some results from a deliberately undefined
// vector, which -Wmaybe-uninitialized reports.)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace rq::utf8 {

namespace {

// The form of a 64-byte block as the 64-byte steps take it: ASCII and whole
// three-byte sequences, no Ctrl-Z. A lead byte at 62 or 63 starts a
// sequence cut off by the end, left for the next step.
struct Block512 {
    bool ascii;           // all ASCII, no Ctrl-Z: taken as it is
    bool taken;           // ASCII and whole three-byte sequences
    std::uint64_t leads;  // the lead bytes of those sequences
    unsigned used;        // the bytes the step takes
};

ROWQUILL_AVX512 inline Block512 blockForm(__m512i v) noexcept {
    const std::uint64_t high = _mm512_movepi8_mask(v);
    const std::uint64_t ctrlZ = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x1A));
    if ((high | ctrlZ) == 0) return {true, true, 0, 64};
    const std::uint64_t lead =
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(static_cast<char>(0xF0))),
                               _mm512_set1_epi8(static_cast<char>(0xE0)));
    // 80..BF are the signed bytes below C0.
    const std::uint64_t cont = _mm512_cmplt_epi8_mask(v, _mm512_set1_epi8(-64));
    const auto used = static_cast<unsigned>(62 + _tzcnt_u64(lead >> 62 | 4));
    const std::uint64_t valid = _bzhi_u64(~std::uint64_t{0}, used);
    const std::uint64_t leads = lead & ~(std::uint64_t{3} << 62);
    const std::uint64_t tails = leads << 1 | leads << 2;
    const bool taken = ctrlZ == 0 && (high & valid) == (leads | tails) && (cont & tails) == tails;
    return {false, taken, leads, used};
}

// The CP932 pairs of the three-byte characters whose lead bytes `leads`
// marks in the 64 bytes at p (v: those bytes), in character order: the
// first 16 in pair0, the (at most five) after them in pair1's low half; a
// lane without a character holds kPairKnown. False when a character has no
// known pair.
ROWQUILL_AVX512 inline bool gatherPairs(const unsigned char* p, __m512i v, std::uint64_t leads,
                                        const int* pairs, __m512i& pair0, __m512i& pair1) noexcept {
    const __m512i highNibble = _mm512_set1_epi8(static_cast<char>(0xF0));
    const __m512i top2 = _mm512_set1_epi8(static_cast<char>(0xC0));
    const __m512i known = _mm512_set1_epi32(static_cast<int>(kPairKnown));
    // (b0 & 0F) << 12 | (b1 & 3F) << 6 | (b2 & 3F): its high byte from b0
    // and b1, its low byte from b1 and b2 (16-bit shifts; the masks keep
    // each byte's own bits).
    const __m512i v1 = _mm512_loadu_si512(p + 1);
    const __m512i v2 = _mm512_loadu_si512(p + 2);
    const __m512i hi =
        _mm512_ternarylogic_epi32(_mm512_slli_epi16(v, 4), _mm512_srli_epi16(v1, 2), highNibble, 0xE4);
    const __m512i lo = _mm512_ternarylogic_epi32(_mm512_slli_epi16(v1, 6), v2, top2, 0xE4);
    const __m512i his = _mm512_maskz_compress_epi8(leads, hi);
    const __m512i los = _mm512_maskz_compress_epi8(leads, lo);
    const auto n = static_cast<unsigned>(_mm_popcnt_u64(leads));
    // The first 16 characters' code points, and those of the (at most
    // five) after them.
    const __m512i cp0 =
        _mm512_or_si512(_mm512_slli_epi32(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(his)), 8),
                        _mm512_cvtepu8_epi32(_mm512_castsi512_si128(los)));
    const __m256i cp1 =
        _mm256_or_si256(_mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm512_extracti32x4_epi32(his, 1)), 8),
                        _mm256_cvtepu8_epi32(_mm512_extracti32x4_epi32(los, 1)));
    pair0 = _mm512_mask_i32gather_epi32(known, static_cast<__mmask16>(_bzhi_u32(0xFFFF, n)), cp0, pairs, 4);
    // (A gather costs about as much as the rest of the step; about half
    // of the blocks of Japanese text need no second one.)
    pair1 = n > 16 ? _mm512_inserti64x4(known,
                                        _mm256_mmask_i32gather_epi32(
                                            _mm512_castsi512_si256(known),
                                            static_cast<__mmask8>(_bzhi_u32(0xFF, n - 16)), cp1, pairs, 4),
                                        0)
                   : known;
    return _mm512_testn_epi32_mask(_mm512_and_si512(pair0, pair1), known) == 0;
}

// Japanese text mixes short runs of ASCII with short runs of kana and kanji,
// and a loop that takes one character at a time pays for every switch
// between the two. This converts 64 bytes of ASCII and three-byte characters
// per step with a fixed amount of work and no branch on the text:
//   - masks of the lead (1110xxxx) and continuation (10xxxxxx) bytes check
//     the block's form; a sequence its end cuts off is left for the next step;
//   - the code point that would start at every position is built a byte at a
//     time, and those at the lead bytes are packed together;
//   - gathers fetch their pairs from the pair table (16 characters, and the rest of
//     the at most 21 whole three-byte characters a 64-byte block holds);
//   - each pair's bytes are spread back over its character's first two
//     bytes, and the third bytes are packed out with everything else.
// Steps while kBlockIn bytes are left and the output cannot reach unread
// input; stops before a block with anything else (Ctrl-Z, other sequences,
// bytes that are not UTF-8, a character without a known pair). Returns the
// input bytes consumed, with `written` the output bytes.
ROWQUILL_AVX512 std::size_t convertBlocks(const unsigned char* const begin, const unsigned char* const end,
                                          char* const out, bool apart, std::size_t& written,
                                          bool& multiByte) noexcept {
    const unsigned char* p = begin;
    char* w = out;
    const auto* const pairs = reinterpret_cast<const int*>(pairTable().data());
    bool multi = false;
    while (
        end - p >= static_cast<std::ptrdiff_t>(kBlockIn) &&
        (apart || reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(w) >= kBlockOut)) {
        const __m512i v = _mm512_loadu_si512(p);
        const Block512 form = blockForm(v);
        if (form.ascii) {
            _mm512_storeu_si512(w, v);
            p += 64;
            w += 64;
            continue;
        }
        if (!form.taken) break;
        const std::uint64_t leads = form.leads;
        const unsigned used = form.used;
        const std::uint64_t valid = _bzhi_u64(~std::uint64_t{0}, used);
        __m512i pair0, pair1;
        if (!gatherPairs(p, v, leads, pairs, pair0, pair1)) break;

        const __m512i words = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi32_epi16(pair0)),
                                                 _mm512_cvtepi32_epi16(pair1), 1);
        const __m256i leadBytes = _mm512_cvtepi16_epi8(words);
        const __m256i trailBytes = _mm512_cvtepi16_epi8(_mm512_srli_epi16(words, 8));
        __m512i merged = _mm512_mask_expand_epi8(v, leads, _mm512_castsi256_si512(leadBytes));
        merged = _mm512_mask_expand_epi8(merged, leads << 1, _mm512_castsi256_si512(trailBytes));
        const std::uint64_t keep = valid & ~(leads << 2);
        _mm512_storeu_si512(w, _mm512_maskz_compress_epi8(keep, merged));
        p += used;
        w += _mm_popcnt_u64(keep);
        multi = multi || leads != 0;
    }
    return endOfRun(begin, p, out, w, multi, written, multiByte);
}

// The blocks convertBlocks() takes, without writing: the form and the pairs
// only. Returns the input bytes a conversion would consume.
ROWQUILL_AVX512 std::size_t screenBlocks(const unsigned char* const begin, const unsigned char* const end,
                                         bool& multiByte) noexcept {
    const unsigned char* p = begin;
    const auto* const pairs = reinterpret_cast<const int*>(pairTable().data());
    bool multi = false;
    while (end - p >= static_cast<std::ptrdiff_t>(kBlockIn)) {
        const __m512i v = _mm512_loadu_si512(p);
        const Block512 form = blockForm(v);
        if (form.ascii) {
            p += 64;
            continue;
        }
        if (!form.taken) break;
        __m512i pair0, pair1;
        if (!gatherPairs(p, v, form.leads, pairs, pair0, pair1)) break;
        p += form.used;
        multi = multi || form.leads != 0;
    }
    multiByte = multiByte || multi;
    return static_cast<std::size_t>(p - begin);
}

// The same form check without converting, for detection: the blocks that
// convertBlocks() takes, less those with an overlong form (E0 then 80..9F)
// or a surrogate (ED then A0..BF), whose code points it would have found
// without a pair. Returns the input bytes that are valid UTF-8.
ROWQUILL_AVX512 std::size_t checkBlocks(const unsigned char* const begin, const unsigned char* const end,
                                        bool& multiByte) noexcept {
    const unsigned char* p = begin;
    const __m512i e0 = _mm512_set1_epi8(static_cast<char>(0xE0));
    const __m512i ed = _mm512_set1_epi8(static_cast<char>(0xED));
    const __m512i a0 = _mm512_set1_epi8(static_cast<char>(0xA0));
    bool multi = false;
    while (end - p >= static_cast<std::ptrdiff_t>(kBlockIn)) {
        const __m512i v = _mm512_loadu_si512(p);
        const Block512 form = blockForm(v);
        if (form.ascii) {
            p += 64;
            continue;
        }
        if (!form.taken) break;
        const std::uint64_t leads = form.leads;
        // Bit i: the byte after position i is below A0.
        const std::uint64_t lowSecond = _mm512_cmplt_epu8_mask(_mm512_loadu_si512(p + 1), a0);
        const std::uint64_t overlong = _mm512_cmpeq_epi8_mask(v, e0) & lowSecond;
        const std::uint64_t surrogate = _mm512_cmpeq_epi8_mask(v, ed) & ~lowSecond;
        if (((overlong | surrogate) & leads) != 0) break;
        p += form.used;
        multi = multi || leads != 0;
    }
    multiByte = multiByte || multi;
    return static_cast<std::size_t>(p - begin);
}

}  // namespace

const KernelSteps* avx512Steps() noexcept {
    static constexpr KernelSteps kSteps = {&convertBlocks, &checkBlocks, &screenBlocks};
    const cpu::Features& f = cpu::features();
    return avx2Steps() != nullptr && f.avx512f && f.avx512bw && f.avx512vl && f.avx512vbmi2 ? &kSteps
                                                                                            : nullptr;
}

}  // namespace rq::utf8

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

const rq::utf8::KernelSteps* rq::utf8::avx512Steps() noexcept { return nullptr; }

#endif  // ROWQUILL_X86_64
