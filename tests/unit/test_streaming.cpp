// The command-line tool's streaming path (two passes over the file, rows
// handed to the writer one at a time) against the window's table path: the
// same project bytes for the golden table's cases and for every source in
// the fuzz corpus, with buffers small enough to cut every file into many
// pieces. And a source that changes between the passes is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ReferenceRules.h"
#include "text/cp932.h"
#include "platform/fault_injection.h"
#include "platform/io_error.h"
#include "project/ProjectWriter.h"
#include "source/SourcePieces.h"
#include "source/SourceTable.h"
#include "MemoryTable.h"
#include "source/TwoPassSource.h"
#include "FaultLoop.h"
#include "GoldenTable.h"
#include "TestFiles.h"

namespace fs = std::filesystem;
using rq::testing::readFile;
using rq::testing::ScratchDir;
using rq::testing::writeFile;

namespace {

std::vector<std::string> strings(const rq::LineFields& fields) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < fields.size(); ++i) out.emplace_back(fields[i]);
    return out;
}

struct Source {
    Source(std::string name_, std::string path_, rq::PageInputs inputs_, std::string golden_)
        : name(std::move(name_)),
          path(std::move(path_)),
          inputs(std::move(inputs_)),
          golden(std::move(golden_)) {}

    std::string name;
    std::string path;
    rq::PageInputs inputs;
    std::string golden;  // expected project file, when a case table has one
    std::vector<rq::SourceEncoding> encodings = {rq::SourceEncoding::Auto, rq::SourceEncoding::ShiftJis};
    std::string refusal;  // the expected message of a refused read
};

std::string cp932(const std::string& utf8) { return rq::cp932::fromUtf8(utf8).bytes; }

std::vector<Source> goldenSources() {
    std::vector<Source> out;
    for (const rq::testing::GoldenCase& c : rq::testing::goldenCases(ROWQUILL_GOLDEN)) {
        Source s{c.name,
                 std::string(ROWQUILL_TEST_DATA) + "/" + c.source,
                 {},
                 std::string(ROWQUILL_GOLDEN) + "/" + c.name + ".twp"};
        s.inputs = rq::testing::pageInputsOf(c);
        out.push_back(std::move(s));
    }
    return out;
}

// The encodings and line ends table: fixed page inputs, one encoding each.
std::vector<Source> encodingSources() {
    std::vector<Source> out;
    for (const rq::testing::SourceCase& c : rq::testing::sourceCases(ROWQUILL_GOLDEN)) {
        Source s{c.name, std::string(ROWQUILL_TEST_DATA) + "/" + c.source, {}, {}};
        s.encodings = {c.encoding == "utf-8"       ? rq::SourceEncoding::Utf8
                       : c.encoding == "shift-jis" ? rq::SourceEncoding::ShiftJis
                                                   : rq::SourceEncoding::Auto};
        if (c.refused())
            s.refusal = c.expected.substr(1);
        else
            s.golden = std::string(ROWQUILL_GOLDEN) + "/" + c.expected;
        s.inputs.lineBreakText = cp932("／");
        s.inputs.title = cp932("表の手引き");
        s.inputs.copyright = cp932("(c) 2024 Rowquill");
        out.push_back(std::move(s));
    }
    return out;
}

// Every file of every fuzz corpus taken as a source, with the window's
// default choices (capped at the header's fields) and a forced line break.
std::vector<Source> corpusSources() {
    std::vector<Source> out;
    for (const auto& dir : fs::directory_iterator(ROWQUILL_FUZZ_CORPUS)) {
        for (const auto& file : fs::directory_iterator(dir.path())) {
#ifdef _WIN32
            // Windows reserves device names in every folder: "nul" opens the
            // null device, which the reader refuses as it should.
            if (file.path().stem() == "nul" || file.path().stem() == "con" || file.path().stem() == "aux")
                continue;
#endif
            Source s{dir.path().filename().string() + "/" + file.path().filename().string(),
                     file.path().string(),
                     {},
                     {}};
            s.inputs.title = "T";
            s.inputs.copyright = "C";
            s.inputs.lineBreakText = "\x81\x5e";  // "／"
            out.push_back(std::move(s));
        }
    }
    return out;
}

