#include "commonutil/BackgroundWorker.h"

#include <system_error>
#include <utility>

namespace rq {

BackgroundWorker::BackgroundWorker() {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread: start() does the jobs itself.
    }
}

BackgroundWorker::~BackgroundWorker() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();  // after the job in flight, if any
}

void BackgroundWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stop_; });
        if (!pending_) return;
        std::function<void()> job = std::move(job_);
        lock.unlock();
        std::exception_ptr failed;
        try {
            job();
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        failure_ = failed;
        pending_ = false;
        done_.notify_one();
    }
}

void BackgroundWorker::start(std::function<void()> job) {
    started_ = true;
    if (!thread_.joinable()) {
        try {
            job();
        } catch (...) {
            failure_ = std::current_exception();
        }
        return;
    }
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        pending_ = true;
    }
    wake_.notify_one();
}

void BackgroundWorker::wait() {
    if (!started_) return;
    started_ = false;
    std::exception_ptr failed;
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !pending_; });
        failed = std::exchange(failure_, nullptr);
    }
    if (failed) std::rethrow_exception(failed);
}

}  // namespace rq
