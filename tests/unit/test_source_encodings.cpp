// UTF-8 and LF-only sources: detection, conversion to CP932 at the door, the
// errors that refuse a read, and the shared table of source cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/ProjectWriter.h"
#include "source/PieceReader.h"
#include "source/SourceTable.h"
#include "MemoryTable.h"
#include "text/cp932.h"
#include "GoldenTable.h"
#include "TestFiles.h"

using namespace std::string_literals;

namespace {

using rq::SourceEncoding;
using rq::TextEncoding;

// Turns the encoding column of the golden table into a choice for the loader. An unknown name
// marks the test failed without stopping it, and the case then runs as Auto.
SourceEncoding encodingNamed(const std::string& name) {
    if (name == "shift-jis") return SourceEncoding::ShiftJis;
    if (name == "utf-8") return SourceEncoding::Utf8;
    EXPECT_EQ(name, "auto");
    return SourceEncoding::Auto;
}

// Gathers the writer's output in memory: writes are appended in the order they come, so text ends
// up as one string that can be compared with a golden file byte for byte.
class StringSink : public rq::ByteSink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// Lets expected texts be written in this UTF-8 file and still be handed over in CP932, the
// encoding the table's cells are held in.
std::string cp932(const std::string& utf8) { return rq::cp932::fromUtf8(utf8).bytes; }

// tests/golden/source_cases.tsv through the core: load, then write.
TEST(SourceCases, ProjectBytesOrTheRefusal) {
    // One set of inputs serves the whole table of cases, so a golden project must be made with
    // these same columns and texts. The Japanese ones go through cp932() because the output is
    // compared as bytes.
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
        // For a refused case, expected holds a one-character marker followed by the error message.
        // Otherwise it is the name of a golden file.
        if (c.refused()) {
            try {
                (void)rq::SourceTable::load(path, encodingNamed(c.encoding));
                // Reached when load returns normally. Without it, a source that should be refused
                // but loads would pass unnoticed.
                ADD_FAILURE() << "read not refused";
            } catch (const rq::SourceDecodeError& e) {
                EXPECT_EQ(std::string(e.what()), c.expected.substr(1));
            }
            // A refusal leaves no table to write, and expected is not a file name here.
            continue;
        }
        const rq::SourceTable t = rq::SourceTable::load(path, encodingNamed(c.encoding));
        StringSink sink;
        rq::writeProject(sink, t, in, {});
        EXPECT_EQ(sink.text, rq::testing::readFile(ROWQUILL_GOLDEN "/" + c.expected));
    }
    // Refused cases count too. The minimum keeps an empty or cut-short case table from passing
    // with nothing compared.
    EXPECT_GE(cases, 7);
}

// bytes and choice go in. The last three members are the expected format, in the order
// SourceFormat is brace-initialised below.
struct DetectCase {
    const char* name;
    std::string bytes;
    SourceEncoding choice;
    TextEncoding encoding;
    bool mark;
    rq::LineEnd lineEnd;
};

// Calls the decision directly, with no table built. The Auto cases pin its order: a mark settles
// UTF-8 even before invalid bytes; without one, the bytes must be valid UTF-8 throughout and hold
// a multi-byte character, else Shift-JIS. One CR gives Cr and none gives Lf, except that an empty
// file gives Cr.
TEST(SourceDecoding, DecidesEncodingMarkAndLineEnds) {
    using enum rq::LineEnd;
    // Where a mark is followed by a letter from a to f, the literal is split in two: a hex escape
    // takes as many hex digits as follow, so \xBFa would be read as one escape.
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
        // The cut must come before the decision. In the Ctrl-Z case the bytes after 0x1A are 0xFF
        // and a CR; left in, the first would turn the answer to Shift-JIS and the second to Cr.
        const rq::SourceFormat f = rq::decideFormat(c.choice, rq::cutAtEndOfFile(c.bytes));
        EXPECT_EQ(f, (rq::SourceFormat{c.encoding, c.mark, c.lineEnd})) << c.name;
    }
}

// file is what is read, and rows is the table expected from it, with the header as row 0.
struct ConvertCase {
    const char* name;
    std::string file;
    SourceEncoding choice;
    std::vector<std::vector<std::string>> rows;  // CP932 cells
};

