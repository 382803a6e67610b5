#pragma once
// For tests and benchmarks only: runs the CSV scan with a chosen kernel
// instead of the processor's best.
#include "commonutil/KernelFamily.h"
#include "commonutil/WideScan.h"

namespace rq::widescan {

// Makes selectedKernel() return `kernel` (bestKernel() where this processor
// lacks it) from now on, for every thread; returns the kernel selected
// before.
Kernel forceKernelForTests(Kernel kernel) noexcept;

// forceKernelForTests() for one scope.
using ForcedKernel = ScopedKernel<Kernel, &forceKernelForTests>;

}  // namespace rq::widescan
