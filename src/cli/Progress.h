#pragma once
// Page count on stderr while the project file is written:
//   "\r12345/2000000 ページ"
// redrawn at most about ten times a second, and only when it is wanted (a
// terminal on stderr and no --quiet); otherwise every call does nothing.
#include <chrono>
#include <cstddef>

namespace rq::cli {

class Progress {
public:
    Progress(bool enabled, std::size_t totalPages);
    // One page is about to be written.
    void step();
    // Ends the line; `completed` redraws the final count first.
    void finish(bool completed);

private:
    void draw();

    bool enabled_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point nextDraw_;
};

// True when stderr is a terminal.
bool stderrIsTerminal();

}  // namespace rq::cli
