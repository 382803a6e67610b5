#pragma once
// Wide scanning for the source-file byte rules: a kernel marks, 64 bytes at
// a time, every byte the line and field splitter must look at
//   ','  '"'  the line-end byte  Ctrl-Z (0x1A)
// as one bit of a 64-bit mask (bit j of mask i is byte 64*i + j). The
// splitter then visits only the marked bytes and moves the text between
// them in runs.
//
// Three kernels give identical masks: AVX2 (chosen at run time when the
// processor has it), SSE2 (every x86-64 processor) and a portable
// eight-bytes-per-word version for every other machine. They are written
// once (widescan/MarkBlocks.inl) over a 64-byte block of each instruction
// set (widescan/Avx2.cpp, Sse2.cpp, Portable.cpp); this file's functions
// choose among them. Tests force a kernel through WideScanTesting.h.
#include <cstddef>
#include <cstdint>

namespace rq::widescan {

// From the narrowest up.
enum class Kernel { Portable, Sse2, Avx2 };

// Fills masks[0 .. blocks) for the bytes p[0 .. 64 * blocks).
using MarkFn = void (*)(const char* p, std::size_t blocks, unsigned char lineEnd, std::uint64_t* masks);

// The kernel's function, or nullptr when this build or processor lacks it.
MarkFn markFunction(Kernel kernel) noexcept;
// The fastest kernel this processor runs (decided once).
Kernel bestKernel() noexcept;
// The kernel to use: bestKernel(), unless a test forced another.
Kernel selectedKernel() noexcept;
bool available(Kernel kernel) noexcept;
const char* name(Kernel kernel) noexcept;

// Marks the last, partial block: bytes p[0 .. n) with n < 64; bits from n
// on are clear.
std::uint64_t markTail(MarkFn mark, const char* p, std::size_t n, unsigned char lineEnd) noexcept;

// The same bytes in two masks per block: commas, and the others ('"', the
// line-end byte, Ctrl-Z). Counting fields needs to stop only at the others;
// the commas between two of them are counted with a population count.
using MarkApartFn = void (*)(const char* p, std::size_t blocks, unsigned char lineEnd, std::uint64_t* commas,
                             std::uint64_t* others);
MarkApartFn markApartFunction(Kernel kernel) noexcept;
void markTailApart(MarkApartFn mark, const char* p, std::size_t n, unsigned char lineEnd,
                   std::uint64_t& commas, std::uint64_t& others) noexcept;

// Candidate starts of a search text among 64 positions: bit j is set when
// p[j] == first and p[j + gap] == last, for j = 0 .. 63. Reads p[0 .. 63 +
// gap]. The replace-all rule (text/ReplaceAll.h) finds its hits with it.
using PairStartsFn = std::uint64_t (*)(const char* p, char first, char last, std::size_t gap);
PairStartsFn pairStartsFunction(Kernel kernel) noexcept;

}  // namespace rq::widescan
