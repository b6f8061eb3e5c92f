// Judging a press of Enter: points, speed-ups, series and the end of a game.
#include <gtest/gtest.h>

#include "support/fakes.h"

namespace pendlik::testing {
namespace {

// Plays the game on the fake clock up to a press of Enter and checks what follows: points, next
// step and interval, timers, messages, offers and strip colour. The Playing rig starts in a
// running round; a test then sets step and interval with round() and calls press(), which places
// the runner before it sends the key. The tables cover single presses that go on or end the game,
// while the longer tests play whole series. An accepted press takes 10 ms per cell of step off the
// interval; at 10 ms per cell the next series opens at 200 ms per cell.
const Text kEndOfSeries360 = u"Byly vyčerpány všechny možné kombinace.\rBody: 360";

// A rig in the middle of a round at cell size 10, score 5.
struct Playing : GameRig {
    // The score is set once the round is running. Starting from 5 lets a test tell points that
    // were added from a score that was overwritten.
    Playing() {
        show(10);
        finishCountdown();
        edit([&](GameState& s) { s.score = 5; });
    }
    void press(bool hit) {
        // The runner is placed directly, so no tick is needed and step and interval stay as the
        // test set them. The finished countdown has left the target on cell 10, pixel 100, so 0 is
        // a sure miss.
        edit([&](GameState& s) { s.runner = hit ? game.state().targetRed : 0; });
        game.keyPress(kEnter);
    }
};

// For example {3, 150, true}: 150 is not below 3 * 50, so the hit earns 1 point and the next
// interval is 150 - 3 * 10 = 120. From {3, 30} nothing would be left, so the next series is step 5
// at 5 * 200 = 1000; step 4 is passed over because it never lands on the target.
struct JudgeCase {
    std::int32_t step;
    std::uint32_t interval;
    bool hit;
    std::int32_t points;
    std::int32_t nextStep;
    std::uint32_t nextInterval;
};

// GoogleTest finds this by argument-dependent lookup when it reports a parameter, so it must stay
// in the namespace of JudgeCase. Without it the struct would be shown as raw bytes.
void PrintTo(const JudgeCase& c, std::ostream* os) {
    *os << "step " << c.step << " at " << c.interval << " ms, " << (c.hit ? "hit" : "miss");
}

class GoesOn : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(GoesOn, ScoresAndStartsTheNextCountdown) {
    const JudgeCase& c = GetParam();
    Playing rig;
    rig.round(c.step, c.interval);
    rig.press(c.hit);
    EXPECT_EQ(rig.game.state().score, 5 + c.points);
    EXPECT_EQ(rig.game.state().step, c.nextStep);
    EXPECT_EQ(rig.runnerTimer.interval(), c.nextInterval);
    // Runner and countdown take turns: the press stops the first and starts the second, and the
    // runner waits on cell 0 meanwhile.
    EXPECT_FALSE(rig.runnerTimer.running());
    EXPECT_TRUE(rig.countdownTimer.running());
    EXPECT_EQ(rig.game.state().runner, 0);
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_TRUE(rig.host.offers.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, GoesOn,
    ::testing::Values(
        // Normal rounds are worth one point, bonus rounds (below 50 ms per cell of step) two.
        JudgeCase{1, 200, true, 1, 1, 190}, JudgeCase{1, 50, true, 1, 1, 40},
        JudgeCase{1, 40, true, 2, 1, 30}, JudgeCase{3, 150, true, 1, 3, 120},
        JudgeCase{3, 120, true, 2, 3, 90}, JudgeCase{19, 950, true, 1, 19, 760},
        JudgeCase{19, 760, true, 2, 19, 570},
        // A missed bonus round costs nothing and speeds up as a hit would.
        JudgeCase{1, 40, false, 0, 1, 30}, JudgeCase{3, 120, false, 0, 3, 90},
        // The last round of a series starts the next one.
        JudgeCase{1, 10, true, 2, 2, 400}, JudgeCase{1, 10, false, 0, 2, 400},
        JudgeCase{2, 20, true, 2, 3, 600}, JudgeCase{3, 30, true, 2, 5, 1000},
        JudgeCase{3, 30, false, 0, 5, 1000}, JudgeCase{7, 70, true, 2, 9, 1800},
        JudgeCase{11, 110, false, 0, 13, 2600}, JudgeCase{15, 150, true, 2, 17, 3400},
        JudgeCase{18, 180, true, 2, 19, 3800}));

// The achieved value is the interval of the round before the missed one, interval + 10 * step: {9,
// 450} gives 450 + 90 = 540.
struct EndCase {
    std::int32_t step;
    std::uint32_t interval;
    std::int64_t achieved;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << "step " << c.step << " at " << c.interval << " ms";
}

class EndsTheGame : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndsTheGame, OnAMissInANormalRound) {
    const EndCase& c = GetParam();
    Playing rig;
    rig.round(c.step, c.interval);
    rig.press(false);
    // An ASSERT, since the lines below index the vectors and must not run when they are empty.
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0], endOfGameMessage(c.achieved, 5));
    EXPECT_EQ(rig.host.stripAtMessage[0], StripColour::Black);
    EXPECT_EQ(rig.game.state().strip, StripColour::White);
    EXPECT_EQ(rig.host.offers, std::vector<std::int32_t>{5});
    // The offer must come after the summary box: one message had already been shown when it was
    // made.
    EXPECT_EQ(rig.host.messagesBeforeOffer, std::vector<std::size_t>{1});
    // Step and interval go back to the first round at once, but the score stays until a new game
    // starts.
    EXPECT_EQ(rig.game.state().step, 1);
    EXPECT_EQ(rig.runnerTimer.interval(), 200u);
    EXPECT_EQ(rig.game.state().runner, 0);
    EXPECT_EQ(rig.game.state().score, 5);
    EXPECT_FALSE(rig.runnerTimer.running());
    EXPECT_FALSE(rig.countdownTimer.running());
}

