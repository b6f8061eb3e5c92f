// The step tracker: one rule for late, doubled and skipped steps, whichever program is watched.
#include <gtest/gtest.h>

#include <vector>

#include "measure.h"

namespace {

using measure::StepTracker;

struct Read {
    int cell;
    int ms;  // since the start
};

struct Case {
    const char* name;
    int from;  // the cell the runner starts on, on its way up
    std::vector<Read> reads;
    std::size_t periods;
    int late, doubled, skipped, ticks;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class StepTrackerTest : public testing::TestWithParam<Case> {};

TEST_P(StepTrackerTest, CountsByOneRule) {
    const Case& c = GetParam();
    StepTracker tracker(10);
    const auto start = e2e::Clock::now();
    tracker.startAt(c.from, start);
    for (const Read& r : c.reads) tracker.feed(r.cell, start + std::chrono::milliseconds(r.ms));
    EXPECT_EQ(tracker.steps().periods.size(), c.periods);
    EXPECT_EQ(tracker.steps().late, c.late);
    EXPECT_EQ(tracker.steps().doubled, c.doubled);
    EXPECT_EQ(tracker.steps().skipped, c.skipped);
    EXPECT_EQ(tracker.ticks(), c.ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, StepTrackerTest,
    testing::Values(
        // Repeated reads of one cell and reads without a runner are no step.
        Case{"steady", 0, {{1, 10}, {1, 12}, {-1, 14}, {2, 20}, {3, 30}}, 3, 0, 0, 0, 3},
        Case{"late", 0, {{1, 10}, {2, 26}, {3, 36}}, 3, 1, 0, 0, 3},
        Case{"doubled", 0, {{1, 10}, {3, 30}, {4, 40}}, 2, 0, 1, 0, 4},
        Case{"three at once", 0, {{1, 10}, {4, 40}}, 1, 0, 0, 1, 2},
        // Turning back at the far end is a single step, and so is two cells across it.
        Case{"bounce", 18, {{19, 10}, {20, 20}, {19, 30}, {18, 40}}, 4, 0, 0, 0, 4},
        Case{"doubled across the end", 18, {{19, 10}, {20, 20}, {18, 40}}, 2, 0, 1, 0, 4},
        // Against its way: off its path.
        Case{"backwards", 0, {{1, 10}, {2, 20}, {1, 30}}, 2, 0, 0, 1, 3}),
    [](const testing::TestParamInfo<Case>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (ch == ' ') ch = '_';
        }
        return name;
    });

// After a gap in watching the next cell starts again without a period, and the next single
// step tells the way, in either direction.
TEST(StepTrackerResync, LearnsTheWayFromTheNextStep) {
    StepTracker tracker(10);
    const auto start = e2e::Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    tracker.startAt(0, start);
    tracker.feed(1, at(10));
    tracker.resync();
    tracker.feed(15, at(5000));  // seen again on its way back
    tracker.feed(14, at(5010));
    tracker.feed(13, at(5020));
    tracker.feed(11, at(5040));
    EXPECT_EQ(tracker.steps().periods.size(), 3u);
    EXPECT_EQ(tracker.steps().doubled, 1);
    EXPECT_EQ(tracker.steps().skipped, 0);
}

}  // namespace
