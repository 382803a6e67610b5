// Replacing whole files on Windows: the bytes go to
// ".<name>.rowquill-XXXXXX.tmp" (temp_names.h) in the target's folder,
// opened so that nobody else may open it; commit() flushes it to the disk
// and moves it over the target with MoveFileExW
// (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). Until then the
// existing target is held open for writing with FILE_SHARE_READ, which
// keeps other writers out as the POSIX side's write lock does. Any failure
// removes the temporary file and leaves the target as it was.
#include "platform/atomic_file_writer.h"

#include "platform/io_error.h"
#include "platform/path_names.h"
#include "platform/temp_names.h"
#include "platform/win32/win_calls.h"

namespace rq {

namespace {

constexpr int kNameTries = 100;

[[noreturn]] void failWith(DWORD err, IoOp op, const std::string& target) {
    throwIoError(static_cast<int>(err), op, target);
}

// `folder` and `name` joined by one "\".
std::string inFolder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/' || folder.back() == ':'))
        return folder + name;
    return folder + "\\" + name;
}

// Six letters or digits that differ from call to call and process to
// process. Only uniqueness matters: the file is made with CREATE_NEW.
std::string tempSuffix() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator per thread: writers on two threads never share state.
    thread_local std::uint64_t state = 0;
    if (state == 0) {
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        state = static_cast<std::uint64_t>(now.QuadPart) ^ (std::uint64_t{::GetCurrentProcessId()} << 32) ^
                (std::uint64_t{::GetCurrentThreadId()} << 16) ^ 0x9E3779B97F4A7C15ull;
    }
    std::string out(temp_names::kSuffixLength, 'a');
    for (char& c : out) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = kAlphabet[state % (sizeof kAlphabet - 1)];
    }
    return out;
}

