// The portable CSV scan kernel: eight bytes per 64-bit word, for every
// machine.
#include <cstddef>
#include <cstdint>

#include "commonutil/ByteScan.h"
#include "commonutil/widescan/Kernels.h"

namespace rq::widescan::portable {
namespace {

// Held unsigned, so a byte from 0x80 up keeps its value and is not sign-extended when widened.
struct Byte {
    explicit Byte(char c) noexcept : value(static_cast<unsigned char>(c)) {}
    unsigned char value;
};

// Per word, the high bit of each matching byte (bytescan::matchMask).
struct Hits {
    std::uint64_t w[8];
    Hits operator|(const Hits& o) const noexcept {
        Hits h;
        for (unsigned i = 0; i < 8; ++i) h.w[i] = w[i] | o.w[i];
        return h;
    }
    Hits operator&(const Hits& o) const noexcept {
        Hits h;
        for (unsigned i = 0; i < 8; ++i) h.w[i] = w[i] & o.w[i];
        return h;
    }
    std::uint64_t bits() const noexcept {
        std::uint64_t bits = 0;
        // Word i covers bytes 8 * i to 8 * i + 7, and its eight gathered bits move to the same
        // positions. A match in byte 3 of word 2 becomes bit 19.
        for (unsigned i = 0; i < 8; ++i) bits |= bytescan::gatherHighBits(w[i]) << (8 * i);
        return bits;
    }
};

struct Block {
    std::uint64_t w[8];
    // Reads exactly 64 bytes, p[0] to p[63], as eight words.
    static Block load(const char* p) noexcept {
        Block b;
        for (unsigned i = 0; i < 8; ++i) b.w[i] = bytescan::load8(p + 8 * i);
        return b;
    }
    Hits eq(Byte b) const noexcept {
        Hits h;
        for (unsigned i = 0; i < 8; ++i) h.w[i] = bytescan::matchMask(w[i], b.value);
        return h;
    }
};

#include "commonutil/widescan/MarkBlocks.inl"

}  // namespace
}  // namespace rq::widescan::portable

// Never null and asks for no processor feature, so the family always has a kernel to fall back on.
const rq::widescan::KernelFunctions* rq::widescan::portableKernel() noexcept { return &portable::kFunctions; }