std::string viaTable(const Source& s, const std::string& out, rq::SourceEncoding encoding) {
    const rq::SourceTable table = rq::SourceTable::load(s.path, encoding);
    rq::PageInputs in = s.inputs;
    const std::size_t header = std::max<std::size_t>(table.fieldCount(0), 1);
    in.titleColumn = std::min(in.titleColumn, header);
    in.explanationColumn = std::min(in.explanationColumn, header);
    in.keywordColumn = std::min(in.keywordColumn, header);
    rq::writeProjectFile(out, table, in);
    return readFile(out);
}

std::string viaStream(const Source& s, const std::string& out, rq::SourceEncoding encoding,
                      std::size_t bufferBytes) {
    rq::TwoPassSource source(s.path, encoding, bufferBytes);
    const rq::SourceOutline& outline = source.survey();
    rq::PageInputs in = s.inputs;
    const std::size_t header = std::max<std::size_t>(outline.headerFields.size(), 1);
    in.titleColumn = std::min(in.titleColumn, header);
    in.explanationColumn = std::min(in.explanationColumn, header);
    in.keywordColumn = std::min(in.keywordColumn, header);
    std::size_t pages = 0;
    rq::writeProjectFile(
        out, outline.headerFields, 1 + outline.widestLine, in,
        [&source](const rq::PageFn& page) { source.forEachDataRow(page); }, [&pages] { ++pages; });
    EXPECT_EQ(pages, outline.lines - 1) << s.name;
    return readFile(out);
}

void expectSameBytes(const std::vector<Source>& sources) {
    ScratchDir dir;
    for (const Source& s : sources) {
        for (rq::SourceEncoding encoding : s.encodings) {
            std::string table;
            try {
                table = viaTable(s, dir / "table.twp", encoding);
                EXPECT_EQ(s.refusal, "") << s.name << ": read, but the case table expects a refusal";
            } catch (const rq::SourceDecodeError& e) {
                if (!s.refusal.empty()) {
                    EXPECT_EQ(e.what(), s.refusal) << s.name;
                }
                // The stream refuses it the same way.
                try {
                    viaStream(s, dir / "stream.twp", encoding, 64);
                    ADD_FAILURE() << s.name << ": the stream took what the table refused";
                } catch (const rq::SourceDecodeError& f) {
                    EXPECT_STREQ(f.what(), e.what()) << s.name;
                }
                continue;
            }
            if (!s.golden.empty() && encoding == s.encodings.front()) {
                EXPECT_EQ(table, readFile(s.golden)) << s.name;
            }
            for (std::size_t buffer : {64, 1000, 1 << 20})
                EXPECT_EQ(viaStream(s, dir / "stream.twp", encoding, buffer), table)
                    << s.name << ", buffer " << buffer
                    << (encoding == rq::SourceEncoding::Auto ? "" : ", read as Shift-JIS");
        }
    }
}

TEST(StreamingVsTable, GoldenCases) {
    const auto sources = goldenSources();
    ASSERT_GE(sources.size(), 10u);
    expectSameBytes(sources);
}

TEST(StreamingVsTable, EncodingAndLineEndCases) {
    const auto sources = encodingSources();
    ASSERT_GE(sources.size(), 5u);
    expectSameBytes(sources);
}

TEST(StreamingVsTable, FuzzCorpus) {
    const auto sources = corpusSources();
    ASSERT_GE(sources.size(), 20u);
    expectSameBytes(sources);
}

