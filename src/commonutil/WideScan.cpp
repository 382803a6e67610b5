#include "commonutil/WideScan.h"

#include <bit>
#include <cstring>

#ifdef ROWQUILL_X86_64
#include <immintrin.h>
#endif

#include "commonutil/ByteScan.h"

namespace rq::widescan {

namespace {

// ---- portable: eight bytes per 64-bit word ----------------------------------

void markPortable(const char* p, std::size_t blocks, unsigned char lineEnd, std::uint64_t* masks) {
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        std::uint64_t mask = 0;
        for (unsigned w = 0; w < 8; ++w) {
            const std::uint64_t x = bytescan::load8(p + 8 * w);
            const std::uint64_t hits = bytescan::matchMask(x, ',') | bytescan::matchMask(x, '"') |
                                       bytescan::matchMask(x, lineEnd) | bytescan::matchMask(x, 0x1A);
            mask |= bytescan::gatherHighBits(hits) << (8 * w);
        }
        masks[b] = mask;
    }
}

void markApartPortable(const char* p, std::size_t blocks, unsigned char lineEnd, std::uint64_t* commas,
                       std::uint64_t* others) {
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        std::uint64_t c = 0, o = 0;
        for (unsigned w = 0; w < 8; ++w) {
            const std::uint64_t x = bytescan::load8(p + 8 * w);
            c |= bytescan::gatherHighBits(bytescan::matchMask(x, ',')) << (8 * w);
            o |= bytescan::gatherHighBits(bytescan::matchMask(x, '"') | bytescan::matchMask(x, lineEnd) |
                                          bytescan::matchMask(x, 0x1A))
                 << (8 * w);
        }
        commas[b] = c;
        others[b] = o;
    }
}

#ifdef ROWQUILL_X86_64

// ---- SSE2: four 16-byte vectors per block -----------------------------------

inline std::uint64_t sse2Part(const char* p, __m128i comma, __m128i quote, __m128i eol, __m128i eof) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, eol), _mm_cmpeq_epi8(v, eof)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(hit));
}

void markSse2(const char* p, std::size_t blocks, unsigned char lineEnd, std::uint64_t* masks) {
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i eol = _mm_set1_epi8(static_cast<char>(lineEnd));
    const __m128i eof = _mm_set1_epi8(0x1A);
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        masks[b] = sse2Part(p, comma, quote, eol, eof) | (sse2Part(p + 16, comma, quote, eol, eof) << 16) |
                   (sse2Part(p + 32, comma, quote, eol, eof) << 32) |
                   (sse2Part(p + 48, comma, quote, eol, eof) << 48);
    }
}

void markApartSse2(const char* p, std::size_t blocks, unsigned char lineEnd, std::uint64_t* commas,
                   std::uint64_t* others) {
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i eol = _mm_set1_epi8(static_cast<char>(lineEnd));
    const __m128i eof = _mm_set1_epi8(0x1A);
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        std::uint64_t c = 0, o = 0;
        for (unsigned k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const __m128i other = _mm_or_si128(_mm_cmpeq_epi8(v, quote),
                                               _mm_or_si128(_mm_cmpeq_epi8(v, eol), _mm_cmpeq_epi8(v, eof)));
            c |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)))}
                 << (16 * k);
            o |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(other))} << (16 * k);
        }
        commas[b] = c;
        others[b] = o;
    }
}

// ---- AVX2: two 32-byte vectors per block ------------------------------------

__attribute__((target("avx2"))) inline std::uint64_t avx2Part(const char* p, __m256i comma, __m256i quote,
                                                              __m256i eol, __m256i eof) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hit =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, comma), _mm256_cmpeq_epi8(v, quote)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(v, eol), _mm256_cmpeq_epi8(v, eof)));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
}

__attribute__((target("avx2"))) void markAvx2(const char* p, std::size_t blocks, unsigned char lineEnd,
                                              std::uint64_t* masks) {
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i eol = _mm256_set1_epi8(static_cast<char>(lineEnd));
    const __m256i eof = _mm256_set1_epi8(0x1A);
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        masks[b] = avx2Part(p, comma, quote, eol, eof) | (avx2Part(p + 32, comma, quote, eol, eof) << 32);
    }
}

__attribute__((target("avx2"))) void markApartAvx2(const char* p, std::size_t blocks, unsigned char lineEnd,
                                                   std::uint64_t* commas, std::uint64_t* others) {
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i eol = _mm256_set1_epi8(static_cast<char>(lineEnd));
    const __m256i eof = _mm256_set1_epi8(0x1A);
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        std::uint64_t c = 0, o = 0;
        for (unsigned k = 0; k < 2; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
            const __m256i other =
                _mm256_or_si256(_mm256_cmpeq_epi8(v, quote),
                                _mm256_or_si256(_mm256_cmpeq_epi8(v, eol), _mm256_cmpeq_epi8(v, eof)));
            c |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, comma)))}
                 << (32 * k);
            o |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(other))} << (32 * k);
        }
        commas[b] = c;
        others[b] = o;
    }
}

bool cpuHasAvx2() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

#endif  // ROWQUILL_X86_64

}  // namespace

bool available(Kernel kernel) noexcept { return markFunction(kernel) != nullptr; }

MarkFn markFunction(Kernel kernel) noexcept {
    switch (kernel) {
        case Kernel::Portable:
            return &markPortable;
#ifdef ROWQUILL_X86_64
        case Kernel::Sse2:
            return &markSse2;
        case Kernel::Avx2: {
            static const bool has = cpuHasAvx2();
            return has ? &markAvx2 : nullptr;
        }
#else
        case Kernel::Sse2:
        case Kernel::Avx2:
            return nullptr;
#endif
    }
    return nullptr;
}

MarkApartFn markApartFunction(Kernel kernel) noexcept {
    if (!available(kernel)) return nullptr;
    switch (kernel) {
        case Kernel::Portable:
            return &markApartPortable;
#ifdef ROWQUILL_X86_64
        case Kernel::Sse2:
            return &markApartSse2;
        case Kernel::Avx2:
            return &markApartAvx2;
#else
        case Kernel::Sse2:
        case Kernel::Avx2:
            return nullptr;
#endif
    }
    return nullptr;
}

void markTailApart(MarkApartFn mark, const char* p, std::size_t n, unsigned char lineEnd,
                   std::uint64_t& commas, std::uint64_t& others) noexcept {
    commas = others = 0;
    if (n == 0) return;
    alignas(64) char block[64] = {};
    std::memcpy(block, p, n);
    mark(block, 1, lineEnd, &commas, &others);
    const std::uint64_t keep = (std::uint64_t{1} << n) - 1;
    commas &= keep;
    others &= keep;
}

Kernel bestKernel() noexcept {
    static const Kernel best = available(Kernel::Avx2)   ? Kernel::Avx2
                               : available(Kernel::Sse2) ? Kernel::Sse2
                                                         : Kernel::Portable;
    return best;
}

const char* name(Kernel kernel) noexcept {
    switch (kernel) {
        case Kernel::Portable:
            return "portable";
        case Kernel::Sse2:
            return "sse2";
        case Kernel::Avx2:
            return "avx2";
    }
    return "?";
}

std::uint64_t markTail(MarkFn mark, const char* p, std::size_t n, unsigned char lineEnd) noexcept {
    if (n == 0) return 0;
    // Padding bytes are 0, never one of the marked bytes.
    alignas(64) char block[64] = {};
    std::memcpy(block, p, n);
    std::uint64_t mask = 0;
    mark(block, 1, lineEnd, &mask);
    return mask & ((std::uint64_t{1} << n) - 1);
}

}  // namespace rq::widescan
