/*
 * Checks how a failed system call becomes a number, a short message and a longer explanation in
 * Japanese. ioCodeFromErrno turns errno, the operation and the path into a code, ioErrorText gives
 * the short text for it, and ioErrorCause explains it, for some codes by looking at what the path
 * leads to at that moment. throwIoError joins the first two steps and throws an EInOutError that
 * also keeps the path. The expected texts are compared byte for byte, so a change of wording has
 * to be made here as well.
 */
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/io_error.h"
#include "TestFiles.h"

namespace rq {
namespace {

TEST(IoErrorText, FixedTextPerCodeAndNumberedTextForTheRest) {
    const struct {
        // Codes without a text of their own, 0 and negative ones included, get the general text
        // with the number in brackets. 29 and 32 belong to these, although ioErrorCause does
        // explain them.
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
    // Neither file is created. The difference is the folder: this one exists, so ENOENT on opening
    // means a missing file (2), while the next has no folder and means a bad path (3).
    const std::string inFolder = dir / "file.csv";
    const std::string inMissingFolder = dir / "nofolder/file.csv";
    const struct {
        const char* name;
        int err;
        // The operation can change the answer for the same errno: EACCES is 5 when opening but 32
        // when locking, and EIO is 29 when writing but 30 when reading.
        IoOp op;
        // Matters for ENOENT, where the folder part is looked up. A bare name counts as being in
        // the current folder, and an empty one is a bad name.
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

// Expected for code 3 when the folder part gives no reason: it exists, is the current one, or the
// whole name is empty.
const char* const kBadName = "この名前はファイル名に使えません（長すぎる名前、使えない文字、循環するリンクなど）。";
// Expected for code 5 when the path leads to a regular file, or to nothing in a folder that can be
// written.
const char* const kDenied =
    "アクセスが許されていません。読み取り専用か権限のないファイルやフォルダ、"
    "またはシステムがたどることを拒むリンクです。"
    "権限を確かめるか、別のファイルや場所を選んでから、もう一度試してください。";

// The causes both front ends show: per code, and for 3 and 5 by what the
// name leads to now.
TEST(IoErrorCause, PlainWordsPerCodeAndWhatTheNameLeadsTo) {
    testing::ScratchDir dir;
    const std::string file = dir / "file.csv";
    // The file has to exist: it serves as a target the rights refuse and as a wrong folder in the
    // middle of a path.
    testing::writeFile(file, "a\r\n");
    const std::string folder = dir / "sub";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string readOnly = dir / "ro";
    // Without write bits, so for a new file in it the cause should name this folder and not the
    // file.
    ASSERT_EQ(::mkdir(readOnly.c_str(), 0555), 0);
    const std::string linkToFolder = dir / "link";
    ASSERT_EQ(::symlink(folder.c_str(), linkToFolder.c_str()), 0);
    const struct {
        const char* name;
        // Given by hand, with no real failure behind it. The function has to find the reason from
        // the code and the present state of the path.
        int code;
        std::string path;
        // Names the folder that should hold the file, even if one further up is missing too: for
        // no/such/x.csv it is no/such. An empty string means there is nothing to add to the short
        // text.
        std::string cause;
    } cases[] = {
        {"file not found", 2, dir / "nothing.csv", "このファイルはありません。名前と場所を確かめてください。"},
        {"missing folder", 3, dir / "no/such/x.csv", "フォルダ " + (dir / "no/such") + " がありません。"},
        {"missing folder, relative name", 3, "no-such-folder-here/x.csv",
         "フォルダ no-such-folder-here がありません。"},
        {"a file where a folder should be", 3, file + "/x.csv", file + " はフォルダではありません。"},
        {"a FIFO where a folder should be", 3, fifo + "/x.csv", fifo + " はフォルダではありません。"},
        {"bad name in an existing folder", 3, dir / std::string(300, 'n'), kBadName},
        {"bad name in the current folder", 3, std::string(300, 'n'), kBadName},
        {"empty name", 3, "", kBadName},
        {"a folder", 5, folder, "ファイルではなくフォルダです。"},
        {"a link to a folder", 5, linkToFolder, "ファイルではなくフォルダです。"},
        {"a FIFO", 5, fifo, "通常のファイルではありません（FIFO やデバイスなど）。"},
        {"a device", 5, "/dev/zero", "通常のファイルではありません（FIFO やデバイスなど）。"},
        {"a file the rights refuse", 5, file, kDenied},
        {"a file not yet there in a writable folder", 5, folder + "/new.twp", kDenied},
        {"a file not yet there in a read-only folder: the folder is named", 5, readOnly + "/new.twp",
         "フォルダ " + readOnly +
             " が書き込みを拒んでいます（読み取り専用か、書き込む権限がありません）。"
             "書き込めるフォルダを選ぶか、フォルダの権限を変えてから、もう一度試してください。"},
        {"too many open files", 4, file,
         "同時に開けるファイルの数の上限に達しています。ほかのプログラムを閉じてから、もう一度試してください。"},
        {"held by another program", 32, file,
         "別のプログラムがこのファイルを使っています。そのプログラムがファイルを閉じてから、もう一度試してください。"},
        {"disk full", 101, file,
         "ディスクに空きがないか、使える容量の上限に達しています。空きを作ってから、もう一度試してください。"},
        {"file size limit", 223, file, "ファイルの大きさの上限（ulimit -f やファイルシステムの上限）を超えます。"},
        {"device error on write", 29, file,
         "装置のエラーで書き込めませんでした（ディスクの故障、取り外されたメディアやネットワークドライブなど）。"},
        {"device error on read", 30, file,
         "装置のエラーで読み込めませんでした（ディスクの故障、取り外されたメディアやネットワークドライブなど）。"},
        {"broken pipe", 109, "-", "書き込み先のパイプが閉じられています（読む側のプログラムが終わっています）。"},
        {"an errno of its own: nothing to add", EXDEV, file, ""},
        {"no file failure", 106, file, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ioErrorCause(c.code, c.path), c.cause) << c.name;
}

// Japanese sentences end with "。": the table's texts hold no ASCII full
// stop, and each cause ends with the Japanese one.
TEST(IoErrorCause, EverySentenceEndsWithTheJapaneseFullStop) {
    const std::string stop = "。";
    int named = 0;
    // Scans a range wider than the known codes, so a cause added for another number in it is
    // checked without being listed.
    for (int code = -1; code <= 1300; ++code) {
        // The empty path keeps file names out of the text; a name such as x.csv would bring in an
        // ASCII full stop and fail the check below.
        const std::string cause = ioErrorCause(code, "");
        if (cause.empty()) continue;
        ++named;
        EXPECT_EQ(cause.find('.'), std::string::npos) << code;
        // Has to stop the test here: the sizes are unsigned, so for a shorter text the subtraction
        // in the next line would wrap around.
        ASSERT_GE(cause.size(), stop.size());
        EXPECT_EQ(cause.substr(cause.size() - stop.size()), stop) << code;
    }
    // Keeps the loop from passing on nothing, and has to change when a code gains or loses its
    // cause.
    EXPECT_EQ(named, 13);  // 2 3 4 5 29 30 31 32 59 100 101 109 223
}

TEST(EInOutError, MessageIsExactlyTheTextAndPathIsKept) {
    try {
        // Goes through the errno mapping, so ENOSPC comes out as 101, unlike the constructor
        // below, which takes the code as it is.
        throwIoError(ENOSPC, IoOp::Write, "/some/file.twp");
        // Without this a call that returned normally would skip the handler and the test would
        // pass.
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.code(), 101);
        // The message is the bare text: the path is not added to it and has to be asked for
        // through path().
        EXPECT_STREQ(e.what(), "ディスクがいっぱいです");
        EXPECT_EQ(e.path(), "/some/file.twp");
    }
    // 77 has no text of its own, so the message falls back to the numbered form.
    EXPECT_STREQ(EInOutError(77, "x").what(), "I/O エラー (77)");
}

}  // namespace
}  // namespace rq
