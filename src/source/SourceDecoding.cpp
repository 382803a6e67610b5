#include "source/SourceDecoding.h"

#include <array>
#include <atomic>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ROWQUILL_UTF8_BLOCKS 1
#endif

#include "commonutil/ByteScan.h"
#include "platform/cp932.h"

namespace rq {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t load8(const unsigned char* p) noexcept {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

bool continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// The multi-byte sequence at p (*p >= 0x80, p < end): its length (2 to 4)
// and code point, 0 when the bytes there are not UTF-8, or -1 when they
// could still become a sequence but `end` cuts them off.
//   C2..DF 80..BF                 U+0080..U+07FF
//   E0..EF 80..BF 80..BF          U+0800..U+FFFF, no surrogates
//   F0..F4 80..BF 80..BF 80..BF   U+10000..U+10FFFF
[[gnu::always_inline]] inline int decodeSequence(const unsigned char* p, const unsigned char* end,
                                                 char32_t& cp) noexcept {
    const unsigned char b0 = p[0];
    const std::size_t left = static_cast<std::size_t>(end - p);
    // Kanji and kana first: three bytes, the common case by far.
    if ((b0 & 0xF0) == 0xE0 && left >= 3 && continuation(p[1]) && continuation(p[2])) {
        cp = (char32_t{b0} & 0x0F) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        return 3;
    }
    int need;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        need = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        need = 3;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        need = 4;
    else
        return 0;
    for (std::size_t i = 1; i < static_cast<std::size_t>(need); ++i) {
        if (i >= left) return -1;
        if (!continuation(p[i])) return 0;
    }
    if (need == 2) {
        cp = (char32_t{b0} & 0x1F) << 6 | (p[1] & 0x3Fu);
        return 2;
    }
    if (need == 3) return 0;  // a complete three-byte form that failed above
    cp = (char32_t{b0} & 0x07) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
    return 4;
}

// The CP932 pairs of three-byte characters, indexed by code point: once the
// platform converter has given a character a two-byte form, kPairKnown | the
// two bytes in memory order (lead byte in the low byte); 0 before that, and
// for good for a character with a one-byte form or none, an overlong form
// (below U+0800) or a surrogate, which never get an entry. Entries only ever
// go from 0 to their one value, each an aligned 32-bit word read and written
// in one access (relaxed atomics; the block converter's gathers load them
// the same way). The entry past U+FFFF is a known pair that stands for "no
// character here" in the 32-byte block step.
constexpr std::uint32_t kPairKnown = 0x10000;
constexpr std::size_t kNoCharacter = 0x10000;
alignas(64) constinit std::array<std::uint32_t, kNoCharacter + 1> gPairs = [] {
    std::array<std::uint32_t, kNoCharacter + 1> pairs{};
    pairs[kNoCharacter] = kPairKnown;
    return pairs;
}();

inline std::uint32_t pairAt(char32_t cp) noexcept {
    return std::atomic_ref<std::uint32_t>(gPairs[cp]).load(std::memory_order_relaxed);
}

void rememberPair(char32_t cp, const char bytes[2]) noexcept {
    if (cp < 0x800 || cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
    std::atomic_ref<std::uint32_t>(gPairs[cp])
        .store(kPairKnown | static_cast<unsigned char>(bytes[1]) << 8 | static_cast<unsigned char>(bytes[0]),
               std::memory_order_relaxed);
}

#ifdef ROWQUILL_UTF8_BLOCKS
// Input bytes a block step reads from its start (a block and the two bytes
// after), and output bytes it may write from its output position (wide
// stores whose tails the next step overwrites).
constexpr std::size_t kBlockIn = 80;
constexpr std::size_t kBlockOut = 64;
#endif

std::atomic<detail::Utf8Blocks> gBlocksAllowed{detail::Utf8Blocks::Avx512};

}  // namespace

detail::Utf8Blocks detail::bestUtf8Blocks() noexcept {
#ifdef ROWQUILL_UTF8_BLOCKS
    static const Utf8Blocks best = [] {
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi") ||
            !__builtin_cpu_supports("bmi2") || !__builtin_cpu_supports("popcnt"))
            return Utf8Blocks::None;
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2"))
            return Utf8Blocks::Avx512;
        return Utf8Blocks::Avx2;
    }();
    return best;
#else
    return Utf8Blocks::None;
#endif
}

void detail::allowUtf8Blocks(Utf8Blocks widest) noexcept {
    gBlocksAllowed.store(widest, std::memory_order_relaxed);
}

namespace {

#ifdef ROWQUILL_UTF8_BLOCKS
detail::Utf8Blocks blocksInUse() noexcept {
    return std::min(detail::bestUtf8Blocks(), gBlocksAllowed.load(std::memory_order_relaxed));
}

// The form of a 64-byte block as the 64-byte steps take it: ASCII and whole
// three-byte sequences, no Ctrl-Z. A lead byte at 62 or 63 starts a
// sequence cut off by the end, left for the next step.
struct Block512 {
    bool ascii;           // all ASCII, no Ctrl-Z: taken as it is
    bool taken;           // ASCII and whole three-byte sequences
    std::uint64_t leads;  // the lead bytes of those sequences
    unsigned used;        // the bytes the step takes
};

__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt"))) inline Block512 blockForm(
    __m512i v) noexcept {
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

// Japanese text mixes short runs of ASCII with short runs of kana and kanji,
// and a loop that takes one character at a time pays for every switch
// between the two. This converts 64 bytes of ASCII and three-byte characters
// per step with a fixed amount of work and no branch on the text:
//   - masks of the lead (1110xxxx) and continuation (10xxxxxx) bytes check
//     the block's form; a sequence its end cuts off is left for the next step;
//   - the code point that would start at every position is built a byte at a
//     time, and those at the lead bytes are packed together;
//   - gathers fetch their pairs from gPairs (16 characters, and the rest of
//     the at most 21 whole three-byte characters a 64-byte block holds);
//   - each pair's bytes are spread back over its character's first two
//     bytes, and the third bytes are packed out with everything else.
// Steps while kBlockIn bytes are left and the output cannot reach unread
// input; stops before a block with anything else (Ctrl-Z, other sequences,
// bytes that are not UTF-8, a character without a known pair). Returns the
// input bytes consumed, with `written` the output bytes.
// (GCC 12's intrinsics start some results from a deliberately undefined
// vector, which -Wmaybe-uninitialized reports.)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt"))) std::size_t convertBlocks(
    const unsigned char* const begin, const unsigned char* const end, char* const out, bool apart,
    std::size_t& written, bool& multiByte) noexcept {
    const unsigned char* p = begin;
    char* w = out;
    const __m512i highNibble = _mm512_set1_epi8(static_cast<char>(0xF0));
    const __m512i top2 = _mm512_set1_epi8(static_cast<char>(0xC0));
    const __m512i known = _mm512_set1_epi32(static_cast<int>(kPairKnown));
    const auto* const pairs = reinterpret_cast<const int*>(gPairs.data());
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
        const __m512i pair0 =
            _mm512_mask_i32gather_epi32(known, static_cast<__mmask16>(_bzhi_u32(0xFFFF, n)), cp0, pairs, 4);
        // (A gather costs about as much as the rest of the step; about half
        // of the blocks of Japanese text need no second one.)
        const __m512i pair1 =
            n > 16 ? _mm512_inserti64x4(known,
                                        _mm256_mmask_i32gather_epi32(
                                            _mm512_castsi512_si256(known),
                                            static_cast<__mmask8>(_bzhi_u32(0xFF, n - 16)), cp1, pairs, 4),
                                        0)
                   : known;
        if (_mm512_testn_epi32_mask(_mm512_and_si512(pair0, pair1), known) != 0) break;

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
    multiByte = multiByte || multi;
    written = static_cast<std::size_t>(w - out);
    return static_cast<std::size_t>(p - begin);
}

// The same form check without converting, for detection: the blocks that
// convertBlocks() takes, less those with an overlong form (E0 then 80..9F)
// or a surrogate (ED then A0..BF), whose code points it would have found
// without a pair. Returns the input bytes that are valid UTF-8.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt"))) std::size_t checkBlocks(
    const unsigned char* const begin, const unsigned char* const end, bool& multiByte) noexcept {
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

// Shuffle controls that pack the bytes of an 8-byte group whose bits are set
// in an 8-bit mask to its front (0x80 clears the rest).
constexpr std::array<std::uint64_t, 256> kPackEight = [] {
    std::array<std::uint64_t, 256> t{};
    for (unsigned m = 0; m < 256; ++m) {
        std::uint64_t control = 0;
        unsigned n = 0;
        for (unsigned b = 0; b < 8; ++b)
            if (m >> b & 1) control |= std::uint64_t{b} << (8 * n++);
        for (; n < 8; ++n) control |= std::uint64_t{0x80} << (8 * n);
        t[m] = control;
    }
    return t;
}();

// convertBlocks() for processors with AVX2 only, 32 bytes a step: the same
// masks and code points; the third bytes are packed out eight bytes at a
// time by shuffles from kPackEight, and ten fixed slots (at most ten whole
// three-byte characters start in the first 30 bytes) each store one
// character's pair over its first two bytes. A slot without a character
// reads the kNoCharacter entry and stores past the output.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::size_t convertBlocksAvx2(
    const unsigned char* const begin, const unsigned char* const end, char* const out, bool apart,
    std::size_t& written, bool& multiByte) noexcept {
    const unsigned char* p = begin;
    char* w = out;
    std::uint32_t cps[64];
    for (std::size_t i = 32; i < 64; ++i) cps[i] = kNoCharacter;
    const __m256i ctrlZByte = _mm256_set1_epi8(0x1A);
    const __m256i highNibble = _mm256_set1_epi8(static_cast<char>(0xF0));
    const __m256i leadNibble = _mm256_set1_epi8(static_cast<char>(0xE0));
    const __m256i belowC0 = _mm256_set1_epi8(-64);
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    const __m256i low6 = _mm256_set1_epi8(0x3F);
    const __m256i top2 = _mm256_set1_epi8(static_cast<char>(0xC0));
    constexpr std::uint64_t kEight = 0x0808080808080808ull;
    bool multi = false;
    while (
        end - p >= static_cast<std::ptrdiff_t>(kBlockIn) &&
        (apart || reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(w) >= kBlockOut)) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
        const auto ctrlZ = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, ctrlZByte)));
        if ((high | ctrlZ) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), v);
            p += 32;
            w += 32;
            continue;
        }
        const auto lead = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(v, highNibble), leadNibble)));
        const auto cont = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(belowC0, v)));
        // A lead byte at 30 or 31 starts a sequence cut off by the end.
        const auto used = static_cast<unsigned>(30 + _tzcnt_u32(lead >> 30 | 4));
        const std::uint32_t valid = _bzhi_u32(~0u, used);
        const std::uint32_t leads = lead & 0x3FFFFFFFu;
        const std::uint32_t tails = leads << 1 | leads << 2;
        if (ctrlZ != 0 || (high & valid) != (leads | tails) || (cont & tails) != tails) break;

        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
        const __m256i hi = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(v, 4), highNibble),
                                           _mm256_and_si256(_mm256_srli_epi16(v1, 2), low4));
        const __m256i lo =
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(v1, 6), top2), _mm256_and_si256(v2, low6));
        const __m128i hi0 = _mm256_castsi256_si128(hi), hi1 = _mm256_extracti128_si256(hi, 1);
        const __m128i lo0 = _mm256_castsi256_si128(lo), lo1 = _mm256_extracti128_si256(lo, 1);
        const __m128i his[4] = {hi0, _mm_srli_si128(hi0, 8), hi1, _mm_srli_si128(hi1, 8)};
        const __m128i los[4] = {lo0, _mm_srli_si128(lo0, 8), lo1, _mm_srli_si128(lo1, 8)};
        for (std::size_t q = 0; q < 4; ++q)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(cps + 8 * q),
                                _mm256_or_si256(_mm256_slli_epi32(_mm256_cvtepu8_epi32(his[q]), 8),
                                                _mm256_cvtepu8_epi32(los[q])));

        const std::uint32_t keep = valid & ~(leads << 2);
        const unsigned k0 = keep & 0xFF, k1 = keep >> 8 & 0xFF, k2 = keep >> 16 & 0xFF, k3 = keep >> 24;
        const __m128i packed0 = _mm_shuffle_epi8(
            _mm256_castsi256_si128(v), _mm_set_epi64x(static_cast<long long>(kPackEight[k1] + kEight),
                                                      static_cast<long long>(kPackEight[k0])));
        const __m128i packed1 = _mm_shuffle_epi8(
            _mm256_extracti128_si256(v, 1), _mm_set_epi64x(static_cast<long long>(kPackEight[k3] + kEight),
                                                           static_cast<long long>(kPackEight[k2])));
        const auto n0 = static_cast<std::size_t>(_mm_popcnt_u32(k0));
        const auto n1 = static_cast<std::size_t>(_mm_popcnt_u32(k1));
        const auto n2 = static_cast<std::size_t>(_mm_popcnt_u32(k2));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(w), packed0);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(w + n0), _mm_unpackhi_epi64(packed0, packed0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(w + n0 + n1), packed1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(w + n0 + n1 + n2), _mm_unpackhi_epi64(packed1, packed1));

        // Slot k: the k-th character, whose first byte lands k bytes to the
        // left of where it began; a slot without one has position 63.
        std::uint64_t rest = leads | std::uint64_t{1} << 63;
        std::uint32_t known = kPairKnown;
        for (std::size_t k = 0; k < 10; ++k) {
            const auto i = static_cast<std::size_t>(_tzcnt_u64(rest));
            rest = _blsr_u64(rest) | std::uint64_t{1} << 63;
            const std::uint32_t pair = pairAt(cps[i]);
            known &= pair;
            const auto two = static_cast<std::uint16_t>(pair);
            std::memcpy(w + i - k, &two, 2);
        }
        if ((known & kPairKnown) == 0) break;
        p += used;
        w += _mm_popcnt_u32(keep);
        multi = multi || leads != 0;
    }
    multiByte = multiByte || multi;
    written = static_cast<std::size_t>(w - out);
    return static_cast<std::size_t>(p - begin);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

