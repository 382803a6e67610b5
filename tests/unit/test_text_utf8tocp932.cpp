// UTF-8 to CP932: every kernel of the converter against the character-at-a-
// time one, in a buffer of its own and in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "text/Utf8Testing.h"
#include "text/Utf8ToCp932.h"
#include "text/cp932.h"

namespace {

// The converter writes into the block it reads from: long mixed runs, every
// sequence length, the output never overtaking the input.
TEST(Utf8ToCp932, InPlaceConversionMatchesTheCharacterConverter) {
    std::string utf8;
    for (int i = 0; i < 2000; ++i) {
        utf8 += "ascii run of some length " + std::to_string(i) + ",";
        utf8 += (i % 3 == 0) ? "表計算ソフト" : (i % 3 == 1) ? "ｱｲｳ§±" : "①髙～－";
        utf8 += "\n";
    }
    const std::string expected = rq::cp932::fromUtf8(utf8).bytes;
    ASSERT_FALSE(expected.empty());
    std::string block = utf8;
    const rq::Utf8Step step = rq::convertUtf8Piece(block.data(), block.size(), block.data(), true);
    EXPECT_EQ(step.stop, rq::Utf8Stop::End);
    EXPECT_EQ(step.read, utf8.size());
    EXPECT_EQ(block.substr(0, step.written), expected);
}

// The converter takes runs of ASCII and three-byte characters a block of
// bytes at a time (64 with AVX-512, 32 with AVX2, where the processor has
// them) and everything else one character at a time. With each kind of
// block the processor has, each fragment is placed at every offset from a
// block's start (after ASCII, and after three-byte characters), with text of
// both kinds after it, and converted into a buffer of its own and in place:
// the output is the character-at-a-time converter's, and the stop, its place and the
// character are the character-at-a-time rules'. Checking without converting
// stops at the same places, a character CP932 lacks excepted; screening
// stops where converting does, for the same reason, writing nothing.
TEST(Utf8ToCp932, BlockConversionAgreesAtEveryOffset) {
    using rq::Utf8Stop;
    struct Fragment {
        const char* name;
        std::string bytes;
        Utf8Stop stop;       // End: all of it converts
        std::size_t at;      // where in the fragment it stops
        char32_t character;  // when Unencodable
    };
    const Fragment fragments[] = {
        {"dense kanji and kana", "日本語の文章を読み込みます表計算ソフト漢字仮名交じり文", Utf8Stop::End, 0,
         0},
        {"kanji met for the first time", "鬱蒼とした", Utf8Stop::End, 0, 0},
        {"NEC and IBM extensions", "①Ⅰ髙", Utf8Stop::End, 0, 0},
        {"two-byte characters with forms", "a§b±c", Utf8Stop::End, 0, 0},
        {"half-width katakana: three bytes, one out", "ｱｲｳ表ｴｵ", Utf8Stop::End, 0, 0},
        {"hangul: three bytes, no form", "表한", Utf8Stop::Unencodable, 3, U'\uD55C'},
        {"a four-byte character", "表😀", Utf8Stop::Unencodable, 3, U'\U0001F600'},
        {"an overlong three-byte form", "表\xE0\x80\xAF表", Utf8Stop::Invalid, 3, 0},
        {"a surrogate", "表\xED\xA0\x80表", Utf8Stop::Invalid, 3, 0},
        {"a lead byte without its continuations", "表\xE8\xA1x表", Utf8Stop::Invalid, 3, 0},
        {"a stray continuation byte", "表\x81表", Utf8Stop::Invalid, 3, 0},
        {"Ctrl-Z inside a run", "表計\x1A算", Utf8Stop::EndOfFile, 6, 0},
    };
    const std::string after =
        ",x\r\n価格は一つ百円です,see the manual\r\n" + std::string(40, 'z') + "冷暗所で保管してください\r\n";
    using rq::utf8::Kernel;
    for (const Kernel kernel : {Kernel::Portable, Kernel::Avx2, Kernel::Avx512}) {
        if (!rq::utf8::available(kernel)) continue;  // the processor lacks it
        const rq::utf8::ForcedKernel forced(kernel);
        SCOPED_TRACE(rq::utf8::name(kernel));
        for (const Fragment& f : fragments) {
            SCOPED_TRACE(f.name);
            for (const bool kanjiBefore : {false, true}) {
                for (std::size_t offset = 0; offset < 70; ++offset) {
                    std::string before;
                    if (kanjiBefore) {
                        // Enough characters that converting in place leaves the
                        // output far enough behind for blocks.
                        for (int i = 0; i < 30; ++i) before += "表計算";
                        before += std::string(offset, 'a');
                    } else {
                        before = std::string(offset, 'a');
                    }
                    const std::string text = before + f.bytes + after;
                    const std::size_t stopAt = f.stop == Utf8Stop::End ? text.size() : before.size() + f.at;
                    const std::string expected = rq::cp932::fromUtf8(text.substr(0, stopAt)).bytes;

                    std::string apart(text.size(), '\0');
                    const rq::Utf8Step step =
                        rq::convertUtf8Piece(text.data(), text.size(), apart.data(), true);
                    ASSERT_EQ(step.stop, f.stop) << offset << (kanjiBefore ? " after kanji" : "");
                    EXPECT_EQ(step.read, stopAt) << offset;
                    EXPECT_EQ(apart.substr(0, step.written), expected) << offset;
                    if (f.stop == Utf8Stop::Unencodable) {
                        EXPECT_EQ(step.character, f.character) << offset;
                    }

                    std::string inPlace = text;
                    const rq::Utf8Step same =
                        rq::convertUtf8Piece(inPlace.data(), inPlace.size(), inPlace.data(), true);
                    EXPECT_EQ(same.stop, step.stop) << offset;
                    EXPECT_EQ(same.read, step.read) << offset;
                    EXPECT_EQ(inPlace.substr(0, same.written), expected) << offset;

                    // Checking only: a character CP932 lacks is no stop.
                    const rq::Utf8Step check =
                        rq::convertUtf8Piece(text.data(), text.size(), nullptr, true, false);
                    const bool lacking = f.stop == Utf8Stop::Unencodable;
                    EXPECT_EQ(check.stop, lacking ? Utf8Stop::End : f.stop) << offset;
                    EXPECT_EQ(check.read, lacking ? text.size() : stopAt) << offset;
                    EXPECT_TRUE(check.multiByte) << offset;

                    const rq::Utf8Step screen = rq::screenUtf8Piece(text.data(), text.size(), true);
                    EXPECT_EQ(screen.stop, step.stop) << offset;
                    EXPECT_EQ(screen.read, step.read) << offset;
                    EXPECT_EQ(screen.character, step.character) << offset;
                    EXPECT_EQ(screen.multiByte, step.multiByte) << offset;
                    EXPECT_EQ(screen.written, 0u) << offset;
                }
            }
        }
    }
}

// Random text of the kinds a source holds (ASCII runs, kana and kanji, two-
// and four-byte characters, characters CP932 lacks) with, in half of the
// texts, one damage at a random place (a byte dropped, changed or
// inserted): every wide kernel gives the portable kernel's result, into a
// buffer of its own, in place, checking only and screening, and fed in
// pieces of every size from 1 to 80 bytes, each resumed where the last
// stopped, what it gives whole. Screening gives converting's step, less the
// bytes written.
TEST(Utf8ToCp932, KernelsAgreeWithThePortableOneOnRandomText) {
    using rq::utf8::Kernel;
    static constexpr std::string_view kParts[] = {
        "a", "name,", "0123456789abcdefghijklmnopqrstuvwxyz", "\r\n", "\"",
        "表", "計算", "ソフト", "の", "ｱ", "§", "±", "①", "髙", "～",
        "😀", "한", "é", "\x1A",
    };
    std::mt19937 rng(20261218);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    struct Result {
        rq::Utf8Step step;
        std::string out;
        bool operator==(const Result& o) const {
            return step.read == o.step.read && step.written == o.step.written && step.stop == o.step.stop &&
                   step.character == o.step.character && step.multiByte == o.step.multiByte && out == o.out;
        }
    };
    // how: 0 into a buffer of its own, 1 in place, 2 checking, 3 screening.
    const auto run = [](const std::string& in, int how) {
        if (how == 3) return Result{rq::screenUtf8Piece(in.data(), in.size(), true), {}};
        std::string out = how == 1 ? in : std::string(in.size(), '\0');
        const rq::Utf8Step step = rq::convertUtf8Piece(how == 1 ? out.data() : in.data(), in.size(),
                                                       how == 2 ? nullptr : out.data(), true, how != 2);
        out.resize(how == 2 ? 0 : step.written);
        return Result{step, out};
    };
    const auto inPieces = [](const std::string& in, std::size_t piece) {
        Result r;
        for (std::size_t at = 0;;) {
            const std::size_t n = std::min(std::max<std::size_t>(piece, 4), in.size() - at);
            const bool last = at + n == in.size();
            std::string out(n, '\0');
            const rq::Utf8Step step = rq::convertUtf8Piece(in.data() + at, n, out.data(), last);
            r.out.append(out, 0, step.written);
            r.step.multiByte = r.step.multiByte || step.multiByte;
            at += step.read;
            r.step = {at, r.out.size(), step.stop, step.character, r.step.multiByte};
            if (last || (step.stop != rq::Utf8Stop::End && step.stop != rq::Utf8Stop::Incomplete)) return r;
        }
    };
    for (int t = 0; t < 300; ++t) {
        std::string text;
        const std::size_t parts = 1 + pick(120);
        for (std::size_t i = 0; i < parts; ++i) {
            // Mostly what a Japanese table holds; now and then the rest.
            const std::size_t k = pick(100) < 90 ? pick(11) : pick(std::size(kParts));
            text += kParts[k];
        }
        if (t % 2 == 1 && !text.empty()) {
            const std::size_t at = pick(text.size());
            switch (pick(3)) {
                case 0: text.erase(at, 1); break;
                case 1: text[at] = static_cast<char>(0x80 + pick(128)); break;
                default: text.insert(at, 1, static_cast<char>(0x80 + pick(128))); break;
            }
        }
        SCOPED_TRACE(::testing::PrintToString(text));
        Result expected[4];
        {
            const rq::utf8::ForcedKernel forced(Kernel::Portable);
            for (int how = 0; how < 4; ++how) expected[how] = run(text, how);
            ASSERT_TRUE(expected[0] == expected[1]);
            Result converted = expected[0];
            converted.step.written = 0;
            converted.out.clear();
            ASSERT_TRUE(expected[3] == converted);
            for (std::size_t piece = 1; piece <= 80; ++piece)
                ASSERT_TRUE(inPieces(text, piece) == expected[0]) << "pieces of " << piece;
        }
        for (const Kernel kernel : {Kernel::Avx2, Kernel::Avx512}) {
            if (!rq::utf8::available(kernel)) continue;
            const rq::utf8::ForcedKernel forced(kernel);
            SCOPED_TRACE(rq::utf8::name(kernel));
            for (int how = 0; how < 4; ++how) ASSERT_TRUE(run(text, how) == expected[how]) << how;
            for (std::size_t piece = 1; piece <= 80; ++piece)
                ASSERT_TRUE(inPieces(text, piece) == expected[0]) << "pieces of " << piece;
        }
    }
}

}  // namespace
