#pragma once
// The CP932 pairs of three-byte characters, indexed by code point, which
// every kernel of the UTF-8 converter reads: for a character whose CP932
// form is two bytes, kPairKnown | the two bytes in memory order (lead byte
// in the low byte); 0 for a character with a one-byte form or none, and for
// an overlong form (below U+0800) or a surrogate, which the converter's
// general path then takes. The entry past U+FFFF is a known pair that stands
// for "no character here" in the AVX2 kernel's slots.
//
// Made from the CP932 table once, when a conversion first asks for it, and
// never written again: threads converting at once share it as plain reads.
#include <array>
#include <cstddef>
#include <cstdint>

namespace rq::utf8 {

inline constexpr std::uint32_t kPairKnown = 0x10000;
inline constexpr std::size_t kNoCharacter = 0x10000;

using PairTable = std::array<std::uint32_t, kNoCharacter + 1>;

// The table (PairTable.cpp). Ask once per piece or run of blocks, not per
// character: the first call makes it.
const PairTable& pairTable() noexcept;

}  // namespace rq::utf8
