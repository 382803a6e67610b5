#pragma once
// The CSV scan kernels of each instruction set, one file each beside this
// one, as WideScan.cpp chooses among them.
#include "commonutil/CpuFeatures.h"
#include "commonutil/WideScan.h"

namespace rq::widescan {

struct KernelFunctions {
    MarkFn mark;
    MarkApartFn markApart;
    PairStartsFn pairStarts;
};

// Each kernel's functions where this build and processor run it, else
// nullptr: each file knows what its kernel needs.
const KernelFunctions* portableKernel() noexcept;  // Portable.cpp: on every machine
const KernelFunctions* sse2Kernel() noexcept;      // Sse2.cpp: on every x86-64 processor
const KernelFunctions* avx2Kernel() noexcept;      // Avx2.cpp: with AVX2

}  // namespace rq::widescan
