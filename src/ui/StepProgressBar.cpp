#include "ui/StepProgressBar.h"

namespace rq::ui {

StepProgressBar::StepProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
}

void StepProgressBar::startRun(int steps) {
    setRange(0, steps > 0 ? steps : 1);
    setValue(0);
}

void StepProgressBar::showStepsTaken(qint64 taken) {
    // The positions a bar steps through: minimum .. maximum, then the
    // minimum again.
    const qint64 cycle = qint64{maximum()} - minimum() + 1;
    setValue(minimum() + static_cast<int>(taken % cycle));
}

}  // namespace rq::ui