// Lines longer than the buffer, CR LF pairs cut between their bytes, Ctrl-Z
// in the middle and a file without a final line end.
TEST(StreamingVsTable, PieceBoundaries) {
    ScratchDir dir;
    std::string bytes = "h1,h2,h3,h4\r\n";
    for (int i = 0; i < 300; ++i) {
        bytes += std::string(static_cast<std::size_t>(i % 97), 'a' + static_cast<char>(i % 26));
        bytes += i % 5 == 0 ? ",\"q,\"\"x\"," : ",b,";
        bytes += std::to_string(i) + (i % 3 == 0 ? "\r" : "\r\n");
    }
    const std::string withCtrlZ = bytes +
                                  "last,row\x1a"
                                  "after,the,end\r\n";
    writeFile(dir / "a.csv", bytes + "no,final,line end");
    writeFile(dir / "z.csv", withCtrlZ);
    rq::PageInputs in;
    in.title = "T";
    in.copyright = "C";
    expectSameBytes({{"no final line end", dir / "a.csv", in, {}}, {"Ctrl-Z", dir / "z.csv", in, {}}});
}

// The first pass of a file of several buffers counts its second half on a
// thread of its own, from just after the first line end past the middle.
// Random files put that cut at every kind of place: between CR and LF, on a
// quote, next to a Ctrl-Z in either half, with the rest of the file empty.
// The counts must be those of the file read in one go, and of the
// byte-at-a-time model, also when no thread can be had.
TEST(TwoPassSource, FirstPassInTwoHalvesCountsAsOneRead) {
    ScratchDir dir;
    const std::string path = dir / "r.csv";
    std::uint64_t seed = 0x9E3779B97F4A7C15u;
    auto next = [&seed](std::uint64_t n) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed % n;
    };
    const char alphabet[] = {'a', 'b', ',', ',', '"', '\r', '\n', ' '};
    int quotedCuts = 0;
    for (int round = 0; round < 400; ++round) {
        std::string bytes(256 + next(700), 'x');
        for (char& c : bytes) c = alphabet[next(sizeof alphabet)];
        const std::size_t mid = bytes.size() / 2;
        switch (round % 5) {
            case 0:  // a CR LF pair cut at the middle's line end
                bytes[mid] = '\r';
                bytes[mid + 1] = '\n';
                break;
            case 1:  // Ctrl-Z in the first half, or in the second
                bytes[next(bytes.size())] = '\x1a';
                break;
            case 2:  // the only line end past the middle is the last byte
                for (std::size_t i = mid; i < bytes.size(); ++i)
                    if (bytes[i] == '\r' || bytes[i] == '\n') bytes[i] = 'c';
                bytes.back() = '\r';
                break;
            case 3:  // LF-only file: the LF at the cut may lie inside quotes
                for (char& c : bytes)
                    if (c == '\r') c = '\n';
                break;
            default:
                break;
        }
        writeFile(path, bytes);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(bytes.size()) + " bytes");
        const rq::SourceTable table = rq::SourceTable::load(path, rq::SourceEncoding::ShiftJis);
        std::size_t widest = 0;
        for (std::size_t r = 0; r < table.rowCount(); ++r) widest = std::max(widest, table.fieldCount(r));
        // Both against the byte-at-a-time model.
        const auto lines = reference::splitLines(bytes);
        std::size_t modelWidest = 0;
        for (std::string_view line : lines) modelWidest = std::max(modelWidest, reference::splitLine(line).size());
        ASSERT_EQ(table.rowCount(), lines.size());
        ASSERT_EQ(widest, modelWidest);
        const std::size_t cut = bytes.find('\n', mid);
        if (round % 5 == 3 && cut != std::string::npos && bytes.find('\x1a') == std::string::npos) {
            bool endsLine = false;
            for (std::string_view line : lines)
                endsLine = endsLine || static_cast<std::size_t>(line.data() - bytes.data()) + line.size() == cut;
            if (!endsLine) ++quotedCuts;
        }
        std::vector<std::string> header;
        for (std::size_t c = 1; c <= table.fieldCount(0); ++c) header.emplace_back(table.cell(c, 0));
        for (bool threads : {true, false}) {
            rq::fault::refuseThreads(!threads);
            rq::TwoPassSource source(path, rq::SourceEncoding::ShiftJis, 64);
            const rq::SourceOutline& outline = source.survey();
            rq::fault::refuseThreads(false);
            EXPECT_EQ(outline.lines, table.rowCount());
            EXPECT_EQ(outline.widestLine, widest);
            EXPECT_EQ(strings(outline.headerFields), header);
            // And the second pass agrees with the first.
            std::size_t rows = 0;
            source.forEachDataRow([&](std::size_t, const auto&) { ++rows; });
            EXPECT_EQ(rows + 1, outline.lines);
        }
        if (::testing::Test::HasFailure()) break;
    }
    // The LF-only rounds did put the cut inside quotes, where the later
    // half's count is thrown away.
    EXPECT_GE(quotedCuts, 5) << "too few LF-only files with the cut inside quotes";
}

