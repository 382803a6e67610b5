// The SSE2 CSV scan kernel: four 16-byte vectors per block, on every
// x86-64 processor.
#include <cstddef>
#include <cstdint>

#include "commonutil/widescan/Kernels.h"

#ifdef ROWQUILL_X86_64
#include <emmintrin.h>

namespace rq::widescan::sse2 {
namespace {

// The byte repeated in all 16 lanes, ready to compare with a whole vector. No target attribute is
// needed here, because SSE2 belongs to the x86-64 baseline.
struct Byte {
    explicit Byte(char c) noexcept : v(_mm_set1_epi8(c)) {}
    __m128i v;
};

// Four vectors of FF or 00 bytes, one byte per position of the block.
struct Hits {
    __m128i v[4];
    Hits operator|(const Hits& o) const noexcept {
        return {{_mm_or_si128(v[0], o.v[0]), _mm_or_si128(v[1], o.v[1]), _mm_or_si128(v[2], o.v[2]),
                 _mm_or_si128(v[3], o.v[3])}};
    }
    Hits operator&(const Hits& o) const noexcept {
        return {{_mm_and_si128(v[0], o.v[0]), _mm_and_si128(v[1], o.v[1]), _mm_and_si128(v[2], o.v[2]),
                 _mm_and_si128(v[3], o.v[3])}};
    }
    std::uint64_t bits() const noexcept {
        std::uint64_t bits = 0;
        // Each movemask gives 16 bits, placed after those of the vectors before it: a match in
        // lane 5 of vector 2 becomes bit 16 * 2 + 5 = 37.
        for (unsigned k = 0; k < 4; ++k)
            bits |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(v[k]))} << (16 * k);
        return bits;
    }
};

struct Block {
    __m128i v[4];
    static Block load(const char* p) noexcept {
        // All four vectors are filled below before the block is returned; the loads accept any
        // alignment.
        Block b;
        for (unsigned k = 0; k < 4; ++k)
            b.v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        return b;
    }
    Hits eq(Byte b) const noexcept {
        return {{_mm_cmpeq_epi8(v[0], b.v), _mm_cmpeq_epi8(v[1], b.v), _mm_cmpeq_epi8(v[2], b.v),
                 _mm_cmpeq_epi8(v[3], b.v)}};
    }
};

#include "commonutil/widescan/MarkBlocks.inl"

}  // namespace
}  // namespace rq::widescan::sse2

// No run-time check, as every processor this branch is built for has SSE2.
const rq::widescan::KernelFunctions* rq::widescan::sse2Kernel() noexcept { return &sse2::kFunctions; }

#else

// Null here makes the family pass over this kernel when it looks for the widest.
const rq::widescan::KernelFunctions* rq::widescan::sse2Kernel() noexcept { return nullptr; }

#endif  // ROWQUILL_X86_64
