// UTF-8 and LF-only sources: detection, conversion to CP932 at the door, the
// errors that refuse a read, and the shared table of source cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp932.h"
#include "project/ProjectWriter.h"
#include "source/SourceDecoding.h"
#include "source/PieceReader.h"
#include "source/SourceTable.h"
#include "source/utf8/Utf8Testing.h"
#include "GoldenTable.h"
#include "TestFiles.h"

using namespace std::string_literals;

namespace {

using rq::SourceEncoding;
using rq::TextEncoding;

SourceEncoding encodingNamed(const std::string& name) {
    if (name == "shift-jis") return SourceEncoding::ShiftJis;
    if (name == "utf-8") return SourceEncoding::Utf8;
    EXPECT_EQ(name, "auto");
    return SourceEncoding::Auto;
}

class StringSink : public rq::ByteSink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

std::string cp932(const std::string& utf8) { return rq::cp932::fromUtf8(utf8).bytes; }

// tests/golden/source_cases.tsv through the core: load, then write.
TEST(SourceCases, ProjectBytesOrTheRefusal) {
    rq::PageInputs in;
    in.titleColumn = 1;
    in.explanationColumn = 2;
    in.keywordColumn = 3;
    in.lineBreakText = cp932("／");
    in.title = cp932("表の手引き");
    in.copyright = "(c) 2024 Rowquill";
    int cases = 0;
    for (const rq::testing::SourceCase& c : rq::testing::sourceCases(ROWQUILL_GOLDEN)) {
        SCOPED_TRACE(c.name);
        ++cases;
        const std::string path = ROWQUILL_TEST_DATA "/" + c.source;
        if (c.refused()) {
            try {
                (void)rq::SourceTable::load(path, encodingNamed(c.encoding));
                ADD_FAILURE() << "read not refused";
            } catch (const rq::SourceDecodeError& e) {
                EXPECT_EQ(std::string(e.what()), c.expected.substr(1));
            }
            continue;
        }
        const rq::SourceTable t = rq::SourceTable::load(path, encodingNamed(c.encoding));
        StringSink sink;
        rq::writeProject(sink, t, in, {});
        EXPECT_EQ(sink.text, rq::testing::readFile(ROWQUILL_GOLDEN "/" + c.expected));
    }
    EXPECT_GE(cases, 7);
}

struct DetectCase {
    const char* name;
    std::string bytes;
    SourceEncoding choice;
    TextEncoding encoding;
    bool mark;
    rq::LineEnd lineEnd;
};

TEST(SourceDecoding, DecidesEncodingMarkAndLineEnds) {
    using enum rq::LineEnd;
    const DetectCase cases[] = {
        {"mark alone decides",
         "\xEF\xBB\xBF"
         "a,b\r\n",
         SourceEncoding::Auto, TextEncoding::Utf8, true, Cr},
        {"mark before invalid bytes still UTF-8", "\xEF\xBB\xBF\x96\xBC\n", SourceEncoding::Auto,
         TextEncoding::Utf8, true, Lf},
        {"valid multi-byte UTF-8", "\xE8\xA1\xA8\n", SourceEncoding::Auto, TextEncoding::Utf8, false, Lf},
        {"pure ASCII is Shift-JIS", "a,b\r\nc\r\n", SourceEncoding::Auto, TextEncoding::ShiftJis, false, Cr},
        {"Shift-JIS 表", "\x95\x5C\r\n", SourceEncoding::Auto, TextEncoding::ShiftJis, false, Cr},
        {"valid UTF-8 then one bad byte", "\xE8\xA1\xA8,\xFF\n", SourceEncoding::Auto, TextEncoding::ShiftJis,
         false, Lf},
        {"a truncated sequence at the end", "\xE8\xA1\xA8\xE8\xA1", SourceEncoding::Auto,
         TextEncoding::ShiftJis, false, Lf},
        {"an overlong form is not UTF-8", "\xC0\xAF\xE8\xA1\xA8", SourceEncoding::Auto,
         TextEncoding::ShiftJis, false, Lf},
        {"a surrogate is not UTF-8", "\xED\xA0\x80\xE8\xA1\xA8", SourceEncoding::Auto, TextEncoding::ShiftJis,
         false, Lf},
        {"bytes after Ctrl-Z do not count", "\xE8\xA1\xA8\n\x1A\xFF\r", SourceEncoding::Auto,
         TextEncoding::Utf8, false, Lf},
        {"Shift-JIS chosen keeps the mark",
         "\xEF\xBB\xBF"
         "a\r\n",
         SourceEncoding::ShiftJis, TextEncoding::ShiftJis, false, Cr},
        {"UTF-8 chosen for ASCII", "a\nb", SourceEncoding::Utf8, TextEncoding::Utf8, false, Lf},
        {"empty file", "", SourceEncoding::Auto, TextEncoding::ShiftJis, false, Cr},
    };
    for (const DetectCase& c : cases) {
        const rq::SourceFormat f = rq::decideFormat(c.choice, rq::cutAtEndOfFile(c.bytes));
        EXPECT_EQ(f, (rq::SourceFormat{c.encoding, c.mark, c.lineEnd})) << c.name;
    }
}

struct ConvertCase {
    const char* name;
    std::string file;
    SourceEncoding choice;
    std::vector<std::vector<std::string>> rows;  // CP932 cells
};

TEST(SourceDecoding, TablesHoldCp932Bytes) {
    const ConvertCase cases[] = {
        {"kanji, kana and the solidus",
         "名前,説明\n表,ソ／\n",
         SourceEncoding::Auto,
         {{"\x96\xBC\x91\x4F", "\x90\xE0\x96\xBE"}, {"\x95\x5C", "\x83\x5C\x81\x5E"}}},
        {"half-width katakana is one byte",
         "ｱ,b\nｲ,c\n",
         SourceEncoding::Auto,
         {{"\xB1", "b"}, {"\xB2", "c"}}},
        {"NEC and IBM extensions",
         "①,Ⅰ\n髙,x\n",
         SourceEncoding::Auto,
         {{"\x87\x40", "\x87\x54"}, {"\xFB\xFC", "x"}}},
        {"quoted commas after conversion",
         "\"名,前\",x\r\n\"\"\"表\"\"\",y\r\n",
         SourceEncoding::Auto,
         {{"\x96\xBC,\x91\x4F", "x"}, {"\"\x95\x5C\"", "y"}}},
        {"mark dropped, CR LF", "\xEF\xBB\xBFh\r\n表\r\n", SourceEncoding::Auto, {{"h"}, {"\x95\x5C"}}},
        {"Shift-JIS chosen: UTF-8 bytes kept",
         "h\n表\n",
         SourceEncoding::ShiftJis,
         {{"h"}, {"\xE8\xA1\xA8"}}},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        const rq::SourceTable t = rq::SourceTable::parse(std::string_view(c.file), c.choice);
        ASSERT_EQ(t.rowCount(), c.rows.size());
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            for (std::size_t col = 0; col < c.rows[r].size(); ++col)
                EXPECT_EQ(t.cell(col + 1, r), c.rows[r][col]) << "cell " << col + 1 << "," << r;
    }
    // Widths count the CP932 bytes: 表計算 is 6 bytes (48 px), not 9.
    const rq::SourceTable t = rq::SourceTable::parse(std::string_view("表計算,ｱｲｳ\nx,y\n"));
    EXPECT_EQ(t.columnWidthPx(1), 48u);
    EXPECT_EQ(t.columnWidthPx(2), 24u);
}

struct RefusalCase {
    const char* name;
    std::string file;
    SourceEncoding choice;
    std::string message;
    std::size_t line, field;
};

TEST(SourceDecoding, RefusalsNameLineFieldAndCharacter) {
    const RefusalCase cases[] = {
        {"emoji in the header", "a,b😀\nc\n", SourceEncoding::Auto,
         "1 行目 2 番目の項目の文字「😀」(U+1F600) は Shift-JIS にないため読み込めません", 1, 2},
        {"hangul in a quoted field after a quoted comma, CR LF lines", "h\r\nx\r\n\"a,b\",c,\"d,한\"\r\n",
         SourceEncoding::Auto,
         "3 行目 3 番目の項目の文字「한」(U+D55C) は Shift-JIS にないため読み込めません", 3, 3},
        {"LF inside a CR LF line does not count", "h\r\nx\ny,é\r\n", SourceEncoding::Auto,
         "2 行目 2 番目の項目の文字「é」(U+00E9) は Shift-JIS にないため読み込めません", 2, 2},
        {"UTF-8 chosen, a Shift-JIS byte on line 2", "ab\n\x95\x5C\n", SourceEncoding::Utf8,
         "2 行目に UTF-8 として読めないバイト 0x95 があります（ファイルの 4 バイト目）", 2, 0},
        {"mark, then a bad byte: offsets count the mark", "\xEF\xBB\xBFh\r\n\xFF\r\n", SourceEncoding::Auto,
         "2 行目に UTF-8 として読めないバイト 0xFF があります（ファイルの 7 バイト目）", 2, 0},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)rq::SourceTable::parse(std::string_view(c.file), c.choice);
            ADD_FAILURE() << "not refused";
        } catch (const rq::SourceDecodeError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.field(), c.field);
        }
    }
}

