// The AVX2 kernel of the UTF-8 converter: 32 bytes of ASCII and three-byte
// characters per wide step, for the processors with AVX2, BMI1/2 and POPCNT.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/utf8tocp932/Kernels.h"
#include "text/utf8tocp932/PairTable.h"

#ifdef ROWQUILL_X86_64
#include <immintrin.h>

namespace rq::utf8 {

namespace {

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

// The form of a 32-byte block as the steps take it: ASCII and whole
// three-byte sequences, no Ctrl-Z. A lead byte at 30 or 31 starts a
// sequence cut off by the end, left for the next step.
struct Block256 {
    bool ascii;           // all ASCII, no Ctrl-Z: taken as it is
    bool taken;           // ASCII and whole three-byte sequences
    std::uint32_t leads;  // the lead bytes of those sequences
    unsigned used;        // the bytes the step takes
};

__attribute__((target("avx2,bmi,bmi2,popcnt"))) inline Block256 blockForm(__m256i v) noexcept {
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
    const auto ctrlZ =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x1A))));
    if ((high | ctrlZ) == 0) return {true, true, 0, 32};
    const auto lead = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
        _mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xF0))), _mm256_set1_epi8(static_cast<char>(0xE0)))));
    // 80..BF are the signed bytes below C0.
    const auto cont =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(-64), v)));
    const auto used = static_cast<unsigned>(30 + _tzcnt_u32(lead >> 30 | 4));
    const std::uint32_t valid = _bzhi_u32(~0u, used);
    const std::uint32_t leads = lead & 0x3FFFFFFFu;
    const std::uint32_t tails = leads << 1 | leads << 2;
    const bool taken = ctrlZ == 0 && (high & valid) == (leads | tails) && (cont & tails) == tails;
    return {false, taken, leads, used};
}

// The code point a three-byte sequence starting at p[i] would have, for
// each i < 32, into cps[i]: (b0 & 0F) << 12 | (b1 & 3F) << 6 | (b2 & 3F).
__attribute__((target("avx2,bmi,bmi2,popcnt"))) inline void codePoints(const unsigned char* p, __m256i v,
                                                                        std::uint32_t* cps) noexcept {
    const __m256i highNibble = _mm256_set1_epi8(static_cast<char>(0xF0));
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    const __m256i low6 = _mm256_set1_epi8(0x3F);
    const __m256i top2 = _mm256_set1_epi8(static_cast<char>(0xC0));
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
}

// The AVX-512 kernel's convertBlocks() (Avx512.cpp) for processors with
// AVX2 only, 32 bytes a step: the same masks and code points; the third
// bytes are packed out eight bytes at a time by shuffles from kPackEight, and ten fixed slots (at most ten whole
// three-byte characters start in the first 30 bytes) each store one
// character's pair over its first two bytes. A slot without a character
// reads the kNoCharacter entry and stores past the output.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::size_t convertBlocks(const unsigned char* const begin,
                                                                          const unsigned char* const end,
                                                                          char* const out, bool apart,
                                                                          std::size_t& written,
                                                                          bool& multiByte) noexcept {
    const unsigned char* p = begin;
    char* w = out;
    const std::uint32_t* const pairs = pairTable().data();
    std::uint32_t cps[64];
    for (std::size_t i = 32; i < 64; ++i) cps[i] = kNoCharacter;
    constexpr std::uint64_t kEight = 0x0808080808080808ull;
    bool multi = false;
    while (
        end - p >= static_cast<std::ptrdiff_t>(kBlockIn) &&
        (apart || reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(w) >= kBlockOut)) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const Block256 form = blockForm(v);
        if (form.ascii) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), v);
            p += 32;
            w += 32;
            continue;
        }
        if (!form.taken) break;
        const std::uint32_t leads = form.leads;
        const std::uint32_t valid = _bzhi_u32(~0u, form.used);
        codePoints(p, v, cps);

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
            const std::uint32_t pair = pairs[cps[i]];
            known &= pair;
            const auto two = static_cast<std::uint16_t>(pair);
            std::memcpy(w + i - k, &two, 2);
        }
        if ((known & kPairKnown) == 0) break;
        p += form.used;
        w += _mm_popcnt_u32(keep);
        multi = multi || leads != 0;
    }
    return endOfRun(begin, p, out, w, multi, written, multiByte);
}

// The blocks convertBlocks() takes, without writing: the form and the pairs
// only. Returns the input bytes a conversion would consume.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::size_t screenBlocks(const unsigned char* const begin,
                                                                         const unsigned char* const end,
                                                                         bool& multiByte) noexcept {
    const unsigned char* p = begin;
    const std::uint32_t* const pairs = pairTable().data();
    std::uint32_t cps[32];
    bool multi = false;
    while (end - p >= static_cast<std::ptrdiff_t>(kBlockIn)) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const Block256 form = blockForm(v);
        if (form.ascii) {
            p += 32;
            continue;
        }
        if (!form.taken) break;
        codePoints(p, v, cps);
        std::uint32_t known = kPairKnown;
        for (std::uint32_t m = form.leads; m != 0; m = _blsr_u32(m)) known &= pairs[cps[_tzcnt_u32(m)]];
        if ((known & kPairKnown) == 0) break;
        p += form.used;
        multi = multi || form.leads != 0;
    }
    multiByte = multiByte || multi;
    return static_cast<std::size_t>(p - begin);
}

}  // namespace

const KernelSteps* avx2Steps() noexcept {
    static constexpr KernelSteps kSteps = {&convertBlocks, nullptr, &screenBlocks};
    const cpu::Features& f = cpu::features();
    return f.avx2 && f.bmi && f.bmi2 && f.popcnt ? &kSteps : nullptr;
}

}  // namespace rq::utf8

#else

const rq::utf8::KernelSteps* rq::utf8::avx2Steps() noexcept { return nullptr; }

#endif  // ROWQUILL_X86_64
