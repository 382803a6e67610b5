#pragma once
// The progress bar of a run: a QProgressBar from 0 to the run's number of
// steps, its position the steps taken. A step past the maximum starts over
// at the minimum (the bar wraps, it does not stop full). A run of no steps
// shows an empty bar instead of Qt's busy animation for a 0..0 range.
#include <QProgressBar>

namespace rq::ui {

class StepProgressBar : public QProgressBar {
    Q_OBJECT
public:
    // 0 to 100 at 0, no text.
    explicit StepProgressBar(QWidget* parent = nullptr);

    // The range 0..steps, at 0.
    void startRun(int steps);
    // The position after `taken` steps from the minimum.
    void showStepsTaken(qint64 taken);
};

}  // namespace rq::ui
