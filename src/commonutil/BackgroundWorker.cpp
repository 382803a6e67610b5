#include "commonutil/BackgroundWorker.h"

#include <utility>

namespace rq {

BackgroundWorker::BackgroundWorker(Jobs where) : noThread_(where == Jobs::InCaller) {}

BackgroundWorker::~BackgroundWorker() {
    if (!thread_.running()) return;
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
    // The thread is made with the first job, after the owner has made its
    // buffers: when memory is short, the buffers come first and the jobs
    // run here.
    if (!thread_.running() && !noThread_) noThread_ = !thread_.start([this] { run(); });
    if (noThread_) {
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
