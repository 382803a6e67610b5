#include "ui/StepProgressBar.h"

#include <algorithm>
#include <cstdint>

namespace rq::ui {

StepProgressBar::StepProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    show_();
}

void StepProgressBar::setMax(int max) {
    max_ = max;
    pos_ = std::clamp(pos_, min_, std::max(min_, max_));
    show_();
}

void StepProgressBar::setPosition(int pos) {
    pos_ = std::clamp(pos, min_, std::max(min_, max_));
    show_();
}

void StepProgressBar::StepIt() {
    const std::int64_t next = std::int64_t{pos_} + step_;
    pos_ = next > max_ ? min_ : static_cast<int>(next);
    // A page loop steps once per row; redraw only when the filled part
    // would change by at least a pixel (or reaches an end), so two million
    // steps cost two million additions and a few hundred repaints.
    const std::int64_t span = std::int64_t{max_} - min_;
    const std::int64_t moved = std::int64_t{pos_} - value();
    const std::int64_t px = std::max(1, width());
    if (pos_ == min_ || pos_ == max_ || span <= 0 || (moved < 0 ? -moved : moved) * px >= span) show_();
}

void StepProgressBar::show_() {
    if (max_ <= min_) {
        // An empty range would make the bar show its busy animation.
        setRange(0, 1);
        setValue(0);
        return;
    }
    setRange(min_, max_);
    setValue(pos_);
}

}  // namespace rq::ui
