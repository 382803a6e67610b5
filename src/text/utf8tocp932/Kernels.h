#pragma once
// The UTF-8 converter's kernels as Utf8ToCp932.cpp chooses among them: the
// portable converter (Portable.cpp), which takes the wide steps of the
// chosen kernel (Avx2.cpp, Avx512.cpp) between its own.
#include <cstddef>
#include <cstdint>

#include "commonutil/CpuFeatures.h"
#include "text/Utf8ToCp932.h"

namespace rq::utf8 {

// Input bytes a wide step reads from its start (a block and the two bytes
// after), and output bytes it may write from its output position (wide
// stores whose tails the next step overwrites).
inline constexpr std::size_t kBlockIn = 80;
inline constexpr std::size_t kBlockOut = 64;

// A kernel's wide steps, converting (from `begin` to `out`), checking
// only (valid UTF-8) and screening (the blocks convert would take, nothing
// written), each over the blocks from `begin` on while kBlockIn bytes are
// left (and, converting, while the output cannot reach unread input:
// `apart` says it lies in another block than the input); each stops before
// a block it does not take. They return the input bytes taken, add the
// output bytes to `written` and set `multiByte` when a multi-byte sequence
// was among them. nullptr: none.
struct KernelSteps {
    std::size_t (*convert)(const unsigned char* begin, const unsigned char* end, char* out, bool apart,
                           std::size_t& written, bool& multiByte) noexcept;
    std::size_t (*check)(const unsigned char* begin, const unsigned char* end, bool& multiByte) noexcept;
    std::size_t (*screen)(const unsigned char* begin, const unsigned char* end, bool& multiByte) noexcept;
};

// The end of a run of wide steps that stopped at p (input) and w (output).
inline std::size_t endOfRun(const unsigned char* begin, const unsigned char* p, const char* out,
                            const char* w, bool multi, std::size_t& written, bool& multiByte) noexcept {
    multiByte = multiByte || multi;
    written = static_cast<std::size_t>(w - out);
    return static_cast<std::size_t>(p - begin);
}

// Each kernel's wide steps where this build and processor run it, else
// nullptr: each file knows what its kernel needs.
const KernelSteps* portableSteps() noexcept;  // Portable.cpp: none, on every machine
const KernelSteps* avx2Steps() noexcept;      // Avx2.cpp: AVX2, BMI1/2, POPCNT
const KernelSteps* avx512Steps() noexcept;    // Avx512.cpp: those and AVX-512 F, BW, VL, VBMI2

// The portable converter with `steps` (convertUtf8Piece() does the rest).
Utf8Step convertPortable(const char* in, std::size_t size, char* out, bool last,
                         const KernelSteps& steps) noexcept;
Utf8Step checkPortable(const char* in, std::size_t size, bool last, const KernelSteps& steps) noexcept;
Utf8Step screenPortable(const char* in, std::size_t size, bool last, const KernelSteps& steps) noexcept;

}  // namespace rq::utf8
