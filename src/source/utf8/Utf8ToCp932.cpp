/*
 * Checks UTF-8 text or converts it to CP932 by running the portable steps with the wide steps of
 * the selected kernel. Each call fetches the selected step table once and passes it down, so one
 * call works with one table. The kernel queries and the conversions share one family object, so
 * forcing a kernel changes which steps later calls get.
 */
#include "source/utf8/Utf8ToCp932.h"

#include "commonutil/KernelFamily.h"
#include "source/SourceDecoding.h"
#include "source/utf8/Kernels.h"
#include "source/utf8/Utf8Testing.h"

namespace rq {

namespace utf8 {

namespace {

KernelFamily<Kernel, KernelSteps, 3>& family() noexcept {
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

// A Ctrl-Z ends the text as validly as its last byte does, so invalidAt is an error position only
// when valid is false: 41 1A FF gives valid with invalidAt 1.
Utf8Scan scanUtf8(std::string_view text) noexcept {
    const Utf8Step step = utf8::checkPortable(text.data(), text.size(), true, utf8::selectedSteps());
    Utf8Scan scan;
    scan.valid = step.stop == Utf8Stop::End || step.stop == Utf8Stop::EndOfFile;
    scan.multiByte = step.multiByte;
    scan.invalidAt = step.read;
    return scan;
}

Utf8Step convertUtf8Piece(const char* in, std::size_t size, char* out, bool last, bool convert) noexcept {
    const utf8::KernelSteps& steps = utf8::selectedSteps();
    return convert ? utf8::convertPortable(in, size, out, last, steps)
                   : utf8::checkPortable(in, size, last, steps);
}

std::size_t convertUtf8ToCp932(const char* in, std::size_t size, char* out, LineEnd lineEnd,
                               std::size_t fileOffset) {
    const Utf8Step step = utf8::convertPortable(in, size, out, true, utf8::selectedSteps());
    // Past this test an unread byte remains, so in[step.read] is inside the input. With fileOffset
    // 100 and read 5 the error is placed at 105.
    if (step.stop != Utf8Stop::End && step.stop != Utf8Stop::EndOfFile)
        throw decodeErrorAt(step, std::string_view(out, step.written), lineEnd,
                            static_cast<unsigned char>(in[step.read]), fileOffset + step.read);
    return step.written;
}

}  // namespace rq
