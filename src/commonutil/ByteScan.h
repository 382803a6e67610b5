#pragma once
// Word-at-a-time byte matching: tests eight bytes per step for the bytes
// the splitter and the line counter care about, without platform intrinsics.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rq::bytescan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;

inline std::uint64_t load8(const char* p) noexcept {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

// High bit set in exactly those bytes of `x` that equal `b` (no false hits,
// unlike the shorter "has zero byte" test).
inline std::uint64_t matchMask(std::uint64_t x, unsigned char b) noexcept {
    const std::uint64_t t = x ^ (kOnes * b);
    return ~(((t & kLow7) + kLow7) | t | kLow7);
}

// Offset in memory order of the first byte flagged in a non-zero mask.
inline std::size_t firstFlagged(std::uint64_t mask) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
    }
}

// Gathers the high bit of each byte of `m` (the only bits matchMask sets)
// into the low eight bits, byte k of memory order giving bit k.
inline std::uint64_t gatherHighBits(std::uint64_t m) noexcept {
    if constexpr (std::endian::native == std::endian::big) m = __builtin_bswap64(m);
    return ((m >> 7) * 0x0102040810204080ull) >> 56;
}

// Number of bytes flagged in a mask from matchMask(): each flagged byte holds
// just its high bit, so the bytes' low bits sum up in the top byte.
inline std::size_t countFlagged(std::uint64_t mask) noexcept {
    return static_cast<std::size_t>(((mask >> 7) * kOnes) >> 56);
}

// Number of set bits. Without a processor-specific build the compiler's
// builtin is a library call; the shift-and-add form stays inline.
inline unsigned popcount64(std::uint64_t x) noexcept {
#if defined(__POPCNT__) || !defined(__GNUC__)
    return static_cast<unsigned>(std::popcount(x));
#else
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((x * kOnes) >> 56);
#endif
}

}  // namespace rq::bytescan
