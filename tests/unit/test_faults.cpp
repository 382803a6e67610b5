// Whole-file writes under injected I/O failures. For every file call the
// operation makes (open, write, fsync, rename, close, ...), the call is made
// to fail — once, or from then on — and each time:
//  - the failure reaches the caller with the message the user will see;
//  - the file that was there before is byte for byte as it was (or still
//    absent when there was none);
//  - nothing else is left in the folder (no temporary file).
// A run in which a failure is absorbed must still write the right bytes, and
// once the failing call lies past the operation's last call it succeeds.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "platform/io_error.h"
#include "platform/profile.h"
#include "project/ProjectWriter.h"
#include "source/SourceTable.h"
#include "MemoryTable.h"
#include "FaultLoop.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> contentOf(const fs::path& p) {
    if (!fs::exists(p)) return std::nullopt;
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void put(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

struct FaultCase {
    const char* name;
    int err;
    rq::fault::Mode mode;
    bool previousFile;  // a file of that name exists before the write
};

// The system's own codes for a device error and a full disk.
#ifdef _WIN32
constexpr int kDeviceError = ERROR_IO_DEVICE;
constexpr int kNoSpace = ERROR_DISK_FULL;
#else
constexpr int kDeviceError = EIO;
constexpr int kNoSpace = ENOSPC;
#endif

const FaultCase kCases[] = {
    {"EIO once, replacing", kDeviceError, rq::fault::Mode::Once, true},
    {"EIO from then on, replacing", kDeviceError, rq::fault::Mode::FromThenOn, true},
    {"ENOSPC once, replacing", kNoSpace, rq::fault::Mode::Once, true},
    {"ENOSPC from then on, replacing", kNoSpace, rq::fault::Mode::FromThenOn, true},
    {"EIO from then on, creating", kDeviceError, rq::fault::Mode::FromThenOn, false},
    {"ENOSPC once, creating", kNoSpace, rq::fault::Mode::Once, false},
};

// "Name,Text,Keys,Price" with one data row: a small project of one page.
const rq::SourceTable& smallTable() {
    static const rq::SourceTable t =
        rq::testing::tableOf(std::string_view("Name,Text,Keys,Price\r\nApple,A red/fruit,fruit,120\r\n"));
    return t;
}

rq::PageInputs smallInputs() {
    rq::PageInputs in;
    in.title = "Fruit";
    in.copyright = "(C) 2026";
    in.lineBreakText = "/";
    return in;
}

class StringSink : public rq::ByteSink {
public:
    std::string bytes;
    void write(std::string_view b) override { bytes.append(b); }
};

std::string smallProject() {
    StringSink sink;
    rq::writeProject(sink, smallTable(), smallInputs());
    return sink.bytes;
}

// One whole-file write the user's data goes through.
struct Operation {
    const char* name;
    const char* fileName;
    std::string previous;         // the file's bytes before, when there is one
    std::string expected;         // after a clean run that replaced `previous`
    std::string expectedCreated;  // after a clean run that made the file
    std::function<void(const std::string& target)> run;
    // Judges the exception a failed run threw on `target`.
    std::function<void(const std::exception&, const std::string& target, const FaultCase&)> checkError;
    // At least this many of the calls must be able to fail, when replacing a
    // file and when making one (a write that first reads the old file counts
    // those calls too): a call that escapes the count shows up here.
    int minFailuresReplacing;
    int minFailuresCreating;
    unsigned previousMode;  // the earlier file's mode, which a failed write keeps
};

void expectIoErrorFor(const std::exception& e, const std::string& target, const FaultCase& fc) {
    const auto* io = dynamic_cast<const rq::EInOutError*>(&e);
    ASSERT_NE(io, nullptr) << "not an I/O error: " << e.what();
    EXPECT_EQ(std::string(io->what()), rq::ioErrorText(io->code()));
    EXPECT_EQ(io->path(), target);
    if (fc.err == kNoSpace) {
        EXPECT_EQ(io->code(), rq::kIoDiskFull);
        EXPECT_STREQ(io->what(), "ディスクがいっぱいです");
    } else {
        // EIO is errno 5, which must not pass for "access denied"; the
        // Win32 device error has no text of its own either.
        EXPECT_NE(io->code(), rq::kIoAccessDenied);
        EXPECT_EQ(std::string(io->what()).rfind("I/O エラー (", 0), 0u) << io->what();
    }
}

void expectSettingsWriteError(const std::exception& e, const std::string& target, const FaultCase&) {
    EXPECT_EQ(std::string(e.what()), target + " に書き込めません");
}

// Two megabytes and a few bytes: more than the writer's buffer holds.
const std::string& largeContent() {
    static const std::string bytes = rq::testing::junkBytes((2u << 20) + 5, 6);
    return bytes;
}

// The file calls of a whole-file write that can fail, replacing a file and
// making one. POSIX: open and lock of the previous file, mkstemp, its lock,
// fchmod, write, fsync, close, rename. Windows: open of the previous file,
// making the temporary file, write, flush, close, move.
#ifdef _WIN32
constexpr int kWriteCallsReplacing = 6;
constexpr int kWriteCallsCreating = 5;
#else
constexpr int kWriteCallsReplacing = 8;
constexpr int kWriteCallsCreating = 6;
#endif

const Operation kOperations[] = {
    {"WholeFileWrite", "target.twp", "previous\r\n", largeContent(), largeContent(),
     [](const std::string& target) { rq::writeWholeFile(target, largeContent()); }, expectIoErrorFor,
     kWriteCallsReplacing, kWriteCallsCreating, 0640},
    {"ProjectWriter", "help.twp", "an earlier project\r\n//End//\r\n", smallProject(), smallProject(),
     [](const std::string& target) { rq::writeProjectFile(target, smallTable(), smallInputs()); },
     expectIoErrorFor, 1, 1, 0644},
    // The settings file is read before it is replaced: the read's calls and
    // the replace's calls can all fail.
    {"SettingsWrite", "Inkmere", "[Other]\r\nA=1\r\n[TWPsub]\r\nCurFile=/old/a.csv\r\nTwpFile=/old/b.twp\r\n",
     "[Other]\r\nA=1\r\n[TWPsub]\r\nCurFile=/home/u/new.csv\r\nTwpFile=/old/b.twp\r\n",
     "[TWPsub]\r\nCurFile=/home/u/new.csv\r\n",
     [](const std::string& target) {
         rq::profile::writeString(target, "TWPsub", "CurFile", "/home/u/new.csv");
     },
     expectSettingsWriteError, kWriteCallsReplacing, 1, 0644},
};

// Runs the operation with the n-th file call failing, for n = 1, 2, ... up
// to one past the number of calls a clean run makes.
void runFaultLoop(const Operation& op, const FaultCase& fc) {
    rq::testing::ScratchDir folder;
    const fs::path target = fs::path(folder.path()) / op.fileName;
    const std::string expected = fc.previousFile ? op.expected : op.expectedCreated;
    auto reset = [&] {
        fs::remove(target);
        if (fc.previousFile) {
            put(target, op.previous);
            fs::permissions(target, static_cast<fs::perms>(op.previousMode));
        }
    };

    // A clean run tells how many file calls the operation makes.
    reset();
    const long calls = rq::testing::countFileCalls([&] { op.run(target.string()); });
    ASSERT_GT(calls, 2) << "the operation makes hardly any file calls: is the hook wired?";
    ASSERT_EQ(contentOf(target), expected);

    int failures = 0;
    rq::testing::forEachFailingCall(1, calls + 1, fc.err, fc.mode, [&](long n) {
        reset();
        bool failed = false;
        try {
            op.run(target.string());
        } catch (const std::exception& e) {
            failed = true;
            rq::fault::disarm();
            op.checkError(e, target.string(), fc);
        }
        rq::fault::disarm();

        if (failed) {
            ++failures;
            if (fc.previousFile) {
                EXPECT_EQ(contentOf(target), op.previous) << "previous file changed";
#ifndef _WIN32
                EXPECT_EQ(rq::testing::modeOf(target.string()), op.previousMode)
                    << "previous file's mode changed";
#endif
            } else {
                EXPECT_FALSE(fs::exists(target)) << "a half-written file was left";
            }
        } else {
            EXPECT_EQ(contentOf(target), expected) << "a swallowed failure changed the bytes";
        }
        const std::vector<std::string> want =
            (failed && !fc.previousFile) ? std::vector<std::string>{} : std::vector<std::string>{op.fileName};
        EXPECT_EQ(rq::testing::listFolder(folder.path()), want) << "a temporary file was left in the folder";
        if (fc.mode == rq::fault::Mode::FromThenOn && n <= calls) {
            EXPECT_TRUE(failed) << "every call from " << n << " on failed, yet the write succeeded";
        }
        if (n == calls + 1) {
            EXPECT_FALSE(failed) << "no call failed, yet the write failed";
        }
    });
    EXPECT_GE(failures, fc.previousFile ? op.minFailuresReplacing : op.minFailuresCreating);
    EXPECT_GT(failures, 0);
}

TEST(FaultLoop, TheSmallProjectHasItsPage) {
    EXPECT_NE(smallProject().find("//Page//\r\nHLP000001\r\n"), std::string::npos);
}

using FaultRow = std::tuple<const Operation*, const FaultCase*>;

class WholeFileWriteFaults : public ::testing::TestWithParam<FaultRow> {};

// For every operation and every way its calls can fail:
//  - the failure reaches the caller with the message the user will see;
//  - the file that was there before is byte for byte as it was (or still
//    absent when there was none);
//  - nothing else is left in the folder (no temporary file).
TEST_P(WholeFileWriteFaults, PreviousFileKeptAndErrorReported) {
    const auto [op, fc] = GetParam();
    runFaultLoop(*op, *fc);
}

std::vector<const Operation*> operations() {
    std::vector<const Operation*> out;
    for (const Operation& op : kOperations) out.push_back(&op);
    return out;
}

std::vector<const FaultCase*> faultCases() {
    std::vector<const FaultCase*> out;
    for (const FaultCase& fc : kCases) out.push_back(&fc);
    return out;
}

INSTANTIATE_TEST_SUITE_P(, WholeFileWriteFaults,
                         ::testing::Combine(::testing::ValuesIn(operations()),
                                            ::testing::ValuesIn(faultCases())),
                         [](const auto& tp) {
                             std::string n =
                                 std::string(std::get<0>(tp.param)->name) + "_" + std::get<1>(tp.param)->name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
