#include "platform/io_error.h"

#include <cstdio>

#include "platform/io_codes.h"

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

EInOutError::EInOutError(int code, std::string path)
    : std::runtime_error(ioErrorText(code)), code_(code), path_(std::move(path)) {}

}  // namespace rq