// The converter writes into the block it reads from: long mixed runs, every
// sequence length, the output never overtaking the input.
TEST(SourceDecoding, InPlaceConversionMatchesThePlatformConverter) {
    std::string utf8;
    for (int i = 0; i < 2000; ++i) {
        utf8 += "ascii run of some length " + std::to_string(i) + ",";
        utf8 += (i % 3 == 0) ? "表計算ソフト" : (i % 3 == 1) ? "ｱｲｳ§±" : "①髙～－";
        utf8 += "\n";
    }
    const std::string expected = rq::cp932::fromUtf8(utf8).bytes;
    ASSERT_FALSE(expected.empty());
    std::string block = utf8;
    const std::size_t n = rq::convertUtf8ToCp932(block.data(), block.size(), block.data(), rq::LineEnd::Lf);
    EXPECT_EQ(block.substr(0, n), expected);
}

// The converter takes runs of ASCII and three-byte characters a block of
// bytes at a time (64 with AVX-512, 32 with AVX2, where the processor has
// them) and everything else one character at a time. With each kind of
// block the processor has, each fragment is placed at every offset from a
// block's start (after ASCII, and after three-byte characters), with text of
// both kinds after it, and converted into a buffer of its own and in place:
// the output is the platform converter's, and the stop, its place and the
// character are the character-at-a-time rules'. Checking without converting
// stops at the same places, a character CP932 lacks excepted.
TEST(SourceDecoding, BlockConversionAgreesAtEveryOffset) {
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
                }
            }
        }
    }
}

