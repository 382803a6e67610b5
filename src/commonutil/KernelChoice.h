#pragma once
// How a family of wide kernels picks the one that runs: the fastest this
// processor has (decided once from cpu::features()), unless a test has
// forced a narrower one through the family's test header. Both families
// (the CSV scan in WideScan.h, the UTF-8 converters in
// source/utf8/Utf8ToCp932.h) number their kernels from the narrowest up.
#include <algorithm>
#include <atomic>

namespace rq {

template <class Kernel>
class KernelChoice {
public:
    explicit KernelChoice(Kernel best) noexcept : best_(best), selected_(best) {}
    KernelChoice(const KernelChoice&) = delete;
    KernelChoice& operator=(const KernelChoice&) = delete;

    Kernel best() const noexcept { return best_; }
    Kernel selected() const noexcept { return selected_.load(std::memory_order_relaxed); }
    // Makes `kernel` the selected one (the best one where the processor
    // lacks it) and returns the one selected before.
    Kernel force(Kernel kernel) noexcept {
        return selected_.exchange(std::min(kernel, best_), std::memory_order_relaxed);
    }

private:
    const Kernel best_;
    std::atomic<Kernel> selected_;
};

// A forced kernel for one scope: the kernel selected before comes back at
// its end. `Force` is the family's forceKernelForTests().
template <class Kernel, Kernel (*Force)(Kernel) noexcept>
class ScopedKernel {
public:
    explicit ScopedKernel(Kernel kernel) noexcept : before_(Force(kernel)) {}
    ~ScopedKernel() { Force(before_); }
    ScopedKernel(const ScopedKernel&) = delete;
    ScopedKernel& operator=(const ScopedKernel&) = delete;

private:
    Kernel before_;
};

}  // namespace rq
