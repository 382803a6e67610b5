#include "source/utf8/PairCache.h"

namespace rq::utf8 {

// Aligned for the gathers; all unknown but the "no character" entry.
alignas(64) constinit std::array<std::uint32_t, kNoCharacter + 1> gPairs = [] {
    std::array<std::uint32_t, kNoCharacter + 1> pairs{};
    pairs[kNoCharacter] = kPairKnown;
    return pairs;
}();

}  // namespace rq::utf8
