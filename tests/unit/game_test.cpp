// The playfield: the runner's path, the countdown, and laying the strip out
// for a cell size.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "support/fakes.h"

namespace pendlik::testing {
namespace {

// Cells the runner visits on its first ticks from cell 0.
std::vector<std::int64_t> path(std::int32_t scale, std::int32_t step, bool movingRight, int ticks) {
    GameRig rig;
    rig.edit([&](GameState& s) {
        s.scale = scale;
        s.step = step;
        s.movingRight = movingRight;
        s.runner = 0;
    });
    std::vector<std::int64_t> pixels;
    for (int i = 0; i < ticks; ++i) {
        rig.game.runnerTick();
        pixels.push_back(rig.game.state().runner);
    }
    return pixels;
}

std::vector<std::int64_t> cells(const std::vector<std::int64_t>& pixels, std::int32_t scale) {
    std::vector<std::int64_t> out;
    for (std::int64_t p : pixels) {
        EXPECT_EQ(p % scale, 0) << "position " << p << " is not on a cell";
        out.push_back(p / scale);
    }
    return out;
}

class RunnerPath : public ::testing::TestWithParam<bool> {};

TEST_P(RunnerPath, StepOneBouncesBetweenTheEnds) {
    std::vector<std::int64_t> want;
    for (int c = 1; c <= 20; ++c) want.push_back(c);
    for (int c = 19; c >= 0; --c) want.push_back(c);
    want.push_back(1);
    EXPECT_EQ(cells(path(10, 1, GetParam(), 41), 10), want);
}

TEST_P(RunnerPath, StepThreeReachesTheTargetOnTheTenthTick) {
    EXPECT_EQ(cells(path(10, 3, GetParam(), 10), 10),
              (std::vector<std::int64_t>{3, 6, 9, 12, 15, 18, 19, 16, 13, 10}));
}

TEST_P(RunnerPath, StepTwentyAlternatesBetweenTheEnds) {
    EXPECT_EQ(cells(path(7, 20, GetParam(), 6), 7),
              (std::vector<std::int64_t>{20, 0, 20, 0, 20, 0}));
}

TEST_P(RunnerPath, StaysOnZeroAtCellSizeZero) {
    EXPECT_EQ(path(0, 3, GetParam(), 5), (std::vector<std::int64_t>(5, 0)));
}

// A cell size below 0 leaves no strip to move on: a tick returns at once and
// the runner stays where it is.
TEST(RunnerPath, ANegativeCellSizeLeavesTheRunnerWhereItIs) {
    EXPECT_EQ(path(-5, 1, false, 3), (std::vector<std::int64_t>(3, 0)));
    EXPECT_EQ(path(-5, 3, true, 3), (std::vector<std::int64_t>(3, 0)));
}

// movingRight is never reset: the first move from cell 0 must not depend on it.
INSTANTIATE_TEST_SUITE_P(EitherDirection, RunnerPath, ::testing::Bool());

TEST(RunnerPath, OnlyStepsSharingTenWithFortyReachTheTarget) {
    for (std::int32_t step = 1; step <= 20; ++step) {
        const auto visited = cells(path(10, step, false, 40), 10);
        const bool reaches = std::find(visited.begin(), visited.end(), 10) != visited.end();
        const bool skipped = step == 4 || step == 8 || step == 12 || step == 16 || step == 20;
        EXPECT_EQ(reaches, !skipped) << "step " << step;
    }
}

struct PhaseCase {
    std::int32_t phase;
    std::int64_t cellA, cellB;  // the target square and the other after the tick
    std::int32_t nextPhase;
    bool runnerStarts;
};

void PrintTo(const PhaseCase& c, std::ostream* os) {
    *os << "phase " << c.phase;
}

class CountdownTick : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(CountdownTick, MovesTheRedSquaresByPhase) {
    const PhaseCase& c = GetParam();
    GameRig rig;
    rig.edit([&](GameState& s) {
        s.scale = 10;
        s.targetRed = 50;
        s.otherRed = 150;
        s.phase = c.phase;
    });
    rig.countdownTimer.start();
    rig.game.countdownTick();
    EXPECT_EQ(rig.game.state().targetRed, c.cellA * 10);
    EXPECT_EQ(rig.game.state().otherRed, c.cellB * 10);
    EXPECT_EQ(rig.game.state().phase, c.nextPhase);
    EXPECT_EQ(rig.runnerTimer.running(), c.runnerStarts);
    EXPECT_EQ(rig.countdownTimer.running(), !c.runnerStarts);
    EXPECT_EQ(rig.game.state().runner, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, CountdownTick,
    ::testing::Values(PhaseCase{1, 7, 13, 2, false}, PhaseCase{2, 8, 12, 3, false},
                      PhaseCase{3, 9, 11, 4, false}, PhaseCase{4, 10, 10, 1, true},
                      // Outside 1 … 4 a tick does nothing.
                      PhaseCase{0, 5, 15, 0, false}, PhaseCase{5, 5, 15, 5, false},
                      PhaseCase{-1, 5, 15, -1, false}));

TEST(Countdown, StartsTheRunnerFourSecondsAfterANewGame) {
    GameRig rig;
    rig.show(10);
    rig.clock.advance(500);
    EXPECT_EQ(rig.game.state().phase, 1);
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    for (int second = 1; second <= 3; ++second) {
        rig.clock.advance(1000);
        seen.emplace_back(rig.cell(rig.game.state().targetRed),
                          rig.cell(rig.game.state().otherRed));
    }
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{7, 13}, {8, 12}, {9, 11}}));
    rig.clock.advance(499);  // 3999 ms
    EXPECT_FALSE(rig.runnerTimer.running());
    rig.clock.advance(1);
    EXPECT_TRUE(rig.runnerTimer.running());
    EXPECT_FALSE(rig.countdownTimer.running());
    EXPECT_EQ(rig.game.state().phase, 1);
    EXPECT_EQ(rig.game.state().targetRed, 100);
    EXPECT_EQ(rig.game.state().otherRed, 100);
    EXPECT_EQ(rig.game.state().runner, 0);
    rig.clock.advance(200);
    EXPECT_EQ(rig.game.state().runner, 10);
    rig.clock.advance(10000);  // nothing stops a round but a key
    EXPECT_FALSE(rig.countdownTimer.running());
    EXPECT_EQ(rig.runnerTimer.ticks, 51);
}

