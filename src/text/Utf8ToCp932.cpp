/*
 * Converts or screens one piece of UTF-8 text through the portable steps, aided by the wide steps
 * of the selected kernel. Both piece functions fetch that kernel anew on each call and keep
 * nothing between calls, so the caller carries an incomplete tail into the next piece. The kernel
 * functions work on the same family object.
 */
#include "text/Utf8ToCp932.h"

#include "commonutil/KernelFamily.h"
#include "text/utf8tocp932/Kernels.h"
#include "text/Utf8Testing.h"

namespace rq {

namespace utf8 {

namespace {

KernelFamily<Kernel, KernelSteps, 3>& family() noexcept {
    // Built on the first call, once even when threads race; steps and names stand in the order of
    // Kernel's values.
    static KernelFamily<Kernel, KernelSteps, 3> f({portableSteps(), avx2Steps(), avx512Steps()},
                                                  {"portable", "avx2", "avx512"});
    return f;
}

// The selected kernel is always one this processor runs.
const KernelSteps& selectedSteps() noexcept { return family().selectedFunctions(); }

}  // namespace

bool available(Kernel kernel) noexcept { return family().functions(kernel) != nullptr; }

Kernel bestKernel() noexcept { return family().best(); }

Kernel selectedKernel() noexcept { return family().selected(); }

Kernel forceKernelForTests(Kernel kernel) noexcept { return family().force(kernel); }

const char* name(Kernel kernel) noexcept { return family().name(kernel); }

}  // namespace utf8

Utf8Step convertUtf8Piece(const char* in, std::size_t size, char* out, bool last, bool convert) noexcept {
    const utf8::KernelSteps& steps = utf8::selectedSteps();
    return convert ? utf8::convertPortable(in, size, out, last, steps)
                   : utf8::checkPortable(in, size, last, steps);
}

Utf8Step screenUtf8Piece(const char* in, std::size_t size, bool last) noexcept {
    return utf8::screenPortable(in, size, last, utf8::selectedSteps());
}

}  // namespace rq