// What a read of a UTF-8 source gives: its refusal, or its format, its
// rows' fields and (for the command line's reader) what the first pass
// counted. The first pass splits the file's own UTF-8, screened for the
// refusals a conversion would make, in two parts at once; the window's
// table converts the file in one go. Both must meet the same fault first.
std::string tableOutcome(const std::string& path, rq::SourceEncoding encoding) {
    try {
        const rq::SourceTable table = rq::SourceTable::load(path, encoding);
        std::string out = std::string(rq::encodingLabel(table.format().encoding)) +
                          (table.format().byteOrderMark ? " mark" : "") +
                          (table.format().lineEnd == rq::LineEnd::Cr ? " CR\n" : " LF\n");
        for (std::size_t r = 0; r < table.rowCount(); ++r) {
            for (std::size_t c = 1; c <= table.fieldCount(r); ++c) out += std::string(table.cell(c, r)) + "|";
            out += "\n";
        }
        return out;
    } catch (const rq::SourceDecodeError& e) {
        return std::string("refused: ") + e.what();
    }
}

std::string streamOutcome(const std::string& path, rq::SourceEncoding encoding, std::size_t bufferBytes) {
    try {
        rq::TwoPassSource source(path, encoding, bufferBytes);
        const rq::SourceOutline& outline = source.survey();
        std::string out = std::string(rq::encodingLabel(source.format().encoding)) +
                          (source.format().byteOrderMark ? " mark" : "") +
                          (source.format().lineEnd == rq::LineEnd::Cr ? " CR\n" : " LF\n");
        for (std::size_t i = 0; i < outline.headerFields.size(); ++i)
            out += std::string(outline.headerFields[i]) + "|";
        out += "\n";
        std::size_t widest = outline.headerFields.size();
        source.forEachDataRow([&](std::size_t, const rq::LineFields& fields) {
            for (std::size_t i = 0; i < fields.size(); ++i) out += std::string(fields[i]) + "|";
            out += "\n";
            widest = std::max(widest, fields.size());
        });
        EXPECT_EQ(outline.widestLine, widest) << path;
        return out;
    } catch (const rq::SourceDecodeError& e) {
        return std::string("refused: ") + e.what();
    }
}

