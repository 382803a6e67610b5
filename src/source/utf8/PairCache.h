#pragma once
// The CP932 pairs of three-byte characters, indexed by code point, which
// every kernel of the UTF-8 converter reads: once the CP932 table
// has given a character a two-byte form, kPairKnown | the two bytes in
// memory order (lead byte in the low byte); 0 before that, and for good for
// a character with a one-byte form or none, an overlong form (below U+0800)
// or a surrogate, which never get an entry. Entries only ever go from 0 to
// their one value, each an aligned 32-bit word read and written in one
// access (relaxed atomics; the AVX-512 kernel's gathers load them the same
// way). The entry past U+FFFF is a known pair that stands for "no character
// here" in the AVX2 kernel's slots.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace rq::utf8 {

inline constexpr std::uint32_t kPairKnown = 0x10000;
inline constexpr std::size_t kNoCharacter = 0x10000;

extern std::array<std::uint32_t, kNoCharacter + 1> gPairs;  // PairCache.cpp

inline std::uint32_t pairAt(char32_t cp) noexcept {
    return std::atomic_ref<std::uint32_t>(gPairs[cp]).load(std::memory_order_relaxed);
}

inline void rememberPair(char32_t cp, const char bytes[2]) noexcept {
    if (cp < 0x800 || cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
    std::atomic_ref<std::uint32_t>(gPairs[cp])
        .store(kPairKnown | static_cast<unsigned char>(bytes[1]) << 8 | static_cast<unsigned char>(bytes[0]),
               std::memory_order_relaxed);
}

}  // namespace rq::utf8
