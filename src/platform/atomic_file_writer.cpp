#include "platform/atomic_file_writer.h"

#include <cstring>
#include <stdexcept>

#include "platform/interrupt.h"
#include "platform/io_error.h"

// The order of the opening and the commit, the buffer and the writer's
// state; the system's sides are posix/atomic_file_writer.cpp and
// win32/atomic_file_writer.cpp.

namespace rq {

namespace {
constexpr std::size_t kWriteBufferSize = std::size_t{1} << 20;
}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string target) : target_(std::move(target)), impl_(newImpl(target_)) {
    if (target_.empty()) throw EInOutError(kIoPathNotFound, target_);
    if (resolveStream()) return;
    const std::string folder = checkFolder();
    holdExisting();
    // A write killed earlier (SIGKILL, power loss) left its temporary file.
    sweepTemporaries(folder);
    makeTemporary(folder);
}

AtomicFileWriter::~AtomicFileWriter() = default;

template <typename Step>
void AtomicFileWriter::remembering(Step step) {
    try {
        step();
    } catch (const EInOutError& e) {
        failedCode_ = e.code();
        throw;
    }
}

void AtomicFileWriter::checkUsable() const {
    if (failedCode_ != 0) throw EInOutError(failedCode_, target_);
    if (committed_) throw std::logic_error("AtomicFileWriter used after commit");
}

void AtomicFileWriter::flushBuffer() {
    if (used_ == 0) return;
    const std::size_t n = used_;
    used_ = 0;
    remembering([&] { writeThrough(buffer_.get(), n); });
}

// Buffered; every write of the system is checked against its length.
void AtomicFileWriter::write(std::string_view bytes) {
    checkUsable();
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kWriteBufferSize);
    if (bytes.size() <= kWriteBufferSize - used_) {
        std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
        return;
    }
    flushBuffer();
    if (bytes.size() >= kWriteBufferSize) {
        remembering([&] { writeThrough(bytes.data(), bytes.size()); });
    } else {
        std::memcpy(buffer_.get(), bytes.data(), bytes.size());
        used_ = bytes.size();
    }
}

void AtomicFileWriter::commit() {
    checkUsable();
    flushBuffer();
    remembering([&] { replaceTarget(); });
    committed_ = true;
}

void AtomicFileWriter::replaceTarget() {
    if (isStream()) return;  // a stream has nothing to replace
    closeTemporary();
    // The last moment at which an interrupt can still keep the old file: a
    // signal that came during the last page or the flush is honoured here.
    if (const int sig = interruptSignal(); sig != 0) {
        discardTemporary();
        throw Interrupted{sig};
    }
    moveIntoPlace();
}

void writeWholeFile(const std::string& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

}  // namespace rq
