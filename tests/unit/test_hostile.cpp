// Files nobody here wrote, read through the core as both front ends read
// them (the header line alone, then the whole table). Each file has a
// defined result: either every byte reaches the table by the line and field
// rules, or the read is refused with a clear I/O error — quickly, never by
// hanging on a FIFO or reading a device forever.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/file_io.h"
#include "platform/io_error.h"
#include "source/LineReader.h"
#include "source/SourceTable.h"
#include "HangGuard.h"
#include "TestFiles.h"


namespace {

using rq::testing::doesNotHang;
using rq::testing::ScratchDir;

// Writes a file into the folder and returns its path.
std::string putFile(const ScratchDir& folder, const std::string& name, std::string_view bytes) {
    const std::string p = folder / name;
    rq::testing::writeFile(p, std::string(bytes));
    return p;
}

// Nothing silently cut: with no quote bytes and no Ctrl-Z, the cells, the
// commas between them and the line ends add up to every byte of the file.
// (A UTF-8 mark is dropped; a UTF-8 file without one holds ASCII only here.)
void expectEveryByteInTable(const rq::SourceTable& t, std::string_view bytes) {
    ASSERT_EQ(bytes.find('"'), std::string_view::npos);
    ASSERT_EQ(bytes.find('\x1a'), std::string_view::npos);
    if (t.format().byteOrderMark) bytes.remove_prefix(3);
    std::size_t lineEnds = 0;
    if (t.format().lineEnd == rq::LineEnd::Lf) {
        for (const char b : bytes) lineEnds += b == '\n';
    } else {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\r') lineEnds += (i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    }
    std::size_t accounted = lineEnds;
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        accounted += t.fieldCount(r) - 1;
        for (std::size_t c = 1; c <= t.fieldCount(r); ++c) accounted += t.cell(c, r).size();
    }
    EXPECT_EQ(accounted, bytes.size());
}

struct DataCase {
    const char* name;
    std::function<std::string()> bytes;
    std::size_t rows;
    std::size_t cols;
    // Spot checks: cell (col, row) holds `text`.
    std::vector<std::tuple<std::size_t, std::size_t, std::string>> cells;
};

std::string hundredThousandFields() {
    std::string line;
    for (int i = 0; i < 100000; ++i) line += (i ? ",f" : "f") + std::to_string(i);
    return line + "\r\n" + line + "\r\n";
}

using namespace std::string_literals;
const std::string kNul = "a\0b,\0\r\n\0\0,c\0\r\n"s;
// "Name,Text\r\n1,2\r\n" as UTF-16LE with its byte-order mark.
const std::string kUtf16Le =
    "\xFF\xFE"
    "N\0a\0m\0e\0,\0T\0e\0x\0t\0\r\0\n\0"
    "1\0,\0"
    "2\0\r\0\n\0"s;

const DataCase kDataCases[] = {
    // One field of 100 MB: the byte count below shows it arrived whole.
    {"OneHundredMegabyteLine", [] { return std::string(100u << 20, 'x'); }, 1, 2, {}},
    {"HundredThousandFields",
     hundredThousandFields,
     2,
     100001,
     {{1, 0, "f0"}, {100000, 0, "f99999"}, {100000, 1, "f99999"}}},
    {"NulBytes",
     [] { return kNul; },
     2,
     3,
     {{1, 0, "a\0b"s}, {2, 0, "\0"s}, {1, 1, "\0\0"s}, {2, 1, "c\0"s}}},
    {"LoneCrLineEnds",
     [] { return std::string("Name,Text\rApple,red\r\r"); },
     3,
     3,
     {{1, 1, "Apple"}, {2, 1, "red"}, {1, 2, ""}}},
    {"LoneCrOnly", [] { return std::string("\r"); }, 1, 2, {{1, 0, ""}}},
    {"LeadByteAtEnd", [] { return std::string("a,b\r\nc,\x82"); }, 2, 3, {{2, 1, "\x82"}}},
    // The mark says UTF-8 and is dropped.
    {"Utf8ByteOrderMark",
     [] { return std::string("\xEF\xBB\xBFName,Text\r\n1,2\r\n"); },
     2,
     3,
     {{1, 0, "Name"}, {2, 1, "2"}}},
    // CR is followed by a NUL, not LF: each LF/NUL pair opens the next line.
    {"Utf16File",
     [] { return kUtf16Le; },
     3,
     3,
     {{1, 0, "\xFF\xFEN\0a\0m\0e\0"s},
      {2, 0, "\0T\0e\0x\0t\0"s},
      {1, 1,
       "\0\n\0"
       "1\0"s},
      {2, 1,
       "\0"
       "2\0"s},
      {1, 2, "\0\n\0"s}}},
    {"LfOnlyLines",
     [] { return std::string("h1,h2\nx,y\n"); },
     2,
     3,
     {{2, 0, "h2"}, {1, 1, "x"}, {2, 1, "y"}}},
};

void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

class HostileData : public ::testing::TestWithParam<DataCase> {};

TEST_P(HostileData, EveryByteReachesTheTable) {
    const DataCase& dc = GetParam();
    ScratchDir folder;
    const std::string bytes = dc.bytes();
    const std::string path = putFile(folder, "source.csv", bytes);

    rq::SourceTable table;
    doesNotHang([&] { table = rq::SourceTable::load(path); });
    ASSERT_EQ(table.rowCount(), dc.rows);
    ASSERT_EQ(table.colCount(), dc.cols);
    for (const auto& [c, r, text] : dc.cells)
        EXPECT_TRUE(table.cell(c, r) == text) << "cell " << c << "," << r;
    expectEveryByteInTable(table, bytes);
}

TEST(HostileCtrlZ, InTheMiddleEndsTheFile) {
    ScratchDir folder;
    const std::string path = putFile(folder, "source.csv",
                                     "a,b\r\nc,d\r\ne\x1a"
                                     "f,g\r\nh\r\n");
    const rq::SourceTable t = rq::SourceTable::load(path);
    EXPECT_EQ(t.rowCount(), 3u);
    EXPECT_EQ(t.colCount(), 3u);
    EXPECT_EQ(t.cell(1, 2), "e");
    EXPECT_EQ(t.fieldCount(2), 1u);
}

INSTANTIATE_TEST_SUITE_P(, HostileData, ::testing::ValuesIn(kDataCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

struct RefusedCase {
    const char* name;
    // Makes the object in `folder` and returns the path to read.
    std::function<std::string(const ScratchDir&)> make;
    int code;
    const char* message;
};

const RefusedCase kRefusedCases[] = {
#ifdef _WIN32
    {"NulDevice", [](const ScratchDir&) { return std::string("NUL"); }, rq::kIoAccessDenied,
     "ファイルへのアクセスが拒否されました"},
#else
    {"Fifo",
     [](const ScratchDir& f) {
         const std::string p = f / "pipe.csv";
         if (::mkfifo(p.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo failed";
         return p;
     },
     rq::kIoAccessDenied, "ファイルへのアクセスが拒否されました"},
    {"DevZero", [](const ScratchDir&) { return std::string("/dev/zero"); }, rq::kIoAccessDenied,
     "ファイルへのアクセスが拒否されました"},
#endif
    {"Folder", [](const ScratchDir& f) { return f / ""; }, rq::kIoAccessDenied,
     "ファイルへのアクセスが拒否されました"},
    {"PathThroughMissingFolder", [](const ScratchDir& f) { return f / "no-such-folder/a.csv"; },
     rq::kIoPathNotFound, "不正なファイル名です"},
    {"MissingFile", [](const ScratchDir& f) { return f / "missing.csv"; }, rq::kIoFileNotFound,
     "ファイルが見つかりません"},
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class HostileRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(HostileRefused, RefusedWithItsMessageInsteadOfReadForever) {
    const RefusedCase& rc = GetParam();
    ScratchDir folder;
    const std::string path = rc.make(folder);
    // A reader stuck in open() on the FIFO gets going once a writer comes
    // and goes.
    auto unblockFifo = [&] {
#ifndef _WIN32
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
#endif
    };
    const std::function<void()> reads[] = {
        [&] { rq::LockedReadFile file(path); },
        [&] { rq::SourceTable::load(path); },
        [&] { rq::readWholeFile(path); },
    };
    for (const auto& read : reads) {
        doesNotHang(
            [&] {
                try {
                    read();
                    ADD_FAILURE() << "read " << path << " without an error";
                } catch (const rq::EInOutError& e) {
                    EXPECT_EQ(e.code(), rc.code);
                    EXPECT_STREQ(e.what(), rc.message);
                    EXPECT_EQ(e.path(), path);
                }
            },
            unblockFifo);
    }
}

INSTANTIATE_TEST_SUITE_P(, HostileRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