INSTANTIATE_TEST_SUITE_P(Rounds, EndsTheGame,
                         ::testing::Values(EndCase{1, 200, 210}, EndCase{1, 50, 60},
                                           EndCase{3, 600, 630}, EndCase{9, 450, 540},
                                           EndCase{20, 4000, 4200}));

TEST(EndOfGame, FirstRoundMissShowsTheExactSummary) {
    GameRig rig;
    rig.show(10);
    rig.finishCountdown();
    rig.clock.advance(200);  // runner on cell 1
    rig.game.keyPress(kEnter);
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0],
              u"Konec.\rTvůj dosažený interval: 210 ms\rBody: 0\r"
              u"To znamená, že dokážeš zareagovat na 210 ms přesně.");
    // A score of 0 is offered as well.
    EXPECT_EQ(rig.host.offers, std::vector<std::int32_t>{0});
    // The next Enter starts a new game at the first step.
    rig.game.keyPress(kEnter);
    EXPECT_TRUE(rig.countdownTimer.running());
    rig.finishCountdown();
    EXPECT_TRUE(rig.runnerTimer.running());
    EXPECT_EQ(rig.game.state().step, 1);
    EXPECT_EQ(rig.runnerTimer.interval(), 200u);
}

// Steps 1 to 19 without 4, 8, 12 and 16 make 15 series of 20 rounds, 300 hits. In each series the
// last 4 rounds, at 40, 30, 20 and 10 ms per cell, count double: 16 + 4 * 2 = 24 points, and 15 *
// 24 = 360.
TEST(EndOfSeries, PerfectGameScores360ThenTheNextPressEndsIt) {
    GameRig rig;
    rig.show(10);
    int hits = 0;
    while (rig.game.state().step < 20) {
        rig.finishCountdown();
        ASSERT_TRUE(rig.runnerTimer.running());
        ASSERT_TRUE(rig.runToTarget()) << "step " << rig.game.state().step;
        rig.game.keyPress(kEnter);
        ++hits;
        // Bounds the loop, which would never end if the step stopped growing.
        ASSERT_LE(hits, 300);
        if (rig.game.state().step < 20) {
            EXPECT_TRUE(rig.host.messages.empty()) << "hit " << hits;
        }
    }
    EXPECT_EQ(hits, 300);
    EXPECT_EQ(rig.game.state().score, 360);
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0], kEndOfSeries360);
    EXPECT_EQ(rig.host.stripAtMessage[0], StripColour::Black);
    EXPECT_EQ(rig.game.state().strip, StripColour::White);
    EXPECT_EQ(rig.runnerTimer.interval(), 4000u);
    // The end of a series is not the end of the game, so no score is offered yet.
    EXPECT_TRUE(rig.host.offers.empty());

    // Step 20 never reaches the target; the next press is a normal-round miss.
    rig.finishCountdown();
    EXPECT_FALSE(rig.runToTarget());
    rig.game.keyPress(kEnter);
    ASSERT_EQ(rig.host.messages.size(), 2u);
    EXPECT_EQ(rig.host.messages[1], endOfGameMessage(4200, 360));
    EXPECT_EQ(rig.host.offers, std::vector<std::int32_t>{360});
    EXPECT_EQ(rig.game.state().step, 1);
    EXPECT_EQ(rig.runnerTimer.interval(), 200u);
}