// Faults placed in a UTF-8 file of about 3 KB, which the first pass with
// 64-byte buffers counts in two parts cut near its middle: each kind of
// fault alone in the header, in the earlier part or in the later one, and
// every ordered pair of kinds with one in each part. The refusal (or the
// format a disproved guess leads to, and the rows read then) is the
// table's, with the first pass in two parts, in one part (a buffer larger
// than the file), and with no thread to be had.
TEST(TwoPassSource, Utf8FirstPassMeetsTheTablesFirstFault) {
    struct Fault {
        const char* name;
        std::string bytes;
    };
    const Fault faults[] = {
        {"yen sign (two bytes, no Shift-JIS form)", "\xC2\xA5"},
        {"hangul (three bytes, no form)", "한"},
        {"emoji (four bytes, no form)", "😀"},
        {"a byte that is never UTF-8", "\xFF"},
        {"a sequence cut short", "\xE8\xA1"},
        {"a stray continuation byte", "\x81"},
        {"a CR in a file of LFs", "\r"},
        {"Ctrl-Z", "\x1A"},
    };
    ScratchDir dir;
    const std::string path = dir / "u.csv";
    const auto file = [](const std::string& eol, bool mark, const std::vector<std::pair<std::size_t, std::string>>& at) {
        // Row 0 is the header; `at` puts bytes into a row's second field.
        std::string bytes = mark ? "\xEF\xBB\xBF" : "";
        for (std::size_t r = 0; r < 60; ++r) {
            std::string extra;
            for (const auto& [row, b] : at)
                if (row == r) extra += b;
            bytes += r == 0 ? "題名,説明" + extra + ",\"キー,ワード\"" : "\"行" + std::to_string(r) + "\",漢字と" + extra + "かな,abc";
            bytes += eol;
        }
        return bytes;
    };
    const std::size_t early = 12, late = 48;
    std::vector<std::pair<std::string, std::vector<std::pair<std::size_t, std::string>>>> placements;
    for (const Fault& f : faults) {
        placements.push_back({std::string(f.name) + " in the header", {{0, f.bytes}}});
        placements.push_back({std::string(f.name) + " early", {{early, f.bytes}}});
        placements.push_back({std::string(f.name) + " late", {{late, f.bytes}}});
        for (const Fault& g : faults)
            placements.push_back({std::string(f.name) + " early, " + g.name + " late", {{early, f.bytes}, {late, g.bytes}}});
    }
    int refusals = 0, shiftJis = 0;
    for (const char* eol : {"\r\n", "\n"}) {
        for (const bool mark : {false, true}) {
            for (const auto& [name, at] : placements) {
                writeFile(path, file(eol, mark, at));
                for (const rq::SourceEncoding encoding : {rq::SourceEncoding::Auto, rq::SourceEncoding::Utf8}) {
                    SCOPED_TRACE(name + (eol[0] == '\r' ? ", CR LF" : ", LF") + (mark ? ", mark" : "") +
                                 (encoding == rq::SourceEncoding::Auto ? ", auto" : ", UTF-8"));
                    const std::string expected = tableOutcome(path, encoding);
                    refusals += expected.starts_with("refused");
                    shiftJis += expected.starts_with("Shift-JIS");
                    for (const std::size_t buffer : {std::size_t{64}, std::size_t{1} << 20}) {
                        for (const bool threads : {true, false}) {
                            rq::fault::refuseThreads(!threads);
                            const std::string got = streamOutcome(path, encoding, buffer);
                            rq::fault::refuseThreads(false);
                            EXPECT_EQ(got, expected)
                                << "buffer " << buffer << (threads ? "" : ", no thread");
                        }
                    }
                }
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
    // The table does hold refusals and guesses disproved.
    EXPECT_GT(refusals, 100);
    EXPECT_GT(shiftJis, 20);
}

// A failed read anywhere in a first pass split in two is the pass's failure,
// named by the file, whichever thread made the read.
TEST(TwoPassSource, ReadFailureInEitherHalfIsReported) {
    ScratchDir dir;
    const std::string path = dir / "s.csv";
    std::string bytes = "h1,h2\r\n";
    std::size_t rows = 0;
    for (; bytes.size() < 4000; ++rows) bytes += "row" + std::to_string(rows) + ",\"x,y\"\r\n";
    writeFile(path, bytes);
    rq::TwoPassSource source(path, rq::SourceEncoding::ShiftJis, 256);
    const long surveyCalls = rq::testing::countFileCalls([&] { source.survey(); });
    ASSERT_GT(surveyCalls, 4);  // the look for the cut, and reads of both halves
    rq::testing::forEachFailingCall(1, surveyCalls, EIO, rq::fault::Mode::Once, [&](long) {
        try {
            source.survey();
            ADD_FAILURE() << "a failed read went unreported";
        } catch (const rq::EInOutError& e) {
            EXPECT_EQ(e.path(), path);
        }
    });
    // The file is still there to read in full.
    EXPECT_EQ(source.survey().lines, 1 + rows);
}

// The second pass keeps a data row's fields at 4 bytes each (8 with the
// room a growing array keeps), as the header's: a row of a million empty
// fields, and rows whose quoted fields are shorter than their bytes (the
// text moved up against the next comma) read as the byte-at-a-time rules
// split them, in pieces cut anywhere.
TEST(TwoPassSource, DataRowFieldsTakeFourBytesEach) {
    ScratchDir dir;
    const std::string wide = dir / "wide.csv";
    writeFile(wide, "h\r\n" + std::string(1000000, ',') + "\r\n");
    rq::TwoPassSource source(wide);
    ASSERT_EQ(source.survey().widestLine, 1000001u);
    std::size_t rows = 0;
    source.forEachDataRow([&](std::size_t, const rq::LineFields& fields) {
        ++rows;
        ASSERT_EQ(fields.size(), 1000001u);
        EXPECT_TRUE(fields[0].empty() && fields[1000000].empty());
        EXPECT_LE(fields.offsetBytes(), 8 * fields.size());
    });
    EXPECT_EQ(rows, 1u);

    const std::vector<std::string> lines = {
        "\"a\"\"b\",,\"\",x,\"c,d\"",
        "\"\"\"\"\"\",\"q\"tail,\"long quoted text, with a comma\",\"\"",
        "plain,\"x\"",
        "\"only one quoted field\"",
        "\"\"",
        "",
    };
    std::string bytes = "h1,h2,h3,h4,h5\r\n";
    for (int i = 0; i < 40; ++i) bytes += lines[static_cast<std::size_t>(i) % lines.size()] + "\r\n";
    const std::string quoted = dir / "quoted.csv";
    writeFile(quoted, bytes);
    for (const std::size_t buffer : {std::size_t{64}, std::size_t{100}, std::size_t{1} << 20}) {
        rq::TwoPassSource q(quoted, rq::SourceEncoding::Auto, buffer);
        q.survey();
        std::size_t n = 0;
        q.forEachDataRow([&](std::size_t r, const rq::LineFields& fields) {
            EXPECT_EQ(strings(fields), reference::splitLine(lines[(r - 1) % lines.size()]))
                << "row " << r << ", buffer " << buffer;
            ++n;
        });
        EXPECT_EQ(n, 40u);
    }
}

// Between the passes, and during the second: another size or another
// modification time is another file.
TEST(TwoPassSource, RefusesAFileChangedBetweenThePasses) {
    ScratchDir dir;
    const std::string path = dir / "s.csv";
    const std::string bytes = "a,b\r\n1,2\r\n3,4\r\n";
    const struct Change {
        const char* name;
        void (*apply)(const std::string& path);
    } changes[] = {
        {"grown", [](const std::string& p) { writeFile(p, "a,b\r\n1,2\r\n3,4\r\n5,6\r\n"); }},
        {"same size, new time",
         [](const std::string& p) {
             writeFile(p, "a,b\r\n9,9\r\n9,9\r\n");
             const auto name = rq::testing::fsPath(p);
             std::filesystem::last_write_time(name,
                                              std::filesystem::last_write_time(name) - std::chrono::hours(1));
         }},
        // What "cp -p" does: the same size, the modification time put back.
        {"same size, time restored",
         [](const std::string& p) {
             const auto name = rq::testing::fsPath(p);
             const auto before = std::filesystem::last_write_time(name);
             writeFile(p, "a,b\r\n9,9\r\n9,9\r\n");
             std::filesystem::last_write_time(name, before);
         }},
    };
    for (const Change& c : changes) {
        writeFile(path, bytes);
        rq::TwoPassSource source(path);
        EXPECT_EQ(source.survey().lines, 3u);
        std::size_t rows = 0;
#ifdef _WIN32
        // The share mode of the reader's open keeps every writer out until
        // both passes are done.
        EXPECT_THROW(c.apply(path), std::runtime_error) << c.name;
        source.forEachDataRow([&](std::size_t, const auto&) { ++rows; });
        EXPECT_EQ(rows, 2u) << c.name;
#else
        c.apply(path);
        EXPECT_THROW(source.forEachDataRow([&](std::size_t, const auto&) { ++rows; }), rq::SourceChanged) << c.name;
        EXPECT_EQ(rows, 0u) << c.name;
#endif
    }

    // Unchanged: every data row, in order.
    writeFile(path, bytes);
    rq::TwoPassSource source(path);
    const rq::SourceOutline& outline = source.survey();
    EXPECT_EQ(strings(outline.headerFields), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(outline.widestLine, 2u);
    std::vector<std::string> seen;
    source.forEachDataRow([&](std::size_t r, const rq::LineFields& f) {
        seen.push_back(std::to_string(r) + ":" + std::string(f[0]) + std::string(f[1]));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1:12", "2:34"}));
}

// Every read stops at the size the file had when it was opened: a file that
// grows while it is read (a program still appending to it) is reported as
// changed when that size is reached, for the table and for the first pass.
TEST(ChangingSource, GrowthWhileReadingIsAChangeNotEndlessReading) {
    ScratchDir dir;
    const std::string path = dir / "growing.csv";
    const std::string start = "a,b\r\n1,2\r\n";
    const auto grow = [&] {
        std::string more;
        for (int i = 0; i < 1000; ++i) more += "3,4\r\n";
        writeFile(path, start + more);
    };
#ifndef _WIN32
    writeFile(path, start);
    {
        rq::FileSource file(path);
        rq::SourcePieces pieces(file, rq::SourceEncoding::Auto);
        grow();
        std::size_t bytes = 0;
        EXPECT_THROW(
            for (;;) {
                const rq::PieceReader::Piece p = pieces.next();
                bytes += p.size;
                if (p.atEnd) break;
            },
            rq::SourceChanged);
        EXPECT_LE(bytes, start.size());
    }
    writeFile(path, start);
    rq::TwoPassSource source(path);
    grow();
    EXPECT_THROW(source.survey(), rq::SourceChanged);
#else
    // The share mode keeps every writer out while the file is read.
    writeFile(path, start);
    rq::TwoPassSource source(path);
    EXPECT_THROW(grow(), std::runtime_error);
    EXPECT_EQ(source.survey().lines, 2u);
#endif
}

// The refusal each reader of `text` (saved at `path`) gives: the first
// pass, the table read, and the table parsed from memory.
void expectRefusedEverywhere(const std::string& path, const std::string& text, const std::string& expected) {
    writeFile(path, text);
    const std::pair<const char*, std::function<void()>> readers[] = {
        {"the first pass", [&] { (void)rq::TwoPassSource(path).survey(); }},
        {"the table read", [&] { (void)rq::SourceTable::load(path); }},
        {"the table parse", [&] { (void)rq::testing::tableOf(text); }},
    };
    for (const auto& [name, read] : readers) {
        try {
            read();
            ADD_FAILURE() << name << " did not refuse";
        } catch (const rq::SourceDecodeError& e) {
            EXPECT_EQ(std::string(e.what()), expected) << name;
        }
    }
}

// A refusal names the line and field from the line's start, wherever the
// pieces of the read are cut: here a CR LF pair is cut between two pieces,
// so the second piece starts with the pair's LF, and the unencodable
// character is in field 2 of line 3.
TEST(ChangingSource, RefusalPlaceDoesNotDependOnPieceBoundaries) {
    ScratchDir dir;
    const std::size_t piece = rq::PieceReader::kDefaultBytes;
    std::string text = "h,x\r\n";
    text += "表" + std::string(piece - text.size() - 3 - 1, 'a') + "\r";
    ASSERT_EQ(text.size(), piece);
    text += "\nx,😀\r\n";
    expectRefusedEverywhere(dir / "cut.csv", text,
                            "3 行目 2 番目の項目の文字「😀」(U+1F600) は Shift-JIS にないため読み込めません");
}

// In a file without a CR, a quoted field's LFs are its text: a refusal
// after them names the line the field is in, here a field that runs on for
// more than a read.
TEST(ChangingSource, RefusalPlaceCountsQuotedLineBreaksAsText) {
    ScratchDir dir;
    std::string text = "h,x\n\"";
    for (std::size_t i = 0; i < rq::PieceReader::kDefaultBytes / 8; ++i) text += "表は\n";
    text += "\",😀\nlast,row\n";
    expectRefusedEverywhere(dir / "lf.csv", text,
                            "2 行目 2 番目の項目の文字「😀」(U+1F600) は Shift-JIS にないため読み込めません");
}

}  // namespace
