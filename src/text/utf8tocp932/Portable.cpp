// The portable UTF-8 converter: one character at a time, with runs of
// ASCII eight bytes at a time and runs of three-byte characters whose pairs
// are known in a loop of their own. A wide kernel's steps, where the
// processor has one, take the blocks they can between these steps. The same
// walk checks bytes as UTF-8 only, or screens them (finds where a
// conversion would stop, writing nothing).
#include <bit>
#include <cstdint>
#include <cstring>

#include "commonutil/ByteScan.h"
#include "text/cp932.h"
#include "text/utf8tocp932/Kernels.h"
#include "text/utf8tocp932/PairTable.h"

namespace rq::utf8 {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t load8(const unsigned char* p) noexcept {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

bool continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// The multi-byte sequence at p (*p >= 0x80, p < end): its length (2 to 4)
// and code point, 0 when the bytes there are not UTF-8, or -1 when they
// could still become a sequence but `end` cuts them off.
//   C2..DF 80..BF                 U+0080..U+07FF
//   E0..EF 80..BF 80..BF          U+0800..U+FFFF, no surrogates
//   F0..F4 80..BF 80..BF 80..BF   U+10000..U+10FFFF
[[gnu::always_inline]] inline int decodeSequence(const unsigned char* p, const unsigned char* end,
                                                 char32_t& cp) noexcept {
    const unsigned char b0 = p[0];
    const std::size_t left = static_cast<std::size_t>(end - p);
    // Kanji and kana first: three bytes, the common case by far.
    if ((b0 & 0xF0) == 0xE0 && left >= 3 && continuation(p[1]) && continuation(p[2])) {
        cp = (char32_t{b0} & 0x0F) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        return 3;
    }
    int need;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        need = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        need = 3;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        need = 4;
    else
        return 0;
    for (std::size_t i = 1; i < static_cast<std::size_t>(need); ++i) {
        if (i >= left) return -1;
        if (!continuation(p[i])) return 0;
    }
    if (need == 2) {
        cp = (char32_t{b0} & 0x1F) << 6 | (p[1] & 0x3Fu);
        return 2;
    }
    if (need == 3) return 0;  // a complete three-byte form that failed above
    cp = (char32_t{b0} & 0x07) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
    return 4;
}

// What a pass over the bytes does: convert them, check that they are UTF-8,
// or find where a conversion would stop without writing anything.
enum class Work { Convert, Check, Screen };

template <Work kWork>
Utf8Step convertPiece(const char* in, std::size_t size, char* out, bool last,
                      const KernelSteps& steps) noexcept {
    constexpr bool Convert = kWork == Work::Convert;
    // Converting and screening both need each character's CP932 form.
    constexpr bool Encode = kWork != Work::Check;
    const auto* const begin = reinterpret_cast<const unsigned char*>(in);
    const unsigned char* const end = begin + size;
    const unsigned char* p = begin;
    char* w = out;
    Utf8Step step;
    bool multiByte = false;
    const bool wide = Convert  ? steps.convert != nullptr
                      : Encode ? steps.screen != nullptr
                               : steps.check != nullptr;
    [[maybe_unused]] const PairTable* const pairs = Encode ? &pairTable() : nullptr;
    // The wide steps' stores must not reach unread input: out may share the
    // block with in (then it never runs ahead of the reads).
    const auto inAt = reinterpret_cast<std::uintptr_t>(in), outAt = reinterpret_cast<std::uintptr_t>(out);
    const bool apart = outAt + size <= inAt || inAt + size <= outAt;
    const unsigned char* retryAt = begin;  // after a block that was not one, the next try
    while (p < end) {
        if (wide && p >= retryAt) {
            if constexpr (Convert) {
                std::size_t written = 0;
                p += steps.convert(p, end, w, apart, written, multiByte);
                w += written;
            } else if constexpr (Encode) {
                p += steps.screen(p, end, multiByte);
            } else {
                p += steps.check(p, end, multiByte);
            }
            retryAt = p + 64;  // the scalar steps take the block that stopped them
        }
        // ASCII is itself in CP932: eight bytes at a time, loaded before they
        // are stored since the output may trail the input closely.
        while (end - p >= 8) {
            const std::uint64_t x = load8(p);
            if (((x & kHighBits) | bytescan::matchMask(x, 0x1A)) != 0) break;
            if constexpr (Convert) {
                std::memcpy(w, &x, 8);
                w += 8;
            }
            p += 8;
        }
        while (p < end && *p < 0x80) {
            if (*p == 0x1A) {  // Ctrl-Z: the end of the file
                step.stop = Utf8Stop::EndOfFile;
                goto done;
            }
            if constexpr (Convert) *w++ = static_cast<char>(*p);
            ++p;
        }
        if (p == end) break;
        if constexpr (Encode) {
            // A run of three-byte characters with known pairs (kana and
            // kanji): the common case, in a loop of its own. (Overlong forms
            // and surrogates have no pair, so they leave the loop and the
            // general path refuses them.)
            while (end - p >= 4) {
                std::uint32_t x;
                std::memcpy(&x, p, 4);
                if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap32(x);
                if ((x & 0x00C0C0F0u) != 0x008080E0u) break;  // 1110xxxx 10xxxxxx 10xxxxxx
                const char32_t cp = (x & 0x0Fu) << 12 | (x & 0x3F00u) >> 2 | (x >> 16 & 0x3Fu);
                const std::uint32_t pair = (*pairs)[cp];
                if (pair == 0) break;
                if constexpr (Convert) {
                    const unsigned char two[2] = {static_cast<unsigned char>(pair),
                                                  static_cast<unsigned char>(pair >> 8)};
                    std::memcpy(w, two, 2);
                    w += 2;
                }
                p += 3;
                multiByte = true;
            }
            if (p == end) break;
            if (*p < 0x80) continue;
        }
        char32_t cp;
        const int len = decodeSequence(p, end, cp);
        if (len <= 0) {
            step.stop = len < 0 && !last ? Utf8Stop::Incomplete : Utf8Stop::Invalid;
            break;
        }
        if constexpr (Encode) {
            char bytes[2];
            const int n = cp932::encodeCharacterFast(cp, bytes);
            if (n == 0) {
                step.stop = Utf8Stop::Unencodable;
                step.character = cp;
                break;
            }
            if constexpr (Convert) {
                // Never more bytes than the sequence had: w stays behind p.
                w[0] = bytes[0];
                if (n == 2) w[1] = bytes[1];
                w += n;
            }
        }
        multiByte = true;
        p += len;
    }
done:
    step.multiByte = multiByte;
    step.read = static_cast<std::size_t>(p - begin);
    step.written = static_cast<std::size_t>(w - out);
    return step;
}

}  // namespace

const KernelSteps* portableSteps() noexcept {
    static constexpr KernelSteps kNone = {nullptr, nullptr, nullptr};
    return &kNone;
}

Utf8Step convertPortable(const char* in, std::size_t size, char* out, bool last,
                         const KernelSteps& steps) noexcept {
    return convertPiece<Work::Convert>(in, size, out, last, steps);
}

Utf8Step checkPortable(const char* in, std::size_t size, bool last, const KernelSteps& steps) noexcept {
    return convertPiece<Work::Check>(in, size, nullptr, last, steps);
}

Utf8Step screenPortable(const char* in, std::size_t size, bool last, const KernelSteps& steps) noexcept {
    return convertPiece<Work::Screen>(in, size, nullptr, last, steps);
}

}  // namespace rq::utf8
