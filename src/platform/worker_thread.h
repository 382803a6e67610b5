#pragma once
// A thread for work that only makes file calls (reading ahead, writing
// behind): it gets a small stack, so that a process under an address-space
// limit is not refused memory for its data because of a thread that needs
// next to none.
#include <cstddef>
#include <functional>
#include <memory>

namespace rq {

class WorkerThread {
public:
    static constexpr std::size_t kStackBytes = std::size_t{256} << 10;

    WorkerThread();
    ~WorkerThread();  // joins a thread that was not joined
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs `body` on a new thread; false when no thread can be made (a
    // process or memory limit), and nothing runs.
    bool start(std::function<void()> body);
    void join();
    bool running() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rq
