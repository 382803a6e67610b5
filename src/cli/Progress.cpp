#include "cli/Progress.h"

#include <unistd.h>

#include <cstdio>

namespace rq::cli {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Reading the clock for every one of two million pages costs more than the
// count is worth; look at it once per batch.
constexpr std::size_t kPagesPerClockCheck = 1024;
}  // namespace

bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

Progress::Progress(bool enabled, std::size_t totalPages)
    : enabled_(enabled), total_(totalPages), nextDraw_(std::chrono::steady_clock::now()) {}

void Progress::step() {
    ++done_;
    if (!enabled_ || (done_ % kPagesPerClockCheck != 1 && done_ != total_)) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextDraw_) return;
    nextDraw_ = now + kRedrawInterval;
    draw();
}

void Progress::draw() {
    std::fprintf(stderr, "\r%zu/%zu ページ", done_, total_);
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::finish(bool completed) {
    if (!enabled_) return;
    if (completed) draw();
    if (drawn_) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    drawn_ = false;
}

}  // namespace rq::cli