TEST(SourceDecoding, TablesHoldCp932Bytes) {
    // Several of these characters are awkward in CP932: 表 (95 5C) and ソ (83 5C) end in the byte of
    // an ASCII backslash, and ｱ shrinks from three UTF-8 bytes to one.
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
        const rq::SourceTable t = rq::testing::tableOf(std::string_view(c.file), c.choice);
        // Stops the test on a mismatch, since the loops below index the table by the expected
        // rows. Note that cell() takes the column first, counted from 1, and then the row, counted
        // from 0.
        ASSERT_EQ(t.rowCount(), c.rows.size());
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            for (std::size_t col = 0; col < c.rows[r].size(); ++col)
                EXPECT_EQ(t.cell(col + 1, r), c.rows[r][col]) << "cell " << col + 1 << "," << r;
    }
    // Widths count the CP932 bytes: 表計算 is 6 bytes (48 px), not 9.
    const rq::SourceTable t = rq::testing::tableOf(std::string_view("表計算,ｱｲｳ\nx,y\n"));
    EXPECT_EQ(t.columnWidthPx(1), 48u);
    // Three half-width kana are 3 bytes, so 3 × 8 = 24 px. Both header fields take 9 bytes in
    // UTF-8, so widths measured before conversion would come out equal.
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
        {"yen sign: the full-width one is named as the fix", "price\n¥100\n", SourceEncoding::Auto,
         "2 行目 1 番目の項目の文字「¥」(U+00A5) は Shift-JIS にないため読み込めません。"
         "Shift-JIS には全角の「￥」(U+FFE5) があります。ファイルの「¥」を「￥」に置き換えてください",
         2, 1},
        {"overline: the full-width macron is named as the fix", "a,b‾\n", SourceEncoding::Auto,
         "1 行目 2 番目の項目の文字「‾」(U+203E) は Shift-JIS にないため読み込めません。"
         "Shift-JIS には全角の「￣」(U+FFE3) があります。ファイルの「‾」を「￣」に置き換えてください",
         1, 2},
        {"UTF-8 chosen, a Shift-JIS byte on line 2", "ab\n\x95\x5C\n", SourceEncoding::Utf8,
         "2 行目に UTF-8 として読めないバイト 0x95 があります（ファイルの 4 バイト目）", 2, 0},
        {"mark, then a bad byte: offsets count the mark", "\xEF\xBB\xBFh\r\n\xFF\r\n", SourceEncoding::Auto,
         "2 行目に UTF-8 として読めないバイト 0xFF があります（ファイルの 7 バイト目）", 2, 0},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)rq::testing::tableOf(std::string_view(c.file), c.choice);
            ADD_FAILURE() << "not refused";
        } catch (const rq::SourceDecodeError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            // The numbers carried by the exception are checked apart from the text, so the two
            // cannot drift from each other.
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.field(), c.field);
        }
    }
}

// A file is converted while it is read, a piece at a time. Read in one piece
// that holds it all, the same bytes must give the same table, or the same
// refusal, also where a character or the decision lies past the first piece.
TEST(SourceDecoding, ReadingInPiecesAgreesWithTheWholeBuffer) {
    const std::size_t piece = rq::PieceReader::kDefaultBytes;
    // The length is chosen so that short prefixes place the next character around the piece end.
    // After "h,x\n" (4 bytes), 表 starts at offset piece - 1 and is cut after its first byte; after
    // "h\r\n" it is cut after its second; after "h\n" it ends exactly at the piece end, so what
    // follows opens the second piece.
    const std::string fill(piece - 5, 'a');
    // No message is stored for refused cases: the check is that both readings give the same one.
    // encoding is compared after a successful read, so in a refused case it has no effect.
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
        // Without a CR the file is read under the LF rule, as the UTF-8 its
        // first characters suggest; the reader checks both on its way.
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
        // An empty string means the read succeeded. The tables are declared outside the try blocks
        // so that they can be compared afterwards.
        std::string loadError, parseError;
        rq::SourceTable loaded, parsed;
        try {
            loaded = rq::SourceTable::load(path, c.choice);
        } catch (const rq::SourceDecodeError& e) {
            loadError = e.what();
        }
        // A separate try block, so the second reading runs even when the first was refused. A
        // refusal by one reading alone then shows up as two different strings.
        try {
            rq::LoadOptions whole;
            // One byte more than the file, so a single piece holds it whole; the two-byte file,
            // for example, is read with a piece of 3.
            whole.pieceBytes = c.file.size() + 1;
            parsed = rq::testing::tableOf(std::string_view(c.file), c.choice, whole);
        } catch (const rq::SourceDecodeError& e) {
            parseError = e.what();
        }
        EXPECT_EQ(loadError, parseError);
        // After a refusal the tables are still default-constructed, so there is nothing to
        // compare.
        if (!loadError.empty()) continue;
        EXPECT_EQ(loaded.format(), parsed.format());
        // Agreement alone would also hold if both readings made the same wrong decision, so the
        // encoding is checked against the case as well.
        EXPECT_EQ(loaded.format().encoding, c.encoding);
        // The loops take their bounds from loaded but index parsed too, so a difference in size
        // has to stop the test first.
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
    // The first two cases open with the same header bytes. When the rest is UTF-8 they are
    // converted to CP932; when a later line holds 95 5C, the file is Shift-JIS and they stay as
    // they were. In the Ctrl-Z case the line break after 0x1A is dropped with it, and "a" is still
    // a full row.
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
        // The fields are joined again with plain commas and no quoting, which is enough because no
        // header in these cases has a comma or a quote inside a field.
        std::string header;
        for (std::size_t col = 1; col <= t.fieldCount(0); ++col)
            header += (col > 1 ? "," : "") + std::string(t.cell(col, 0));
        EXPECT_EQ(header, c.header);
    }
}

}  // namespace
