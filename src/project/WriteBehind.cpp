/*
 * Each call drains first, so writes to the target never overlap and a kept failure stops later
 * ones.
 */
#include "project/WriteBehind.h"

namespace rq {

void WriteBehindSink::drain() {
    if (failure_) std::rethrow_exception(failure_);
    try {
        worker_.wait();
    } catch (...) {
        failure_ = std::current_exception();
        throw;
    }
}

void WriteBehindSink::post(std::string_view bytes) {
    drain();
    if (bytes.empty()) return;
    // Captures the view alone: the caller keeps the bytes intact until a later drain.
    worker_.start([this, bytes] { target_.write(bytes); });
}

void WriteBehindSink::write(std::string_view bytes) {
    drain();
    try {
        target_.write(bytes);
    } catch (...) {
        failure_ = std::current_exception();
        throw;
    }
}

}  // namespace rq
