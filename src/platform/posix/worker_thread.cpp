/*
 * Runs one function at a time on a pthread with a chosen stack size. start stores the function and
 * launches the thread; join waits for it and makes start usable again. The destructor joins too,
 * so it blocks until the body returns.
 */
#include "platform/worker_thread.h"

#include <pthread.h>

#include "platform/fault_injection.h"

namespace rq {

struct WorkerThread::Impl {
    pthread_t thread{};
    std::function<void()> body;
    bool running = false;
};

namespace {

extern "C" void* runBody(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return nullptr;
}

}  // namespace

WorkerThread::WorkerThread() : impl_(std::make_unique<Impl>()) {}

WorkerThread::~WorkerThread() { join(); }

bool WorkerThread::start(std::function<void()> body) {
    if (impl_->running || fault::threadsRefused()) return false;
    // The thread gets a pointer to this copy, so it must stay in place until join.
    impl_->body = std::move(body);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, kStackBytes);
    const bool made = pthread_create(&impl_->thread, &attr, runBody, &impl_->body) == 0;
    pthread_attr_destroy(&attr);
    impl_->running = made;
    return made;
}

void WorkerThread::join() {
    if (!impl_->running) return;
    pthread_join(impl_->thread, nullptr);
    impl_->running = false;
}

bool WorkerThread::running() const noexcept { return impl_->running; }

}  // namespace rq
