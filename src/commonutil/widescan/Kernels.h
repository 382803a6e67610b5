#pragma once
// The CSV scan kernels of each instruction set, one file each beside this
// one, as WideScan.cpp chooses among them.
#include "commonutil/CpuFeatures.h"
#include "commonutil/WideScan.h"

namespace rq::widescan {

struct KernelFunctions {
    MarkFn mark;
    MarkApartFn markApart;
};

extern const KernelFunctions kPortableKernel;  // Portable.cpp
#ifdef ROWQUILL_X86_64
extern const KernelFunctions kSse2Kernel;  // Sse2.cpp
extern const KernelFunctions kAvx2Kernel;  // Avx2.cpp (only where cpu::features().avx2)
#endif

}  // namespace rq::widescan
