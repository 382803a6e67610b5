/*
 * Asks the processor once which instruction-set extensions it has and gives every caller the same
 * answer.
 */
#include "commonutil/CpuFeatures.h"

namespace rq::cpu {

namespace {

Features detect() noexcept {
    Features f;
#ifdef ROWQUILL_X86_64
    // Must come before the queries below when they may run ahead of the program's constructors.
    __builtin_cpu_init();
    f.sse2 = true;
    f.avx2 = __builtin_cpu_supports("avx2") != 0;
    f.bmi = __builtin_cpu_supports("bmi") != 0;
    f.bmi2 = __builtin_cpu_supports("bmi2") != 0;
    f.popcnt = __builtin_cpu_supports("popcnt") != 0;
    f.avx512f = __builtin_cpu_supports("avx512f") != 0;
    f.avx512bw = __builtin_cpu_supports("avx512bw") != 0;
    f.avx512vl = __builtin_cpu_supports("avx512vl") != 0;
    f.avx512vbmi2 = __builtin_cpu_supports("avx512vbmi2") != 0;
#endif
    return f;
}

}  // namespace

const Features& features() noexcept {
    // Detected on the first call; threads that arrive meanwhile wait for it.
    static const Features detected = detect();
    return detected;
}

}  // namespace rq::cpu
