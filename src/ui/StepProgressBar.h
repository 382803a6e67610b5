#pragma once
// Progress bar that steps: StepIt() adds Step to the position, and a
// position that would pass Max starts over at Min (it wraps, it does not
// stop full). Setting Max keeps the
// position (clamped into the range). Max == Min shows an empty bar.
#include <QProgressBar>

namespace rq::ui {

class StepProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit StepProgressBar(QWidget* parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return pos_; }
    int Step() const { return step_; }
    void setMax(int max);
    void setPosition(int pos);
    void StepIt();

private:
    void show_();
    int min_ = 0;
    int max_ = 100;
    int pos_ = 0;
    int step_ = 1;
};

}  // namespace rq::ui
