#include "commonutil/WideScan.h"

#include <cstring>

#include "commonutil/CpuFeatures.h"
#include "commonutil/KernelChoice.h"
#include "commonutil/WideScanTesting.h"
#include "commonutil/widescan/Kernels.h"

namespace rq::widescan {

namespace {

// The kernel's functions, or nullptr when this build or processor lacks it.
const KernelFunctions* functionsOf(Kernel kernel) noexcept {
    switch (kernel) {
        case Kernel::Portable:
            return &kPortableKernel;
#ifdef ROWQUILL_X86_64
        case Kernel::Sse2:
            return &kSse2Kernel;
        case Kernel::Avx2:
            return cpu::features().avx2 ? &kAvx2Kernel : nullptr;
#else
        case Kernel::Sse2:
        case Kernel::Avx2:
            return nullptr;
#endif
    }
    return nullptr;
}

KernelChoice<Kernel>& choice() noexcept {
    static KernelChoice<Kernel> c(available(Kernel::Avx2)   ? Kernel::Avx2
                                  : available(Kernel::Sse2) ? Kernel::Sse2
                                                            : Kernel::Portable);
    return c;
}

}  // namespace

bool available(Kernel kernel) noexcept { return functionsOf(kernel) != nullptr; }

MarkFn markFunction(Kernel kernel) noexcept {
    const KernelFunctions* f = functionsOf(kernel);
    return f != nullptr ? f->mark : nullptr;
}

MarkApartFn markApartFunction(Kernel kernel) noexcept {
    const KernelFunctions* f = functionsOf(kernel);
    return f != nullptr ? f->markApart : nullptr;
}

Kernel bestKernel() noexcept { return choice().best(); }

Kernel selectedKernel() noexcept { return choice().selected(); }

Kernel forceKernelForTests(Kernel kernel) noexcept { return choice().force(kernel); }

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

}  // namespace rq::widescan
