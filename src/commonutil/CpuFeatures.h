#pragma once
// The instruction-set extensions the wide kernels use, asked of the
// processor once. Every kernel family (the CSV scan in commonutil/widescan/,
// the UTF-8 converters in text/utf8tocp932/) chooses its kernel from these.
//
// The x86-64 kernels are written with GCC and Clang intrinsics and target
// attributes: ROWQUILL_X86_64 says they are built. Every x86-64 processor
// has SSE2; the rest are asked at run time.
#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__)
#define ROWQUILL_X86_64 1
#endif

namespace rq::cpu {

struct Features {
    bool sse2 = false;
    bool avx2 = false;
    bool bmi = false;
    bool bmi2 = false;
    bool popcnt = false;
    bool avx512f = false;
    bool avx512bw = false;
    bool avx512vl = false;
    bool avx512vbmi2 = false;
};

// What this processor has (all false where no x86-64 kernel is built).
const Features& features() noexcept;

}  // namespace rq::cpu