// A file is converted while it is read, a piece at a time; a buffer is
// converted in place. Both must give the same table, or the same refusal,
// also where a character or the decision lies past the first piece.
TEST(SourceDecoding, ReadingInPiecesAgreesWithTheWholeBuffer) {
    const std::size_t piece = rq::PieceReader::kDefaultBytes;
    const std::string fill(piece - 5, 'a');
    struct PieceCase {
        const char* name;
        std::string file;
        SourceEncoding choice;
        TextEncoding encoding;  // when read
    };
    const PieceCase cases[] = {
        {"a character cut by the piece end", "h,x\n" + fill + "表計算,y\n", SourceEncoding::Auto,
         TextEncoding::Utf8},
        {"a mark cut off by a tiny file", "\xEF\xBB", SourceEncoding::Auto, TextEncoding::ShiftJis},
        {"Shift-JIS far into the file", "h\r\n" + fill + "表\r\n\x95\x5C\r\n", SourceEncoding::Auto,
         TextEncoding::ShiftJis},
        {"CR first seen in the second piece", "h\n" + fill + "表\r\nx\r\n", SourceEncoding::Auto,
         TextEncoding::Utf8},
        {"Ctrl-Z in the second piece hides bad bytes", "h\n" + fill + "表\n\x1A\xFF\xFF",
         SourceEncoding::Auto, TextEncoding::Utf8},
        // An emoji, then a byte that is not UTF-8: the file is Shift-JIS.
        {"unencodable, then not UTF-8 at all", "h\n😀\n" + fill + "\x95\x5C\n", SourceEncoding::Auto,
         TextEncoding::ShiftJis},
        {"unencodable, the rest UTF-8: refused", "h\r\n" + fill + "\n😀\r\n表\r\n", SourceEncoding::Auto,
         TextEncoding::Utf8},
        {"unencodable before a far CR: CR rule line", "h\nx\n😀\n" + fill + "\r\n", SourceEncoding::Auto,
         TextEncoding::Utf8},
        {"UTF-8 chosen, bad byte in the second piece", "h\n" + fill + "表\n\x95\n", SourceEncoding::Utf8,
         TextEncoding::Utf8},
        {"a mark, then a bad byte in the second piece: refused",
         "\xEF\xBB\xBFh\r\n" + fill + "表\r\n\x95\x5C\r\n", SourceEncoding::Auto, TextEncoding::Utf8},
        {"a mark on an ASCII file", "\xEF\xBB\xBFh,x\r\n" + fill + "\r\n", SourceEncoding::Auto,
         TextEncoding::Utf8},
        {"pure ASCII", "h,x\n" + fill + "\n", SourceEncoding::Auto, TextEncoding::ShiftJis},
        // Without a CR the probe looks for one to the end, and leaves the
        // UTF-8 it guessed from the first characters to the reader.
        {"LF only, UTF-8 first, Shift-JIS far on", "表,h\n" + fill + "\n\x95\x5C\n", SourceEncoding::Auto,
         TextEncoding::ShiftJis},
        {"LF only, UTF-8 first, unencodable far on: refused", "表,h\n" + fill + "\nx,😀\n",
         SourceEncoding::Auto, TextEncoding::Utf8},
        {"LF only, UTF-8 throughout", "表,h\n" + fill + "\n\"表\n計\",y\n", SourceEncoding::Auto,
         TextEncoding::Utf8},
    };
    rq::testing::ScratchDir dir;
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "p.csv";
        rq::testing::writeFile(path, c.file);
        std::string loadError, parseError;
        rq::SourceTable loaded, parsed;
        try {
            loaded = rq::SourceTable::load(path, c.choice);
        } catch (const rq::SourceDecodeError& e) {
            loadError = e.what();
        }
        try {
            parsed = rq::SourceTable::parse(std::string_view(c.file), c.choice);
        } catch (const rq::SourceDecodeError& e) {
            parseError = e.what();
        }
        EXPECT_EQ(loadError, parseError);
        if (!loadError.empty()) continue;
        EXPECT_EQ(loaded.format(), parsed.format());
        EXPECT_EQ(loaded.format().encoding, c.encoding);
        ASSERT_EQ(loaded.rowCount(), parsed.rowCount());
        ASSERT_EQ(loaded.colCount(), parsed.colCount());
        for (std::size_t r = 0; r < loaded.rowCount(); ++r)
            for (std::size_t col = 1; col < loaded.colCount(); ++col)
                ASSERT_EQ(loaded.cell(col, r), parsed.cell(col, r)) << col << "," << r;
    }
}

