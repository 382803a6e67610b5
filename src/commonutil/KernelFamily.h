#pragma once
// A family of wide kernels that do one job alike, numbered from the
// narrowest (the portable one, which every machine runs) up: the CSV scan
// (WideScan.h) and the UTF-8 converter (text/Utf8ToCp932.h). The
// family's table holds each kernel's functions where this build and
// processor run it (decided once, from cpu::features()); the selected
// kernel is the best of them, the widest, unless a test has forced a
// narrower one through the family's test header.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>

namespace rq {

template <class Kernel, class Functions, std::size_t N>
class KernelFamily {
public:
    // functions[k]: kernel k's functions, nullptr where it does not run;
    // functions[0] is never nullptr.
    KernelFamily(std::array<const Functions*, N> functions, std::array<const char*, N> names) noexcept
        : functions_(functions), names_(names), best_(widest()), selected_(best_) {}
    KernelFamily(const KernelFamily&) = delete;
    KernelFamily& operator=(const KernelFamily&) = delete;

    // nullptr where the kernel does not run.
    const Functions* functions(Kernel kernel) const noexcept {
        const auto i = static_cast<std::size_t>(kernel);
        return i < N ? functions_[i] : nullptr;
    }
    const char* name(Kernel kernel) const noexcept {
        const auto i = static_cast<std::size_t>(kernel);
        return i < N ? names_[i] : "?";
    }
    Kernel best() const noexcept { return best_; }
    Kernel selected() const noexcept { return selected_.load(std::memory_order_relaxed); }
    const Functions& selectedFunctions() const noexcept { return *functions(selected()); }
    // Makes `kernel` the selected one (the best one where the processor
    // lacks it) and returns the one selected before.
    Kernel force(Kernel kernel) noexcept {
        return selected_.exchange(std::min(kernel, best_), std::memory_order_relaxed);
    }

private:
    Kernel widest() const noexcept {
        std::size_t i = N - 1;
        while (i > 0 && functions_[i] == nullptr) --i;
        return static_cast<Kernel>(i);
    }

    const std::array<const Functions*, N> functions_;
    const std::array<const char*, N> names_;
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
