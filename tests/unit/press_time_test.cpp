// A press of Enter judged by what the screen showed when the key was pressed,
// however late the key is handled.
#include <gtest/gtest.h>

#include "support/fakes.h"

namespace pendlik::testing {
namespace {

// The first round of a game at cell size 10: the runner starts on cell 0 at
// 4000 ms and shows cell k from 4000 + 200 × k, so the target (cell 10) from
// 6000 ms until the tick at 6200 moves it on to cell 11.
struct FirstRound : GameRig {
    FirstRound() {
        show(10);
        finishCountdown();
    }
};

struct PressCase {
    const char* what;
    KeyTime pressedAt;
    std::uint64_t handledAt;
    bool hit;
};

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.what;
}

class PressedAt : public ::testing::TestWithParam<PressCase> {};

TEST_P(PressedAt, IsJudgedByTheStateShownThen) {
    const PressCase& c = GetParam();
    FirstRound rig;
    rig.clock.advance(c.handledAt - rig.clock.now());
    rig.game.keyPress(kEnter, c.pressedAt);
    // A hit scores and starts the next countdown; a miss in a normal round ends the game.
    EXPECT_EQ(rig.game.state().score, c.hit ? 1 : 0);
    EXPECT_EQ(rig.host.offers.size(), c.hit ? 0u : 1u);
    EXPECT_EQ(rig.countdownTimer.running(), c.hit);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, PressedAt,
    ::testing::Values(
        PressCase{"on the target, handled after the next tick", 6100, 6250, true},
        PressCase{"in the target's first millisecond, handled two ticks later", 6000, 6450, true},
        PressCase{"in the millisecond the next cell was shown", 6200, 6250, false},
        PressCase{"the millisecond before the target showed, handled on it", 5999, 6100, false},
        PressCase{"on the target, handled at once", 6150, 6150, true},
        // Times that say nothing of the screen: judged by the runner as it stands.
        PressCase{"in the future (clocks that disagree), off the target now", 6300, 6250, false},
        PressCase{"in the future (clocks that disagree), on the target now", 6300, 6100, true},
        PressCase{"before the runner started, handled on the target", 3990, 6100, true},
        PressCase{"without a time, handled after the next tick", std::nullopt, 6250, false}));

TEST(PressedAt, OlderThanTheKeptStatesIsJudgedAsItStands) {
    // At 10 ms a tick (a bonus round: a hit scores 2, a miss nothing) the
    // runner starts at 4000 ms and shows the target at 4100 and every 200 ms
    // after; at 5000 ms, a hundred ticks on, it is on cell 20.
    for (const auto& [pressedAt, score] :
         {std::pair<std::int64_t, std::int32_t>{4105, 0}, {4705, 2}}) {
        SCOPED_TRACE(pressedAt);
        GameRig rig;
        rig.show(10);
        rig.runnerTimer.setInterval(10);
        rig.finishCountdown();
        rig.clock.advance(1000);
        ASSERT_EQ(rig.cell(rig.game.state().runner), 20);
        // 4105 is more than the kept states ago; 4705, on the target again, is not.
        static_assert(Game::kShownStates < 100 && Game::kShownStates > 30);
        rig.game.keyPress(kEnter, pressedAt);
        EXPECT_EQ(rig.game.state().score, score);
    }
}

TEST(PressedAt, ANewCellSizeForgetsTheStatesShownBefore) {
    // The states shown before are in the old cell size's pixels, where cell
    // 20 at size 10 is cell 10 at size 20: a key pressed before the change is
    // judged by the runner as it stands.
    FirstRound rig;
    rig.clock.advance(4100);  // 8100: on cell 20 since 8000
    rig.game.rescale(20);
    rig.clock.advance(150);  // 8250: on cell 19
    rig.game.keyPress(kEnter, 8050);
    EXPECT_EQ(rig.host.offers.size(), 1u);
}

TEST(PressedAt, AfterAPauseOnlyTheStatesSinceTheRunnerWentOnCount) {
    // Paused on the target, resumed: the key stamped while cell 10 showed
    // before the pause is older than the runner's new start.
    FirstRound rig;
    rig.clock.advance(2100);  // 6100: on the target
    rig.game.keyPress(u'p');
    rig.clock.advance(1000);
    rig.game.keyPress(u'p');
    rig.clock.advance(250);  // 7350: on cell 11
    rig.game.keyPress(kEnter, 6150);
    EXPECT_EQ(rig.host.offers.size(), 1u);
}

TEST(PressedAt, ReachesTheGameThroughTheSession) {
    SessionRig rig;
    rig.session->start();
    rig.clock.advance(4000 + 2250);  // the target shown from 6000 ms, cell 11 from 6200 ms
    ASSERT_EQ(rig.state().runner, 11 * rig.state().scale);
    rig.session->keyPress(kEnter, 6100);
    EXPECT_EQ(rig.state().score, 1);
    EXPECT_TRUE(rig.host.calls.empty() || rig.host.calls.back() == "show");
}

struct StampCase {
    const char* what;
    std::int64_t now;
    std::uint32_t stamp;
    KeyTime time;
};

void PrintTo(const StampCase& c, std::ostream* os) {
    *os << c.what;
}

class KeyTimeOn : public ::testing::TestWithParam<StampCase> {};

TEST_P(KeyTimeOn, PutsA32BitStampOnTheGamesClock) {
    const StampCase& c = GetParam();
    EXPECT_EQ(keyTimeOn(c.now, c.stamp), c.time);
}

constexpr std::int64_t k2to32 = std::int64_t{1} << 32;

INSTANTIATE_TEST_SUITE_P(
    Clocks, KeyTimeOn,
    ::testing::Values(
        StampCase{"the same millisecond", 5'000'000, 5'000'000, 5'000'000},
        StampCase{"waited 150 ms", 5'000'000, 4'999'850, 4'999'850},
        StampCase{"after the 32-bit clock wrapped", 3 * k2to32 + 20, 0xffff'fff0u, 3 * k2to32 - 16},
        StampCase{"waited the longest a key may", 5'000'000, 4'990'000, 4'990'000},
        StampCase{"waited longer: another clock", 5'000'000, 4'989'999, std::nullopt},
        StampCase{"a millisecond ahead: another clock", 5'000'000, 5'000'001, std::nullopt},
        StampCase{"a remote server's own time", 5'000'000, 123'456'789, std::nullopt},
        StampCase{"before the clock began", 100, 0xffff'ff00u, std::nullopt}));

}  // namespace
}  // namespace pendlik::testing
