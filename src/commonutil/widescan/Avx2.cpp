// The AVX2 CSV scan kernel: two 32-byte vectors per block, for the x86-64
// processors that have AVX2.
#include <cstddef>
#include <cstdint>

#include "commonutil/widescan/Kernels.h"

#ifdef ROWQUILL_X86_64
#include <immintrin.h>

namespace rq::widescan::avx2 {
namespace {

// Lets the compiler use AVX2 in the marked functions alone, while the rest of the program still
// runs on processors without it.
#define ROWQUILL_KERNEL_TARGET __attribute__((target("avx2")))

struct Byte {
    ROWQUILL_KERNEL_TARGET explicit Byte(char c) noexcept : v(_mm256_set1_epi8(c)) {}
    __m256i v;
};

// One result per byte, FF for a match and 00 for none, so OR and AND combine tests position by
// position.
struct Hits {
    __m256i v[2];
    ROWQUILL_KERNEL_TARGET Hits operator|(const Hits& o) const noexcept {
        return {{_mm256_or_si256(v[0], o.v[0]), _mm256_or_si256(v[1], o.v[1])}};
    }
    ROWQUILL_KERNEL_TARGET Hits operator&(const Hits& o) const noexcept {
        return {{_mm256_and_si256(v[0], o.v[0]), _mm256_and_si256(v[1], o.v[1])}};
    }
    ROWQUILL_KERNEL_TARGET std::uint64_t bits() const noexcept {
        // Byte 5 of the second vector becomes bit 37. The cast to 32 unsigned bits matters: a
        // match at byte 31 makes the movemask result negative, and widening it directly would set
        // bits 32 to 63 as well.
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(v[0]))} |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(v[1]))} << 32;
    }
};

struct Block {
    __m256i v[2];
    ROWQUILL_KERNEL_TARGET static Block load(const char* p) noexcept {
        // Unaligned loads, so `p` may point anywhere in the text.
        return {{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))}};
    }
    ROWQUILL_KERNEL_TARGET Hits eq(Byte b) const noexcept {
        return {{_mm256_cmpeq_epi8(v[0], b.v), _mm256_cmpeq_epi8(v[1], b.v)}};
    }
};

#include "commonutil/widescan/MarkBlocks.inl"

}  // namespace
}  // namespace rq::widescan::avx2

// The run-time check guards the kernel, since its instructions would fault on a processor without
// AVX2.
const rq::widescan::KernelFunctions* rq::widescan::avx2Kernel() noexcept {
    return cpu::features().avx2 ? &avx2::kFunctions : nullptr;
}

#else

const rq::widescan::KernelFunctions* rq::widescan::avx2Kernel() noexcept { return nullptr; }

#endif  // ROWQUILL_X86_64
