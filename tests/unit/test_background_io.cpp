// The reader that reads ahead and the sink that writes behind: the pieces
// and the bytes are the same as reading and writing in turn, failures reach
// the caller's thread, and nothing is read after a Ctrl-Z or written after
// a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "platform/io_error.h"
#include "project/WriteBehind.h"
#include "source/PieceReader.h"
#include "TestFiles.h"

using rq::testing::ScratchDir;
using rq::testing::writeFile;

namespace {

// Runs `body` with worker threads, then again as where none can be made
// (the jobs run on the caller's thread): the results must not differ.
void withAndWithoutThreads(const std::function<void()>& body) {
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "no worker threads" : "worker threads");
        rq::fault::refuseThreads(refuse);
        try {
            body();
        } catch (...) {
            rq::fault::refuseThreads(false);
            throw;
        }
        rq::fault::refuseThreads(false);
    }
}

struct Read {
    std::string bytes;            // the pieces, joined
    std::vector<char> lastBytes;  // of each piece but the last (a piece lives until the next)
    std::vector<std::size_t> ends;  // where each piece but the last ends in the file
    long fileCalls = 0;
};

Read readPieces(const std::string& path, rq::LineEnd rule, std::size_t bufferBytes) {
    Read r;
    rq::FileSource file(path);
    rq::fault::disarm();  // counts from here
    rq::PieceReader reader(file, rule, bufferBytes);
    for (;;) {
        const rq::PieceReader::Piece p = reader.next();
        EXPECT_EQ(p.offset, r.bytes.size());
        r.bytes.append(p.data, p.size);
        if (p.atEnd) break;
        EXPECT_GT(p.size, 0u);
        if (p.size > 0) r.lastBytes.push_back(p.data[p.size - 1]);
        r.ends.push_back(r.bytes.size());
    }
    r.fileCalls = rq::fault::callsSinceArm();
    const rq::PieceReader::Piece after = reader.next();
    EXPECT_TRUE(after.atEnd);
    EXPECT_EQ(after.size, 0u);
    EXPECT_EQ(after.offset, r.bytes.size());
    return r;
}

}  // namespace

// Each piece but the last ends at a line end; joined, they are the file up
// to its first Ctrl-Z, whatever the buffer and the line lengths.
TEST(PieceReader, PiecesEndAtLineEndsAndJoinToTheFile) {
    withAndWithoutThreads([&] {
        ScratchDir dir;
        std::string lines;
        for (std::size_t len : {0, 1, 63, 64, 65, 127, 128, 129, 700, 5000, 3, 0, 70000, 2})
            lines += std::string(len, 'x') + "\r\n";
        const struct Case {
            const char* name;
            std::string bytes;
            std::string expected;
            rq::LineEnd rule;
        } cases[] = {
            {"CR LF lines", lines, lines, rq::LineEnd::Cr},
            {"LF lines", "a\nbb\n" + std::string(300, 'c') + "\nd", "a\nbb\n" + std::string(300, 'c') + "\nd",
             rq::LineEnd::Lf},
            {"Ctrl-Z ends it", lines + "tail\x1a" + "after\r\n", lines + "tail", rq::LineEnd::Cr},
            {"empty", "", "", rq::LineEnd::Cr},
            {"no line end at all", std::string(10000, 'y'), std::string(10000, 'y'), rq::LineEnd::Cr},
        };
        for (const Case& c : cases) {
            writeFile(dir / "s.csv", c.bytes);
            const char eol = c.rule == rq::LineEnd::Lf ? '\n' : '\r';
            for (std::size_t buffer : {64, 100, 4096, 1 << 20}) {
                SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(buffer));
                const Read r = readPieces(dir / "s.csv", c.rule, buffer);
                EXPECT_EQ(r.bytes, c.expected);
                for (const char last : r.lastBytes) EXPECT_EQ(last, eol);
            }
        }
    });
}

// Under the LF rule an LF inside quotes ends no line: a piece ends only
// where a row does, however the reads cut the quoted breaks, and where the
// unfinished line before a read already holds quoted breaks.
TEST(PieceReader, UnderTheLfRuleAPieceEndsOnlyWhereARowDoes) {
    withAndWithoutThreads([&] {
        ScratchDir dir;
        std::string breaks;
        for (int i = 0; i < 700; ++i) breaks += std::string(i % 9, 'x') + "\n";
        const std::string rows[] = {
            "h1,h2\n", "1,\"a\nb\"\n", "2,\"" + breaks + "\"\n", "3,\"q\"\"\n\"\"z\"\n", "4,plain\n",
            "\"\n\",\"\n\n\"\n", "5," + std::string(150, 'p') + "\n", "6,\"\"\n", "7,\"" + breaks + "\"\n"};
        std::string bytes;
        std::vector<std::size_t> rowEnds;
        for (const std::string& row : rows) {
            bytes += row;
            rowEnds.push_back(bytes.size());
        }
        writeFile(dir / "s.csv", bytes);
        for (std::size_t buffer : {64, 100, 4096, 1 << 20}) {
            SCOPED_TRACE("buffer " + std::to_string(buffer));
            const Read r = readPieces(dir / "s.csv", rq::LineEnd::Lf, buffer);
            EXPECT_EQ(r.bytes, bytes);
            for (const std::size_t end : r.ends)
                EXPECT_NE(std::find(rowEnds.begin(), rowEnds.end(), end), rowEnds.end()) << "a piece ends at " << end;
        }
    });
}

