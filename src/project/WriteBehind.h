#pragma once
// A sink that writes on a thread of its own: the page writer fills its next
// buffer while the last one is being written, so the system's copy of the
// bytes into the file overlaps making them.
#include <exception>
#include <string_view>

#include "commonutil/BackgroundWorker.h"
#include "project/ProjectWriter.h"

namespace rq {

// Forwards to `target` in order: post()ed bytes are written by the worker,
// write()n ones by the caller once everything posted before is written. At
// most one post is in flight. The first failure of the target is thrown
// again by every later post(), write() and drain(), and nothing more
// reaches the target after it.
class WriteBehindSink final : public ByteSink {
public:
    explicit WriteBehindSink(ByteSink& target) : target_(target) {}
    // The worker (a member) waits for the write in flight.

    void write(std::string_view bytes) override;
    void post(std::string_view bytes) override;
    void drain() override;

private:
    ByteSink& target_;
    std::exception_ptr failure_;
    BackgroundWorker worker_;
};

}  // namespace rq
