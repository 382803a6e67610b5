#include <cerrno>
#include <gtest/gtest.h>
#include <string>

#include "platform/io_error.h"
#include "TestFiles.h"

namespace rq {
namespace {

TEST(IoErrorText, FixedTextPerCodeAndNumberedTextForTheRest) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {2, "ファイルが見つかりません"},
        {3, "不正なファイル名です"},
        {4, "オープンしたファイルが多すぎます"},
        {5, "ファイルへのアクセスが拒否されました"},
        {100, "ファイルの末尾以降を読み込みました"},
        {101, "ディスクがいっぱいです"},
        {106, "入力値が数値ではありません"},
        {32, "I/O エラー (32)"},
        {29, "I/O エラー (29)"},
        {0, "I/O エラー (0)"},
        {-1, "I/O エラー (-1)"},
        {123456, "I/O エラー (123456)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ioErrorText(c.code), c.text) << c.code;
}

TEST(IoCodeFromErrno, MapsEachCauseToItsCode) {
    testing::ScratchDir dir;
    const std::string inFolder = dir / "file.csv";
    const std::string inMissingFolder = dir / "nofolder/file.csv";
    const struct {
        const char* name;
        int err;
        IoOp op;
        std::string path;
        int code;
    } cases[] = {
        {"missing file in existing folder", ENOENT, IoOp::Open, inFolder, 2},
        {"missing folder", ENOENT, IoOp::Open, inMissingFolder, 3},
        {"create in existing folder but name missing", ENOENT, IoOp::Create, inFolder, 3},
        {"create in missing folder", ENOENT, IoOp::Create, inMissingFolder, 3},
        {"empty name", ENOENT, IoOp::Open, "", 3},
        {"relative name in current folder", ENOENT, IoOp::Open, "no-such-file-here", 2},
        {"part of path is a file", ENOTDIR, IoOp::Open, inFolder, 3},
        {"name too long", ENAMETOOLONG, IoOp::Open, inFolder, 3},
        {"link loop", ELOOP, IoOp::Open, inFolder, 3},
        {"too many open files", EMFILE, IoOp::Open, inFolder, 4},
        {"system file table full", ENFILE, IoOp::Create, inFolder, 4},
        {"permission", EACCES, IoOp::Open, inFolder, 5},
        {"not permitted", EPERM, IoOp::Rename, inFolder, 5},
        {"is a folder", EISDIR, IoOp::Open, inFolder, 5},
        {"read-only file system", EROFS, IoOp::Create, inFolder, 5},
        {"disk full", ENOSPC, IoOp::Write, inFolder, 101},
        {"quota", EDQUOT, IoOp::Sync, inFolder, 101},
        {"lock held elsewhere", EAGAIN, IoOp::Lock, inFolder, 32},
        {"lock held elsewhere (EACCES)", EACCES, IoOp::Lock, inFolder, 32},
        // errno numbers that equal a code with a text of its own must not
        // borrow that text: EIO is 5, EPIPE 32, ENETUNREACH 101.
        {"device error on write", EIO, IoOp::Write, inFolder, 29},
        {"device error on read", EIO, IoOp::Read, inFolder, 30},
        {"broken pipe", EPIPE, IoOp::Write, inFolder, 109},
        {"network down", ENETUNREACH, IoOp::Close, inFolder, 59},
        {"beyond the file size limit", EFBIG, IoOp::Write, inFolder, 223},
        {"other errno keeps its number", EXDEV, IoOp::Rename, inFolder, EXDEV},
        {"stale handle keeps its number", ESTALE, IoOp::Read, inFolder, ESTALE},
    };
    for (const auto& c : cases) EXPECT_EQ(ioCodeFromErrno(c.err, c.op, c.path), c.code) << c.name;
}

TEST(EInOutError, MessageIsExactlyTheTextAndPathIsKept) {
    try {
        throwIoError(ENOSPC, IoOp::Write, "/some/file.twp");
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.code(), 101);
        EXPECT_STREQ(e.what(), "ディスクがいっぱいです");
        EXPECT_EQ(e.path(), "/some/file.twp");
    }
    EXPECT_STREQ(EInOutError(77, "x").what(), "I/O エラー (77)");
}

}  // namespace
}  // namespace rq