// The header the read command offers is the table's row 0, decoded as the
// rest of the file turns out to be.
TEST(SourceHeader, RowZeroIsDecodedAsTheWholeFile) {
    rq::testing::ScratchDir dir;
    struct HeaderCase {
        const char* name;
        std::string file;
        SourceEncoding choice;
        std::string header;  // CP932
    };
    const HeaderCase cases[] = {
        {"UTF-8 header, CR LF, rest UTF-8", "名前,b\r\n表\r\n", SourceEncoding::Auto, "\x96\xBC\x91\x4F,b"},
        // The same header bytes in a file that is not UTF-8 further on.
        {"UTF-8-looking header, Shift-JIS later", "名前,b\r\n\x95\x5C\r\n", SourceEncoding::Auto, "名前,b"},
        {"LF-only", "a,b\nc\n", SourceEncoding::Auto, "a,b"},
        {"mark kept when Shift-JIS is chosen",
         "\xEF\xBB\xBF"
         "a\r\nb\r\n",
         SourceEncoding::ShiftJis,
         "\xEF\xBB\xBF"
         "a"},
        {"mark dropped",
         "\xEF\xBB\xBF"
         "a\r\nb\r\n",
         SourceEncoding::Auto, "a"},
        {"Ctrl-Z", "a\x1A\r\n", SourceEncoding::Auto, "a"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "h.csv";
        rq::testing::writeFile(path, c.file);
        const rq::SourceTable t = rq::SourceTable::load(path, c.choice);
        std::string header;
        for (std::size_t col = 1; col <= t.fieldCount(0); ++col)
            header += (col > 1 ? "," : "") + std::string(t.cell(col, 0));
        EXPECT_EQ(header, c.header);
    }
}

}  // namespace
