#include "cli/Progress.h"

#include <string>

#include "platform/console.h"

namespace rq::cli {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Reading the clock for every one of two million pages costs more than the
// count is worth; look at it once per batch.
constexpr std::size_t kPagesPerClockCheck = 1024;
}  // namespace

bool stderrIsTerminal() { return console::stderrIsTerminal(); }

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
    console::write(console::Stream::Err,
                   "\r" + std::to_string(done_) + "/" + std::to_string(total_) + " ページ");
    drawn_ = true;
}

void Progress::finish(bool completed) {
    if (!enabled_) return;
    if (completed) draw();
    if (drawn_) {
        console::write(console::Stream::Err, "\n");
    }
    drawn_ = false;
}

}  // namespace rq::cli
