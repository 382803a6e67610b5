#include "platform/worker_thread.h"

#include <system_error>
#include <thread>

#include "platform/fault_injection.h"

namespace rq {

// Windows reserves a thread's stack without charging it to a limit of the
// process's address space: the standard thread is enough.
struct WorkerThread::Impl {
    std::thread thread;
};

WorkerThread::WorkerThread() : impl_(std::make_unique<Impl>()) {}

WorkerThread::~WorkerThread() { join(); }

bool WorkerThread::start(std::function<void()> body) {
    if (impl_->thread.joinable() || fault::threadsRefused()) return false;
    try {
        impl_->thread = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WorkerThread::join() {
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool WorkerThread::running() const noexcept { return impl_->thread.joinable(); }

}  // namespace rq
