#pragma once
// For tests and benchmarks only: runs the UTF-8 converter with a chosen
// kernel instead of the processor's best.
#include "commonutil/KernelFamily.h"
#include "text/Utf8ToCp932.h"

namespace rq::utf8 {

// Makes selectedKernel() return `kernel` (bestKernel() where this processor
// lacks it) from now on, for every thread; returns the kernel selected
// before.
Kernel forceKernelForTests(Kernel kernel) noexcept;

// forceKernelForTests() for one scope.
using ForcedKernel = ScopedKernel<Kernel, &forceKernelForTests>;

}  // namespace rq::utf8