TEST(Lupa, FirstShowConvertsTheDesignLayout) {
    GameRig rig;
    rig.game.firstShow(10);
    EXPECT_EQ(rig.game.state().targetRed, 130);  // cell 13
    EXPECT_EQ(rig.game.state().runner, 0);
    EXPECT_EQ(rig.game.state().otherRed, 70);  // cell 7
    EXPECT_EQ(rig.game.state().scale, 10);
    EXPECT_EQ(rig.game.state().step, 1);
    EXPECT_EQ(rig.game.state().phase, 1);
    EXPECT_EQ(rig.host.relayouts, 1);
}

// A stored cell size is used unchanged, even beyond the settings dialog's
// bound, as long as the window it gives fits 32-bit coordinates.
TEST(Lupa, FirstShowTakesTheStoredCellSizeOnlyWhereTheWindowFits) {
    constexpr std::int32_t kLargest = (INT32_MAX - 2) / 21;
    auto shown = [](std::int32_t stored) {
        GameRig rig;
        rig.game.firstShow(stored);
        EXPECT_EQ(rig.game.state().targetRed, std::int64_t{13} * rig.game.state().scale) << stored;
        return rig.game.state().scale;
    };
    for (std::int32_t fits : {0, 1, 48, 100, kLargest}) EXPECT_EQ(shown(fits), fits);
    for (std::int32_t refused : {kLargest + 1, INT32_MAX, -1, INT32_MIN}) {
        EXPECT_EQ(shown(refused), kDefaultScale) << refused;
    }
    EXPECT_EQ(Layout(kLargest).width(), 2147483627);
}

TEST(Lupa, RescalingKeepsEverySquareOnItsCell) {
    GameRig rig;
    rig.game.firstShow(10);
    rig.edit([&](GameState& s) { s.runner = 40; });
    rig.game.rescale(20);
    EXPECT_EQ(rig.game.state().runner, 80);
    EXPECT_EQ(rig.game.state().targetRed, 260);
    EXPECT_EQ(rig.game.state().otherRed, 140);
    rig.game.rescale(0);
    EXPECT_EQ(rig.game.state().runner, 0);
    EXPECT_EQ(rig.game.state().targetRed, 0);
    EXPECT_EQ(rig.host.relayouts, 3);
}

struct FromZeroCase {
    std::uint64_t elapsed;  // ms since the countdown started at cell size 0
    std::int64_t cellA, cellB;
};

void PrintTo(const FromZeroCase& c, std::ostream* os) {
    *os << c.elapsed << " ms";
}

class LupaFromZero : public ::testing::TestWithParam<FromZeroCase> {};

// At cell size 0 no cell can be recovered from the positions: the red squares
// go where the countdown has put them, or on the target.
TEST_P(LupaFromZero, PlacesTheSquaresByTheCountdown) {
    const FromZeroCase& c = GetParam();
    GameRig rig;
    rig.show(0);
    rig.clock.advance(c.elapsed);
    rig.game.rescale(10);
    EXPECT_EQ(rig.game.state().targetRed, c.cellA * 10);
    EXPECT_EQ(rig.game.state().otherRed, c.cellB * 10);
    EXPECT_EQ(rig.game.state().runner, 0);
    // The countdown goes on from there and ends on the target.
    rig.clock.advance(4000);
    EXPECT_EQ(rig.game.state().targetRed, 100);
    EXPECT_EQ(rig.game.state().otherRed, 100);
}

INSTANTIATE_TEST_SUITE_P(Countdown, LupaFromZero,
                         ::testing::Values(FromZeroCase{0, 10, 10}, FromZeroCase{1000, 7, 13},
                                           FromZeroCase{2000, 8, 12}, FromZeroCase{3000, 9, 11},
                                           FromZeroCase{4000, 10, 10}, FromZeroCase{9000, 10, 10}));

TEST(Geometry, FollowsTheCellSize) {
    EXPECT_EQ(Layout(10).width(), 212);
    EXPECT_EQ(Layout(10).height(), 27);
    EXPECT_EQ(Layout(1).width(), 23);
    EXPECT_EQ(Layout(1).height(), 18);
    EXPECT_EQ(Layout(0).width(), 2);
    EXPECT_EQ(Layout(0).height(), 17);
    EXPECT_EQ(Layout(INT32_MAX).width(), 21 * std::int64_t{INT32_MAX} + 2);
}

// The game window's state in words, what a screen reader says of it.
TEST(StateWords, SayTheScoreTheSeriesAndAPause) {
    struct Case {
        std::int32_t score, step;
        bool paused;
        const char16_t* words;
    };
    for (const Case& c :
         {Case{0, 1, false, u"Body: 0, série 1"}, Case{360, 15, false, u"Body: 360, série 15"},
          Case{42, 3, true, u"Body: 42, série 3, pauza"}}) {
        GameRig rig;
        rig.edit([&](GameState& s) {
            s.score = c.score;
            s.step = c.step;
            s.paused = c.paused;
        });
        EXPECT_EQ(stateWords(rig.game.state()), Text(c.words));
    }
}

}  // namespace
}  // namespace pendlik::testing
