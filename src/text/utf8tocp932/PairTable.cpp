#include "text/utf8tocp932/PairTable.h"

#include "text/cp932.h"

namespace rq::utf8 {

namespace {

// Aligned for the AVX-512 kernel's gathers; filled where it lies, since the
// table is too large for a stack.
struct alignas(64) Pairs {
    PairTable entries{};

    Pairs() noexcept {
        for (char32_t cp = 0x800; cp <= 0xFFFF; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            char bytes[2];
            if (cp932::encodeCharacterFast(cp, bytes) != 2) continue;
            entries[cp] =
                kPairKnown | static_cast<unsigned char>(bytes[1]) << 8 | static_cast<unsigned char>(bytes[0]);
        }
        entries[kNoCharacter] = kPairKnown;
    }
};

}  // namespace

const PairTable& pairTable() noexcept {
    static const Pairs pairs;
    return pairs.entries;
}

}  // namespace rq::utf8
