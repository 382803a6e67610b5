// The UTF-8 to CP932 converter on arbitrary bytes: every kernel this
// processor runs (AVX-512, AVX2) must give the portable kernel's bytes, stop,
// place, character and multi-byte flag, converting into a buffer of its own
// and in place, checking only, and screening (which must give converting's
// step, with nothing written). The input is also fed in pieces of a size
// taken from its first byte, each resumed where the last stopped as a reader
// would (an Incomplete stop carries the cut sequence over): the pieces
// together must give what the whole input gives.
//
// To make the wide steps' blocks likely, the fuzzer's bytes are used as they
// are and also spread over a longer text: each input byte picks an ASCII
// run, a kana or kanji, or stands for itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "text/Utf8Testing.h"
#include "text/Utf8ToCp932.h"

namespace {

using rq::Utf8Step;
using rq::utf8::Kernel;

struct Result {
    Utf8Step step;
    std::string out;
};

bool same(const Result& a, const Result& b) {
    return a.step.read == b.step.read && a.step.written == b.step.written && a.step.stop == b.step.stop &&
           a.step.character == b.step.character && a.step.multiByte == b.step.multiByte && a.out == b.out;
}

Result convertApart(std::string_view in, bool last) {
    std::string out(in.size() + 64, '\0');
    const Utf8Step step = rq::convertUtf8Piece(in.data(), in.size(), out.data(), last);
    FUZZ_REQUIRE(step.written <= step.read && step.read <= in.size());
    out.resize(step.written);
    return {step, out};
}

Result convertInPlace(std::string_view in, bool last) {
    std::string block(in);
    const Utf8Step step = rq::convertUtf8Piece(block.data(), in.size(), block.data(), last);
    block.resize(step.written);
    return {step, block};
}

Result check(std::string_view in, bool last) {
    const Utf8Step step = rq::convertUtf8Piece(in.data(), in.size(), nullptr, last, false);
    FUZZ_REQUIRE(step.written == 0);
    return {step, {}};
}

Result screen(std::string_view in, bool last) {
    const Utf8Step step = rq::screenUtf8Piece(in.data(), in.size(), last);
    FUZZ_REQUIRE(step.written == 0);
    return {step, {}};
}

// A conversion's result as screening gives it: nothing written.
Result unwritten(Result r) {
    r.step.written = 0;
    r.out.clear();
    return r;
}

// The whole input, converted piece by piece as a reader feeds it: each piece
// starts where the last conversion stopped; an Incomplete stop is carried
// over, any other stop ends it.
Result inPieces(std::string_view in, std::size_t pieceBytes) {
    Result r;
    std::size_t at = 0;
    for (;;) {
        const std::size_t n = std::min(pieceBytes, in.size() - at);
        const bool last = at + n == in.size();
        std::string out(n + 64, '\0');
        const Utf8Step step = rq::convertUtf8Piece(in.data() + at, n, out.data(), last);
        r.out.append(out.data(), step.written);
        r.step.multiByte = r.step.multiByte || step.multiByte;
        at += step.read;
        r.step.read = at;
        r.step.written = r.out.size();
        r.step.stop = step.stop;
        r.step.character = step.character;
        if (last || (step.stop != rq::Utf8Stop::End && step.stop != rq::Utf8Stop::Incomplete)) break;
        // A sequence cut off by a piece's end: the next piece starts with it,
        // and is at least as long as a sequence can be.
        if (step.read == 0 && n < 4) pieceBytes = 4;
    }
    return r;
}

std::string spread(std::string_view bytes) {
    static constexpr std::string_view kPieces[] = {
        "abc,", "\xE8\xA1\xA8", "\xE8\xA8\x88\xE7\xAE\x97", "\xE3\x81\x82", "\xEF\xBD\xB1", "\xC2\xA7",
        "\xF0\x9F\x98\x80", "\xED\x95\x9C", std::string_view("0123456789012345678901234567890123456789", 40),
    };
    constexpr std::size_t kCount = sizeof kPieces / sizeof kPieces[0];
    std::string s;
    for (const unsigned char b : bytes) {
        if (b < 0xB0 && b % 16 < kCount)
            s += kPieces[b % 16];
        else
            s += static_cast<char>(b);
    }
    return s;
}

void compareKernels(std::string_view in, std::size_t pieceBytes) {
    Result reference[2][3];
    {
        const rq::utf8::ForcedKernel forced(Kernel::Portable);
        for (const bool last : {false, true}) {
            reference[last][0] = convertApart(in, last);
            reference[last][1] = convertInPlace(in, last);
            reference[last][2] = check(in, last);
            FUZZ_REQUIRE(same(reference[last][0], reference[last][1]));
            FUZZ_REQUIRE(same(screen(in, last), unwritten(reference[last][0])));
        }
        FUZZ_REQUIRE(same(inPieces(in, pieceBytes), reference[1][0]));
    }
    for (const Kernel kernel : {Kernel::Avx2, Kernel::Avx512}) {
        if (!rq::utf8::available(kernel)) continue;
        const rq::utf8::ForcedKernel forced(kernel);
        for (const bool last : {false, true}) {
            FUZZ_REQUIRE(same(convertApart(in, last), reference[last][0]));
            FUZZ_REQUIRE(same(convertInPlace(in, last), reference[last][1]));
            FUZZ_REQUIRE(same(check(in, last), reference[last][2]));
            FUZZ_REQUIRE(same(screen(in, last), unwritten(reference[last][0])));
        }
        FUZZ_REQUIRE(same(inPieces(in, pieceBytes), reference[1][0]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t pieceBytes = 1 + data[0] % 200;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    compareKernels(bytes, pieceBytes);
    compareKernels(spread(bytes), pieceBytes * 8);
    return 0;
}
