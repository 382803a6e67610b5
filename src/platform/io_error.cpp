#include "platform/io_error.h"

#include <cstdio>
#include <string_view>

#include "platform/io_codes.h"
#include "platform/path_names.h"

namespace rq {

bool io_code::hasTextOfItsOwn(int code) {
    switch (code) {
        case kIoFileNotFound:
        case kIoPathNotFound:
        case kIoTooManyOpenFiles:
        case kIoAccessDenied:
        case kIoSharingViolation:
        case kIoReadPastEnd:
        case kIoDiskFull:
        case kIoNotNumeric:
            return true;
        default:
            return false;
    }
}

std::string ioErrorText(int code) {
    switch (code) {
        case kIoFileNotFound:
            return "ファイルが見つかりません";
        case kIoPathNotFound:
            return "不正なファイル名です";
        case kIoTooManyOpenFiles:
            return "オープンしたファイルが多すぎます";
        case kIoAccessDenied:
            return "ファイルへのアクセスが拒否されました";
        case kIoReadPastEnd:
            return "ファイルの末尾以降を読み込みました";
        case kIoDiskFull:
            return "ディスクがいっぱいです";
        case kIoNotNumeric:
            return "入力値が数値ではありません";
        default: {
            char text[48];
            std::snprintf(text, sizeof text, "I/O エラー (%d)", code);
            return text;
        }
    }
}

namespace {

using io_code::PathKind;

// When a row of the cause table applies, beyond its code.
enum class When {
    Always,
    FolderMissing,     // the folder part of the name does not exist
    FolderIsNoFolder,  // the folder part names a file or a device
    IsFolder,          // the name itself leads to a folder
    NotRegular,        // ... to a FIFO, a device or the like
    FolderReadOnly,    // the folder takes no new file, and the file itself is not what refused
};

struct Cause {
    int code;
    When when;
    const char* text;  // "{folder}" stands for the folder part of the name
};

// The causes, one table for both front ends; for a code, the first row
// whose condition holds. Every sentence ends with "。".
constexpr Cause kCauses[] = {
    {kIoFileNotFound, When::Always, "このファイルはありません。名前と場所を確かめてください。"},
    {kIoPathNotFound, When::FolderMissing, "フォルダ {folder} がありません。"},
    {kIoPathNotFound, When::FolderIsNoFolder, "{folder} はフォルダではありません。"},
    {kIoPathNotFound, When::Always,
     "この名前はファイル名に使えません（長すぎる名前、使えない文字、循環するリンクなど）。"},
    {kIoTooManyOpenFiles, When::Always,
     "同時に開けるファイルの数の上限に達しています。ほかのプログラムを閉じてから、もう一度試してください。"},
    {kIoAccessDenied, When::IsFolder, "ファイルではなくフォルダです。"},
    {kIoAccessDenied, When::NotRegular, "通常のファイルではありません（FIFO やデバイスなど）。"},
    {kIoAccessDenied, When::FolderReadOnly,
     "フォルダ {folder} が書き込みを拒んでいます（読み取り専用か、書き込む権限がありません）。"
     "書き込めるフォルダを選ぶか、フォルダの権限を変えてから、もう一度試してください。"},
    {kIoAccessDenied, When::Always,
     "アクセスが許されていません。読み取り専用か権限のないファイルやフォルダ、"
     "またはシステムがたどることを拒むリンクです。"
     "権限を確かめるか、別のファイルや場所を選んでから、もう一度試してください。"},
    {io_code::kWriteFault, When::Always,
     "装置のエラーで書き込めませんでした（ディスクの故障、取り外されたメディアやネットワークドライブなど）。"},
    {io_code::kReadFault, When::Always,
     "装置のエラーで読み込めませんでした（ディスクの故障、取り外されたメディアやネットワークドライブなど）。"},
    {io_code::kGeneralFailure, When::Always, "装置かシステムが操作を終えられませんでした。"},
    {kIoSharingViolation, When::Always,
     "別のプログラムがこのファイルを使っています。そのプログラムがファイルを閉じてから、もう一度試してください。"},
    {io_code::kNetworkError, When::Always, "ネットワークのエラーです。接続を確かめてください。"},
    {kIoReadPastEnd, When::Always, "ファイルが途中で終わっています。"},
    {kIoDiskFull, When::Always,
     "ディスクに空きがないか、使える容量の上限に達しています。空きを作ってから、もう一度試してください。"},
    {io_code::kBrokenPipe, When::Always, "書き込み先のパイプが閉じられています（読む側のプログラムが終わっています）。"},
    {io_code::kFileTooLarge, When::Always,
     "ファイルの大きさの上限（ulimit -f やファイルシステムの上限）を超えます。"},
};

bool holds(When when, const std::string& path) {
    switch (when) {
        case When::Always:
            return true;
        case When::FolderMissing:
            return !path.empty() && io_code::pathKind(folderOf(path)) == PathKind::Missing;
        case When::FolderIsNoFolder: {
            if (path.empty()) return false;
            const PathKind kind = io_code::pathKind(folderOf(path));
            return kind == PathKind::RegularFile || kind == PathKind::Other;
        }
        case When::IsFolder:
            return !path.empty() && io_code::pathKind(path) == PathKind::Folder;
        case When::NotRegular:
            return !path.empty() && io_code::pathKind(path) == PathKind::Other;
        case When::FolderReadOnly:
            return !path.empty() && io_code::folderRefusesWriting(folderOf(path)) && io_code::readableOrMissing(path);
    }
    return false;
}

std::string withFolder(std::string_view text, const std::string& path) {
    constexpr std::string_view kFolder = "{folder}";
    std::string out(text);
    if (const std::size_t at = out.find(kFolder); at != std::string::npos)
        out.replace(at, kFolder.size(), folderOf(path));
    return out;
}

}  // namespace

std::string ioErrorCause(int code, const std::string& path) {
    for (const Cause& c : kCauses)
        if (c.code == code && holds(c.when, path)) return withFolder(c.text, path);
    return {};
}

EInOutError::EInOutError(int code, std::string path)
    : std::runtime_error(ioErrorText(code)), code_(code), path_(std::move(path)) {}

}  // namespace rq