// Removes the temporary files that an earlier write of the same target left
// when it was killed: only names of ours (temp_names.h) that are plain files,
// neither folders nor links. A writer that still lives holds its file open
// without letting anyone delete it, so the delete fails for it and it stays;
// so it does for a read-only file or one we may not delete.
void removeStaleTemporaries(const std::string& folder, const std::string& prefix) {
    WIN32_FIND_DATAW found{};
    const std::wstring widePrefix = win::widen(prefix);
    HANDLE search = ::FindFirstFileW(win::widen(inFolder(folder, prefix + "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring_view name(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            !temp_names::isTemporaryName(name, std::wstring_view(widePrefix)))
            continue;
        // Opened for deleting, so a writer that still holds its file (no
        // delete sharing) keeps it; removed only with a single link.
        win::HandleGuard file(::CreateFileW(win::widen(inFolder(folder, win::narrow(name))).c_str(),
                                            DELETE | FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (file.get() == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(file.get(), &info) ||
            info.nNumberOfLinks != 1)
            continue;
        FILE_DISPOSITION_INFO dispose{};
        dispose.DeleteFile = TRUE;
        ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &dispose, sizeof dispose);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

}  // namespace

struct AtomicFileWriter::Impl {
    std::string target;      // the name the caller gave, for messages
    std::string tempPath{};  // empty once moved or removed
    HANDLE temp = INVALID_HANDLE_VALUE;
    HANDLE old = INVALID_HANDLE_VALUE;     // the existing target, held for writing
    HANDLE stream = INVALID_HANDLE_VALUE;  // standard output

    HANDLE out() const { return stream != INVALID_HANDLE_VALUE ? stream : temp; }

    // Closes and removes the temporary file. Straight system calls: cleaning
    // up must work even when every counted call fails.
    void discard() {
        if (temp != INVALID_HANDLE_VALUE) ::CloseHandle(temp);
        temp = INVALID_HANDLE_VALUE;
        if (!tempPath.empty()) ::DeleteFileW(win::widen(tempPath).c_str());
        tempPath.clear();
        releaseOld();
    }

    void releaseOld() {
        if (old != INVALID_HANDLE_VALUE) ::CloseHandle(old);
        old = INVALID_HANDLE_VALUE;
    }

    [[noreturn]] void fail(IoOp op) {
        const int code = ioCodeFromWin32(::GetLastError(), op);
        discard();
        throw EInOutError(code, target);
    }

    void createTemporary(const std::string& folder) {
        for (int attempt = 0;; ++attempt) {
            const std::string path = inFolder(folder, temp_names::nameFor(target, tempSuffix()));
            temp = win::createFile(path, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
            if (temp != INVALID_HANDLE_VALUE) {
                tempPath = path;
                return;
            }
            const DWORD err = ::GetLastError();
            if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || attempt >= kNameTries)
                fail(IoOp::Create);
        }
    }

    ~Impl() { discard(); }
};

void AtomicFileWriter::ImplDelete::operator()(Impl* impl) const noexcept { delete impl; }

AtomicFileWriter::Impl* AtomicFileWriter::newImpl(const std::string& target) { return new Impl{target}; }

bool AtomicFileWriter::resolveStream() {
    if (target_ != "-") return false;
    Impl& d = *impl_;
    d.stream = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (d.stream == INVALID_HANDLE_VALUE || d.stream == nullptr) throw EInOutError(kIoAccessDenied, target_);
    return true;
}

std::string AtomicFileWriter::checkFolder() {
    const std::string folder = folderOf(target_);
    const DWORD folderAttributes = ::GetFileAttributesW(win::widen(folder).c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES) failWith(::GetLastError(), IoOp::Create, target_);
    if ((folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) throw EInOutError(kIoPathNotFound, target_);
    return folder;
}

void AtomicFileWriter::holdExisting() {
    Impl& d = *impl_;
    const DWORD attributes = ::GetFileAttributesW(win::widen(target_).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // A read-only file is refused by its attribute, also where the open
        // itself would pass it (an administrator, Wine run as root).
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
            throw EInOutError(kIoAccessDenied, target_);
        // Opened for writing without truncation: the open fails exactly where
        // rewriting the file in place would (read-only, held by another
        // writer or reader), and it keeps other writers out until commit.
        d.old =
            win::createFile(target_, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        if (d.old == INVALID_HANDLE_VALUE) d.fail(IoOp::Open);
        if (::GetFileType(d.old) != FILE_TYPE_DISK) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            d.fail(IoOp::Open);
        }
    } else if (const DWORD err = ::GetLastError(); err != ERROR_FILE_NOT_FOUND) {
        failWith(err, IoOp::Create, target_);
    }
}

void AtomicFileWriter::sweepTemporaries(const std::string& folder) {
    removeStaleTemporaries(folder, temp_names::prefixFor(target_));
}

void AtomicFileWriter::makeTemporary(const std::string& folder) { impl_->createTemporary(folder); }

bool AtomicFileWriter::isStream() const noexcept { return impl_->stream != INVALID_HANDLE_VALUE; }

bool AtomicFileWriter::canCreateBeside(const std::string& target) {
    Impl probe{target};
    try {
        probe.createTemporary(folderOf(target));
    } catch (const EInOutError&) {
        return false;
    }
    ::CloseHandle(probe.temp);
    probe.temp = INVALID_HANDLE_VALUE;
    const bool removed = ::DeleteFileW(win::widen(probe.tempPath).c_str()) != 0;
    probe.tempPath.clear();
    return removed;
}

void AtomicFileWriter::writeThrough(const char* bytes, std::size_t n) {
    Impl& d = *impl_;
    if (!win::writeFull(d.out(), bytes, n)) d.fail(IoOp::Write);
}

void AtomicFileWriter::closeTemporary() {
    Impl& d = *impl_;
    if (!win::flushFile(d.temp)) d.fail(IoOp::Sync);
    HANDLE temp = d.temp;
    d.temp = INVALID_HANDLE_VALUE;
    if (!win::closeFile(temp)) d.fail(IoOp::Close);
}

void AtomicFileWriter::discardTemporary() noexcept { impl_->discard(); }

void AtomicFileWriter::moveIntoPlace() {
    Impl& d = *impl_;
    // Our own hold on the target ends here, so that the move can replace it;
    // a hold of another process makes the move fail and keeps the file.
    d.releaseOld();
    if (!win::replaceWith(d.tempPath, target_)) d.fail(IoOp::Rename);
    d.tempPath.clear();
}

bool isSameFile(const std::string& a, const std::string& b) {
    auto identity = [](HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
        return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetFileInformationByHandle(h, &info) != 0;
    };
    auto open = [](const std::string& name) {
        return ::CreateFileW(win::widen(name).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    };
    win::HandleGuard first(open(a));
    BY_HANDLE_FILE_INFORMATION ia{};
    if (!identity(first.get(), ia)) return false;
    BY_HANDLE_FILE_INFORMATION ib{};
    if (b == "-") {
        if (!identity(::GetStdHandle(STD_OUTPUT_HANDLE), ib)) return false;
    } else {
        win::HandleGuard second(open(b));
        if (!identity(second.get(), ib)) return false;
    }
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

bool isStreamTarget(const std::string& target) { return target == "-"; }

}  // namespace rq