template <bool Convert>
Utf8Step convertPiece(const char* in, std::size_t size, char* out, bool last) noexcept {
    const auto* const begin = reinterpret_cast<const unsigned char*>(in);
    const unsigned char* const end = begin + size;
    const unsigned char* p = begin;
    char* w = out;
    Utf8Step step;
    bool multiByte = false;
#ifdef ROWQUILL_UTF8_BLOCKS
    const detail::Utf8Blocks blocks = blocksInUse();
    // The block steps' wide stores must not reach unread input: out may
    // share the block with in (then it never runs ahead of the reads).
    const auto inAt = reinterpret_cast<std::uintptr_t>(in), outAt = reinterpret_cast<std::uintptr_t>(out);
    const bool apart = outAt + size <= inAt || inAt + size <= outAt;
    const unsigned char* retryAt = begin;  // after a block that was not one, the next try
#endif
    while (p < end) {
#ifdef ROWQUILL_UTF8_BLOCKS
        if (blocks != detail::Utf8Blocks::None && p >= retryAt) {
            if constexpr (Convert) {
                std::size_t written = 0;
                p += blocks == detail::Utf8Blocks::Avx512
                         ? convertBlocks(p, end, w, apart, written, multiByte)
                         : convertBlocksAvx2(p, end, w, apart, written, multiByte);
                w += written;
            } else if (blocks == detail::Utf8Blocks::Avx512) {
                p += checkBlocks(p, end, multiByte);
            }
            retryAt = p + 64;  // the scalar steps take the block that stopped them
        }
#endif
        // ASCII is itself in CP932: eight bytes at a time, loaded before they
        // are stored since the output may trail the input closely.
        while (end - p >= 8) {
            const std::uint64_t x = load8(p);
            if (((x & kHighBits) | bytescan::matchMask(x, 0x1A)) != 0) break;
            if constexpr (Convert) {
                std::memcpy(w, &x, 8);
                w += 8;
            }
            p += 8;
        }
        while (p < end && *p < 0x80) {
            if (*p == 0x1A) {  // Ctrl-Z: the end of the file
                step.stop = Utf8Stop::EndOfFile;
                goto done;
            }
            if constexpr (Convert) *w++ = static_cast<char>(*p);
            ++p;
        }
        if (p == end) break;
        if constexpr (Convert) {
            // A run of three-byte characters with known pairs (kana and
            // kanji): the common case, in a loop of its own. (Overlong forms
            // and surrogates have no pair, so they leave the loop and the
            // general path refuses them.)
            while (end - p >= 4) {
                std::uint32_t x;
                std::memcpy(&x, p, 4);
                if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap32(x);
                if ((x & 0x00C0C0F0u) != 0x008080E0u) break;  // 1110xxxx 10xxxxxx 10xxxxxx
                const char32_t cp = (x & 0x0Fu) << 12 | (x & 0x3F00u) >> 2 | (x >> 16 & 0x3Fu);
                const std::uint32_t pair = pairAt(cp);
                if (pair == 0) break;
                const unsigned char two[2] = {static_cast<unsigned char>(pair),
                                              static_cast<unsigned char>(pair >> 8)};
                std::memcpy(w, two, 2);
                w += 2;
                p += 3;
                multiByte = true;
            }
            if (p == end) break;
            if (*p < 0x80) continue;
        }
        char32_t cp;
        const int len = decodeSequence(p, end, cp);
        if (len <= 0) {
            step.stop = len < 0 && !last ? Utf8Stop::Incomplete : Utf8Stop::Invalid;
            break;
        }
        if constexpr (Convert) {
            char bytes[2];
            const int n = cp932::encodeCharacterFast(cp, bytes);
            if (n == 0) {
                step.stop = Utf8Stop::Unencodable;
                step.character = cp;
                break;
            }
            if (n == 2 && len == 3) rememberPair(cp, bytes);
            // Never more bytes than the sequence had: w stays behind p.
            w[0] = bytes[0];
            if (n == 2) w[1] = bytes[1];
            w += n;
        }
        multiByte = true;
        p += len;
    }
done:
    step.multiByte = multiByte;
    step.read = static_cast<std::size_t>(p - begin);
    step.written = static_cast<std::size_t>(w - out);
    return step;
}

}  // namespace

Utf8Scan scanUtf8(std::string_view text) noexcept {
    const Utf8Step step = convertPiece<false>(text.data(), text.size(), nullptr, true);
    Utf8Scan scan;
    scan.valid = step.stop == Utf8Stop::End || step.stop == Utf8Stop::EndOfFile;
    scan.multiByte = step.multiByte;
    scan.invalidAt = step.read;
    return scan;
}

Utf8Step convertUtf8Piece(const char* in, std::size_t size, char* out, bool last, bool convert) noexcept {
    return convert ? convertPiece<true>(in, size, out, last) : convertPiece<false>(in, size, out, last);
}

std::size_t convertUtf8ToCp932(const char* in, std::size_t size, char* out, LineEnd lineEnd,
                               std::size_t fileOffset) {
    const Utf8Step step = convertPiece<true>(in, size, out, true);
    if (step.stop != Utf8Stop::End && step.stop != Utf8Stop::EndOfFile)
        throw decodeErrorAt(step, std::string_view(out, step.written), lineEnd,
                            static_cast<unsigned char>(in[step.read]), fileOffset + step.read);
    return step.written;
}

}  // namespace rq
