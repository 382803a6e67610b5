// The CSV scan kernels, written once over a 64-byte block of bytes. Each
// instruction set's file (Portable.cpp, Sse2.cpp, Avx2.cpp) includes this
// inside a namespace of its own, whose kFunctions it then exports, after it
// has defined
//   ROWQUILL_KERNEL_TARGET  the attributes of its functions: the target
//                           instruction set (none when left undefined);
//   Byte                    a byte value, ready for comparing: Byte(c);
//   Hits                    a set of the block's bytes, with | and &, and
//                           bits(): bit j set for byte j of the block;
//   Block                   Block::load(p) holds p[0 .. 64); eq(Byte) gives
//                           the bytes that equal it, as Hits.
// The kernels then compile to that instruction set's code: per block one
// compare per byte value and vector, the ORs, and one mask gathering.
#ifndef ROWQUILL_KERNEL_TARGET
#define ROWQUILL_KERNEL_TARGET
#endif

// Marks the bytes the splitter looks at (see WideScan.h).
ROWQUILL_KERNEL_TARGET void mark(const char* p, std::size_t blocks, unsigned char lineEnd, std::uint64_t* masks) {
    const Byte comma(','), quote('"'), eol(static_cast<char>(lineEnd)), eof(0x1A);
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        const Block v = Block::load(p);
        masks[b] = ((v.eq(comma) | v.eq(quote)) | (v.eq(eol) | v.eq(eof))).bits();
    }
}

// The same bytes, commas apart from the others.
ROWQUILL_KERNEL_TARGET void markApart(const char* p, std::size_t blocks, unsigned char lineEnd,
                                      std::uint64_t* commas, std::uint64_t* others) {
    const Byte comma(','), quote('"'), eol(static_cast<char>(lineEnd)), eof(0x1A);
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        const Block v = Block::load(p);
        commas[b] = v.eq(comma).bits();
        others[b] = (v.eq(quote) | (v.eq(eol) | v.eq(eof))).bits();
    }
}

// Candidate starts of a search text (see PairStartsFn in WideScan.h).
ROWQUILL_KERNEL_TARGET std::uint64_t pairStarts(const char* p, char first, char last, std::size_t gap) {
    return (Block::load(p).eq(Byte(first)) & Block::load(p + gap).eq(Byte(last))).bits();
}

inline constexpr KernelFunctions kFunctions = {&mark, &markApart, &pairStarts};

#undef ROWQUILL_KERNEL_TARGET