// A line far longer than the buffer is read with reads that grow with it:
// a reader that read it a buffer at a time (or copied its start once per
// read) would make thousands of calls here.
TEST(PieceReader, ALongLineTakesFewReads) {
    withAndWithoutThreads([&] {
        ScratchDir dir;
        const std::string line(std::size_t{4} << 20, 'z');
        writeFile(dir / "s.csv", "h\r\n" + line + "\r\nlast\r\n");
        const Read r = readPieces(dir / "s.csv", rq::LineEnd::Cr, 64);
        EXPECT_EQ(r.bytes, "h\r\n" + line + "\r\nlast\r\n");
        EXPECT_LT(r.fileCalls, 64) << "file calls for a 4 MiB line through a 64-byte buffer";
    });
}

// A read that fails on the reader's thread reaches the caller with the
// file's name, at every read of the file; the reader can be dropped then.
TEST(PieceReader, AFailedReadReachesTheCaller) {
    withAndWithoutThreads([&] {
        ScratchDir dir;
        std::string bytes;
        for (int i = 0; i < 200; ++i) bytes += "row," + std::to_string(i) + "\r\n";
        writeFile(dir / "s.csv", bytes);
        const long calls = readPieces(dir / "s.csv", rq::LineEnd::Cr, 256).fileCalls;
        ASSERT_GT(calls, 3);
        for (long n = 1; n <= calls; ++n) {
            SCOPED_TRACE("read " + std::to_string(n) + " fails");
            rq::FileSource file(dir / "s.csv");
            rq::PieceReader reader(file, rq::LineEnd::Cr, 256);
            rq::fault::arm(n, EIO);
            std::string got;
            try {
                for (;;) {
                    const rq::PieceReader::Piece p = reader.next();
                    got.append(p.data, p.size);
                    if (p.atEnd) break;
                }
                ADD_FAILURE() << "no failure reported";
            } catch (const rq::EInOutError& e) {
                EXPECT_EQ(e.path(), dir / "s.csv");
                EXPECT_EQ(bytes.compare(0, got.size(), got), 0)
                    << "the pieces before the failure are the file's";
            }
            rq::fault::disarm();
        }
    });
}

namespace {

// Records what reaches it; fails on its `failAt`-th write (from 1).
class RecordingSink final : public rq::ByteSink {
public:
    explicit RecordingSink(int failAt = 0) : failAt_(failAt) {}
    void write(std::string_view bytes) override {
        threads_.push_back(std::this_thread::get_id());
        if (++writes_ == failAt_) throw rq::EInOutError(rq::kIoDiskFull, "out.twp");
        bytes_.append(bytes);
    }
    const std::string& bytes() const { return bytes_; }
    int writes() const { return writes_; }
    // The thread of each write.
    const std::vector<std::thread::id>& threads() const { return threads_; }

private:
    int failAt_;
    int writes_ = 0;
    std::string bytes_;
    std::vector<std::thread::id> threads_;
};

}  // namespace

// Posts are written on the sink's thread, or on the caller's where no
// thread can be made; either way in the order of the calls.
TEST(WriteBehindSink, KeepsTheOrderOfPostsAndWrites) {
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "no worker threads" : "worker threads");
        rq::fault::refuseThreads(refuse);
        RecordingSink target;
        {
            rq::WriteBehindSink sink(target);
            std::string a = "first;", b = "second;";
            sink.post(a);
            sink.write("third;");  // after what was posted before it
            sink.post(b);
            sink.post("");
            sink.drain();
            a = b = "changed";  // handed back after drain()
            sink.post("fourth");
        }  // the last post is written before the sink is gone
        rq::fault::refuseThreads(false);
        EXPECT_EQ(target.bytes(), "first;third;second;fourth");
        ASSERT_EQ(target.threads().size(), 4u);
        const auto caller = std::this_thread::get_id();
        EXPECT_EQ(target.threads()[1], caller);  // write() is the caller's
        EXPECT_EQ(target.threads()[0] == caller, refuse);
        EXPECT_EQ(target.threads()[3] == caller, refuse);
    }
}

// The target's failure comes back from the next call, and every later one;
// nothing posted after it reaches the target.
TEST(WriteBehindSink, AFailureIsReportedAndStopsTheWrites) {
    withAndWithoutThreads([&] {
        for (int failAt : {1, 2, 3}) {
            SCOPED_TRACE("write " + std::to_string(failAt) + " fails");
            RecordingSink target(failAt);
            rq::WriteBehindSink sink(target);
            int thrown = 0;
            for (const char* piece : {"a", "b", "c", "d", "e"}) {
                try {
                    sink.post(piece);
                } catch (const rq::EInOutError& e) {
                    ++thrown;
                    EXPECT_EQ(e.code(), rq::kIoDiskFull);
                }
            }
            EXPECT_THROW(sink.drain(), rq::EInOutError);
            EXPECT_THROW(sink.write("f"), rq::EInOutError);
            EXPECT_EQ(target.writes(), failAt);
            EXPECT_EQ(target.bytes(), std::string("abcde").substr(0, static_cast<std::size_t>(failAt - 1)));
            EXPECT_EQ(thrown, 5 - failAt);
        }
    });
}
