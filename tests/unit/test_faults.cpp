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

#include "platform/fault_injection.h"
#include "platform/io_error.h"
#include "platform/profile.h"
#include "project/ProjectWriter.h"
#include "source/SourceTable.h"
#include "test_platform_support.h"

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

const FaultCase kCases[] = {
    {"EIO once, replacing", EIO, rq::fault::Mode::Once, true},
    {"EIO from then on, replacing", EIO, rq::fault::Mode::FromThenOn, true},
    {"ENOSPC once, replacing", ENOSPC, rq::fault::Mode::Once, true},
    {"ENOSPC from then on, replacing", ENOSPC, rq::fault::Mode::FromThenOn, true},
    {"EIO from then on, creating", EIO, rq::fault::Mode::FromThenOn, false},
    {"ENOSPC once, creating", ENOSPC, rq::fault::Mode::Once, false},
};

// Runs `operation` with the n-th file call failing, for n = 1, 2, ... up to
// one past the number of calls a clean run makes. `checkError` judges the
// exception; `expected` is what a successful run leaves in the file.
void runFaultLoop(const FaultCase& fc, const std::string& fileName, std::string_view previous,
                  const std::function<void(const std::string& target)>& operation,
                  const std::function<void(const std::exception&)>& checkError,
                  const std::string& expected) {
    rq::testing::ScratchDir folder;
    const fs::path target = fs::path(folder.path()) / fileName;
    auto reset = [&] {
        fs::remove(target);
        if (fc.previousFile) put(target, previous);
    };

    // A clean run tells how many file calls the operation makes.
    reset();
    rq::fault::disarm();
    operation(target.string());
    const long calls = rq::fault::callsSinceArm();
    ASSERT_GT(calls, 2) << "the operation makes hardly any file calls: is the hook wired?";
    ASSERT_EQ(contentOf(target), expected);

    int failures = 0;
    for (long n = 1; n <= calls + 1; ++n) {
        SCOPED_TRACE("file call " + std::to_string(n) + " of " + std::to_string(calls) + " fails");
        reset();
        rq::fault::arm(n, fc.err, fc.mode);
        bool failed = false;
        try {
            operation(target.string());
        } catch (const std::exception& e) {
            failed = true;
            rq::fault::disarm();
            checkError(e);
        }
        rq::fault::disarm();

        if (failed) {
            ++failures;
            if (fc.previousFile) {
                EXPECT_EQ(contentOf(target), std::string(previous)) << "previous file changed";
            } else {
                EXPECT_FALSE(fs::exists(target)) << "a half-written file was left";
            }
        } else {
            EXPECT_EQ(contentOf(target), expected) << "a swallowed failure changed the bytes";
        }
        const std::vector<std::string> want =
            (failed && !fc.previousFile) ? std::vector<std::string>{} : std::vector<std::string>{fileName};
        EXPECT_EQ(rq::testing::listFolder(folder.path()), want) << "a temporary file was left in the folder";
        if (fc.mode == rq::fault::Mode::FromThenOn && n <= calls) {
            EXPECT_TRUE(failed) << "every call from " << n << " on failed, yet the write succeeded";
        }
        if (n == calls + 1) {
            EXPECT_FALSE(failed) << "no call failed, yet the write failed";
        }
    }
    EXPECT_GT(failures, 0);
}

// "Name,Text,Keys,Price" with one data row: a small project of one page.
const rq::SourceTable& smallTable() {
    static const rq::SourceTable t = rq::SourceTable::parse(
        std::string_view("Name,Text,Keys,Price\r\nApple,A red/fruit,fruit,120\r\n"));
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

class ProjectWriterFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ProjectWriterFaults, PreviousFileKeptAndIoErrorReported) {
    const FaultCase& fc = GetParam();
    StringSink sink;
    rq::writeProject(sink, smallTable(), smallInputs());
    ASSERT_NE(sink.bytes.find("//Page//\r\nHLP000001\r\n"), std::string::npos);

    runFaultLoop(
        fc, "help.twp", "an earlier project\r\n//End//\r\n",
        [](const std::string& target) { rq::writeProjectFile(target, smallTable(), smallInputs()); },
        [&](const std::exception& e) {
            const auto* io = dynamic_cast<const rq::EInOutError*>(&e);
            ASSERT_NE(io, nullptr) << "not an I/O error: " << e.what();
            EXPECT_EQ(std::string(io->what()), rq::ioErrorText(io->code()));
            if (fc.err == ENOSPC) {
                EXPECT_EQ(io->code(), rq::kIoDiskFull);
                EXPECT_STREQ(io->what(), "ディスクがいっぱいです");
            } else {
                // EIO is errno 5, which must not pass for "access denied".
                EXPECT_NE(io->code(), rq::kIoAccessDenied);
                EXPECT_EQ(std::string(io->what()).rfind("I/O エラー (", 0), 0u) << io->what();
            }
        },
        sink.bytes);
}

INSTANTIATE_TEST_SUITE_P(, ProjectWriterFaults, ::testing::ValuesIn(kCases),
                         [](const auto& tp) {
                             std::string n = tp.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

class SettingsWriteFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SettingsWriteFaults, PreviousFileKeptAndWriteErrorReported) {
    const FaultCase& fc = GetParam();
    const std::string previous =
        "[Other]\r\nA=1\r\n[TWPsub]\r\nCurFile=/old/a.csv\r\nTwpFile=/old/b.twp\r\n";
    const std::string expected =
        fc.previousFile ? "[Other]\r\nA=1\r\n[TWPsub]\r\nCurFile=/home/u/new.csv\r\nTwpFile=/old/b.twp\r\n"
                        : "[TWPsub]\r\nCurFile=/home/u/new.csv\r\n";
    std::string lastTarget;
    runFaultLoop(
        fc, "Inkmere", previous,
        [&](const std::string& target) {
            lastTarget = target;
            rq::profile::writeString(target, "TWPsub", "CurFile", "/home/u/new.csv");
        },
        [&](const std::exception& e) { EXPECT_EQ(std::string(e.what()), lastTarget + " に書き込めません"); },
        expected);
}

INSTANTIATE_TEST_SUITE_P(, SettingsWriteFaults, ::testing::ValuesIn(kCases),
                         [](const auto& tp) {
                             std::string n = tp.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