TEST(EndOfSeries, TicksWhileTheMessageIsOpenDoNotStartTheRound) {
    Playing rig;
    // 190 is below 19 * 50, so the hit is worth 2 and brings 358 to the 360 in the expected text.
    rig.edit([&](GameState& s) { s.score = 358; });
    rig.round(19, 190);
    // Runs while the box is open. A countdown started before the box was shown would use up its
    // four seconds here and set the runner going behind it.
    rig.host.whileMessage = [&] {
        rig.clock.advance(10000);
        EXPECT_EQ(rig.game.state().strip, StripColour::Black);
        EXPECT_FALSE(rig.runnerTimer.running());
        EXPECT_FALSE(rig.countdownTimer.running());
    };
    rig.press(true);
    EXPECT_EQ(rig.host.messages, std::vector<Text>{kEndOfSeries360});
    EXPECT_EQ(rig.game.state().step, 20);
    // The countdown starts when the box is closed and takes its full four seconds.
    rig.clock.advance(3999);
    EXPECT_FALSE(rig.runnerTimer.running());
    rig.clock.advance(1);
    EXPECT_TRUE(rig.runnerTimer.running());
    EXPECT_EQ(rig.game.state().runner, 0);
}

TEST(Messages, HaveTheirExactTexts) {
    EXPECT_EQ(endOfSeriesMessage(0), u"Byly vyčerpány všechny možné kombinace.\rBody: 0");
    EXPECT_EQ(endOfGameMessage(4200, 360),
              u"Konec.\rTvůj dosažený interval: 4200 ms\rBody: 360\r"
              u"To znamená, že dokážeš zareagovat na 4200 ms přesně.");
}

struct ColourCase {
    std::int32_t step;
    std::uint32_t interval;  // at the press, which is a hit
    RunnerColour after;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << "step " << c.step << " at " << c.interval << " ms";
}

class RunnerColourAfterHit : public ::testing::TestWithParam<ColourCase> {};

// Green marks a bonus round from the press that brings the interval below
// 50 ms per cell of step.
TEST_P(RunnerColourAfterHit, MarksTheNextRound) {
    // The colour follows the interval after the press: a hit at step 7 and 420 ms leaves 350,
    // exactly 7 * 50 and so still blue, while one at 350 leaves 280 and turns green.
    const ColourCase& c = GetParam();
    Playing rig;
    rig.round(c.step, c.interval);
    rig.press(true);
    EXPECT_EQ(rig.game.state().runnerColour, c.after);
}

INSTANTIATE_TEST_SUITE_P(Boundary, RunnerColourAfterHit,
                         ::testing::Values(ColourCase{1, 60, RunnerColour::Blue},
                                           ColourCase{1, 50, RunnerColour::Green},
                                           ColourCase{1, 20, RunnerColour::Green},
                                           ColourCase{1, 10, RunnerColour::Blue},  // step 2 at 400
                                           ColourCase{7, 420, RunnerColour::Blue},
                                           ColourCase{7, 350, RunnerColour::Green},
                                           ColourCase{7, 70, RunnerColour::Blue}));

// At cell size 0 every press is a hit and the series go on past 20. Moving
// to a real cell size then must keep the runner on the strip.
TEST(RunnerFold, StaysOnTheStripAfterAGameBeyondStepTwenty) {
    for (std::int32_t scale : {1, 10, 48}) {
        GameRig rig;
        rig.show(0);
        // A step of 45 or more exceeds the 40 cells of a full way there and back, so turning round
        // once is not enough: 40 - 45 would land on cell -5.
        while (rig.game.state().step < 45) {
            rig.finishCountdown();
            ASSERT_TRUE(rig.runnerTimer.running());
            rig.game.keyPress(kEnter);
        }
        ASSERT_EQ(rig.host.messages.size(), 1u);  // the end of series at step 20 only
        EXPECT_TRUE(rig.host.offers.empty());
        rig.game.rescale(scale);
        rig.finishCountdown();
        ASSERT_TRUE(rig.runnerTimer.running());
        for (int tick = 0; tick < 200; ++tick) {
            // One whole interval holds exactly one tick, so the bounds are checked after every
            // single move.
            rig.clock.advance(rig.runnerTimer.interval());
            ASSERT_GE(rig.game.state().runner, 0) << "scale " << scale << " tick " << tick;
            ASSERT_LE(rig.game.state().runner, 20 * scale) << "scale " << scale << " tick " << tick;
            ASSERT_EQ(rig.game.state().runner % scale, 0);
        }
    }
}

}  // namespace
}  // namespace pendlik::testing
