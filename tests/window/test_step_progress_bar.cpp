// The progress bar on its own: its start, its runs and its wrap.
#include <gtest/gtest.h>


#include "ui/StepProgressBar.h"
#include "WindowKit.h"

namespace {

// The position after a number of steps from the minimum, in the bar Qt
// draws: one step a page, and a step past the maximum starts over.
TEST(StepProgressBarTest, StepsAndWraps) {
    struct Case {
        const char* name;
        int steps;  // of the run: its maximum
        qint64 taken;
        int shown;
    };
    const Case cases[] = {
        {"one step is one", 5, 1, 1},
        {"steps up to the maximum", 5, 5, 5},
        {"a step past the maximum starts over at the minimum", 5, 6, 0},
        {"wrap then go on", 5, 9, 3},
        {"large range", 2'000'000, 2'000'000, 2'000'000},
        {"beyond int", 2'000'000, 4'000'002 + (qint64{1} << 32) * 2'000'001, 0},
    };
    for (const Case& c : cases) {
        rq::ui::StepProgressBar bar;
        bar.resize(428, 9);
        bar.startRun(c.steps);
        EXPECT_EQ(bar.minimum(), 0) << c.name;
        EXPECT_EQ(bar.maximum(), c.steps) << c.name;
        EXPECT_EQ(bar.value(), 0) << c.name;
        bar.showStepsTaken(c.taken);
        EXPECT_EQ(bar.value(), c.shown) << c.name;
    }
}

TEST(StepProgressBarTest, StartsAtZeroOfHundredAndARunOfNoStepsShowsEmpty) {
    rq::ui::StepProgressBar bar;
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_FALSE(bar.isTextVisible());
    bar.setValue(80);
    bar.startRun(30);
    EXPECT_EQ(bar.value(), 0) << "a run starts at the minimum";
    bar.startRun(0);
    // A 0..0 range would animate as "busy"; the bar shows empty instead.
    EXPECT_LT(bar.minimum(), bar.maximum());
    EXPECT_EQ(bar.value(), bar.minimum());
}

}  // namespace
