#pragma once
// One thread that does one job at a time for its owner, so that a file's
// system calls (reading the next piece, writing the last buffer) run while
// the owner works on the bytes it already has. The owner hands a job over
// with start() and collects it with wait(); a job's failure is thrown by
// wait(), in the owner's thread. The thread is made by the first start();
// when none can be had (a process or memory limit), start() does every job
// itself: slower, with the same results and the same failures at the same
// calls.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

#include "platform/worker_thread.h"

namespace rq {

class BackgroundWorker {
public:
    // Where the jobs run. InCaller: start() does each job itself, for an
    // owner whose other core is busy already (two threads taking turns on
    // one core gain nothing, and each hand-over costs a wake-up).
    enum class Jobs { OnThread, InCaller };

    explicit BackgroundWorker(Jobs where = Jobs::OnThread);
    ~BackgroundWorker();  // waits for the job in flight; its failure is dropped
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Hands `job` to the thread. The job before it must have been collected
    // with wait().
    void start(std::function<void()> job);
    // Returns once the job handed over last has ended, and throws what it
    // threw (once). Returns at once when no job is in flight.
    void wait();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;  // a job, or the end
    std::condition_variable done_;  // the job has ended
    std::function<void()> job_;
    bool pending_ = false;  // guarded: the job is handed over and not ended
    bool stop_ = false;
    std::exception_ptr failure_;
    bool started_ = false;   // the owner's own: start() without wait() yet
    bool noThread_ = false;  // InCaller, or making the thread failed: jobs run in start()
    WorkerThread thread_;
};

}  // namespace rq
