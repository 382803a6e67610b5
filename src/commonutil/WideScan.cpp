/*
 * Keeps the process's one table of scan kernels and answers from it which of them run, which is
 * best and which is selected. The tail helpers let a kernel that works on whole 64-byte blocks
 * finish a shorter end, by running it on a padded copy.
 */
#include "commonutil/WideScan.h"

#include <cstring>

#include "commonutil/KernelFamily.h"
#include "commonutil/WideScanTesting.h"
#include "commonutil/widescan/Kernels.h"

namespace rq::widescan {

namespace {

KernelFamily<Kernel, KernelFunctions, 3>& family() noexcept {
    // Both lists follow the order of enum Kernel, whose values index them. A null entry marks a
    // kernel that does not run here.
    static KernelFamily<Kernel, KernelFunctions, 3> f({portableKernel(), sse2Kernel(), avx2Kernel()},
                                                      {"portable", "sse2", "avx2"});
    return f;
}

}  // namespace

bool available(Kernel kernel) noexcept { return family().functions(kernel) != nullptr; }

MarkFn markFunction(Kernel kernel) noexcept {
    const KernelFunctions* f = family().functions(kernel);
    return f != nullptr ? f->mark : nullptr;
}

MarkApartFn markApartFunction(Kernel kernel) noexcept {
    const KernelFunctions* f = family().functions(kernel);
    return f != nullptr ? f->markApart : nullptr;
}

PairStartsFn pairStartsFunction(Kernel kernel) noexcept {
    const KernelFunctions* f = family().functions(kernel);
    return f != nullptr ? f->pairStarts : nullptr;
}

Kernel bestKernel() noexcept { return family().best(); }

Kernel selectedKernel() noexcept { return family().selected(); }

Kernel forceKernelForTests(Kernel kernel) noexcept { return family().force(kernel); }

const char* name(Kernel kernel) noexcept { return family().name(kernel); }

std::uint64_t markTail(MarkFn mark, const char* p, std::size_t n, unsigned char lineEnd) noexcept {
    // Nothing to mark, and `p` is not touched.
    if (n == 0) return 0;
    // Padding bytes are 0, never one of the marked bytes.
    alignas(64) char block[64] = {};
    // The copy keeps the kernel, which reads all 64 bytes, from reading past the end of the
    // caller's text.
    std::memcpy(block, p, n);
    std::uint64_t mask = 0;
    mark(block, 1, lineEnd, &mask);
    // Keeps bits 0 to n - 1: for n = 3 the mask is 7. It needs n below 64, as a shift by 64 is
    // undefined.
    return mask & ((std::uint64_t{1} << n) - 1);
}

void markTailApart(MarkApartFn mark, const char* p, std::size_t n, unsigned char lineEnd,
                   std::uint64_t& commas, std::uint64_t& others) noexcept {
    // Set before the early return, so the caller's masks are zero for an empty tail too.
    commas = others = 0;
    if (n == 0) return;
    alignas(64) char block[64] = {};
    std::memcpy(block, p, n);
    mark(block, 1, lineEnd, &commas, &others);
    const std::uint64_t keep = (std::uint64_t{1} << n) - 1;
    commas &= keep;
    others &= keep;
}

}  // namespace rq::widescan
