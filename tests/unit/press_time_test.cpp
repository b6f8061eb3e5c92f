// A press of Enter judged by what the screen showed when the key was pressed,
// however late the key is handled.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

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

// A key's time that may be off by its stamp's error either way: judged by the
// screen where every instant it allows shows the same, else as the key arrives.
// The first round shows cell 9 until 6000 ms, the target until 6200, then 11.
struct ErrorCase {
    const char* what;
    std::int64_t error;  // ms either way
    std::int64_t pressedAt;
    std::uint64_t handledAt;
    bool hit;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.what;
}

class StampError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(StampError, JudgesByTheScreenOnlyWhereTheSpanAgrees) {
    const ErrorCase& c = GetParam();
    FirstRound rig;
    rig.clock.stampError = c.error;
    rig.clock.advance(c.handledAt - rig.clock.now());
    rig.game.keyPress(kEnter, c.pressedAt);
    EXPECT_EQ(rig.game.state().score, c.hit ? 1 : 0);
    EXPECT_EQ(rig.host.offers.size(), c.hit ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Resolutions, StampError,
    ::testing::Values(
        // A stamp cut to the millisecond on the game's own clock: a key in the
        // millisecond the target was painted counts by the target; one that
        // may lie a millisecond either way spans its showing.
        ErrorCase{"0 ms, in the target's first millisecond, handled after", 0, 6000, 6450, true},
        ErrorCase{"1 ms, in the target's first millisecond, handled after", 1, 6000, 6450, false},
        // A fine stamp near a change of cell still tells which cell showed.
        ErrorCase{"1 ms, 5 ms before the target left, handled after", 1, 6195, 6250, true},
        ErrorCase{"1 ms, 2 ms before the target showed, handled on it", 1, 5998, 6100, false},
        // A coarse one spans the change: the key is judged as it arrives.
        ErrorCase{"16 ms, 5 ms before the target left, handled after", 16, 6195, 6250, false},
        ErrorCase{"16 ms, 5 ms before the target left, handled on it", 16, 6195, 6199, true},
        ErrorCase{"16 ms, 2 ms before the target showed, handled on it", 16, 5998, 6100, true},
        ErrorCase{"16 ms, 2 ms before the target showed, handled after", 16, 5998, 6250, false},
        // Well inside a cell even a coarse stamp tells.
        ErrorCase{"16 ms, in the middle of the target, handled after", 16, 6100, 6250, true},
        ErrorCase{"16 ms, in the middle of cell 9, handled on the target", 16, 5900, 6100, false},
        // The span ends where the key was handled.
        ErrorCase{"16 ms, on the target up to its handling", 16, 6190, 6199, true},
        // A stamp on another clock says nothing of the screen.
        ErrorCase{"16 ms, ahead of the game's clock, handled after", 16, 6300, 6250, false},
        ErrorCase{"16 ms, ahead of the game's clock, handled on it", 16, 6300, 6150, true},
        ErrorCase{"16 ms, reaching back before the runner started", 16, 4010, 6100, true}));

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

// Each paint takes 3 ms of the game's clock, on which the runner's states are
// noted: a key pressed during the paint of a state saw it or the one before.
struct SlowPaint : FakeHost, Clock {
    const FakeClock* base = nullptr;
    std::int64_t painting = 0;  // ms all paints so far took
    void repaint() override { painting += 3; }
    std::int64_t ms() const override { return base->ms() + painting; }
};

TEST(PressedAt, DuringAPaintHitsWhenEitherStateWould) {
    // The paint that puts the runner on cell 10, and the one that moves it on to 11.
    for (const auto& [what, paintOf11, offset, hit] :
         {std::tuple{"before the paint of 10", false, -1, false},
          {"during the paint of 10", false, 1, true},
          {"once 10 was painted", false, 3, true},
          {"during the paint of 11", true, 1, true},
          {"once 11 was painted", true, 3, false}}) {
        SCOPED_TRACE(what);
        FakeClock clock;
        FakeTimer runnerTimer{clock, 200};
        FakeTimer countdownTimer{clock, kCountdownMs};
        SlowPaint host;
        host.base = &clock;
        Game game{runnerTimer, countdownTimer, host, &host};
        runnerTimer.onTick = [&] { game.runnerTick(); };
        countdownTimer.onTick = [&] { game.countdownTick(); };
        game.firstShow(10);
        game.newGame();
        clock.advance(4 * kCountdownMs + 10 * 200 - 1);  // the tick before the target's
        clock.advance(paintOf11 ? 201 : 1);
        const std::int64_t paintStarted = host.ms() - 3;
        clock.advance(paintOf11 ? 50 : 250);  // the key is handled after the next tick
        game.keyPress(kEnter, paintStarted + offset);
        EXPECT_EQ(game.state().score, hit ? 1 : 0);
    }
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

// Keys on a clock that runs with the game's from another origin: each is a
// stamp and the time it was handled; the last is put where the table says.
struct OffsetCase {
    const char* what;
    std::vector<std::pair<std::int64_t, std::uint32_t>> keys;  // handled at, stamp
    KeyTime last;
};

void PrintTo(const OffsetCase& c, std::ostream* os) {
    *os << c.what;
}

class StampClock : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(StampClock, PutsAKeyByHowMuchLongerThanTheQuickestItWaited) {
    const OffsetCase& c = GetParam();
    KeyStampClock clock;
    KeyTime placed;
    for (const auto& [now, stamp] : c.keys) placed = clock.place(now, stamp);
    EXPECT_EQ(placed, c.last);
}

// The stamps' clock is 7 000 ms behind the game's (plus each key's wait).
INSTANTIATE_TEST_SUITE_P(
    Keys, StampClock,
    ::testing::Values(
        OffsetCase{"the first key, as it arrives", {{10'000, 3'000}}, 10'000},
        OffsetCase{
            "waited 40 ms longer than the one before", {{10'000, 3'000}, {20'040, 13'000}}, 20'000},
        OffsetCase{"quicker than every key before", {{10'040, 3'000}, {20'000, 13'000}}, 20'000},
        OffsetCase{
            "across the stamps' 32-bit wrap", {{10'000, 0xffff'fc18u}, {12'500, 1'000}}, 12'000},
        OffsetCase{"waited more than 10 s longer: a clock that jumped",
                   {{10'000, 3'000}, {40'000, 20'000}},
                   std::nullopt},
        OffsetCase{"the quickest key is forgotten after sixteen others",
                   {{10'000, 3'000},
                    {11'030, 4'000},
                    {12'030, 5'000},
                    {13'030, 6'000},
                    {14'030, 7'000},
                    {15'030, 8'000},
                    {16'030, 9'000},
                    {17'030, 10'000},
                    {18'030, 11'000},
                    {19'030, 12'000},
                    {20'030, 13'000},
                    {21'030, 14'000},
                    {22'030, 15'000},
                    {23'030, 16'000},
                    {24'030, 17'000},
                    {25'030, 18'000},
                    {26'030, 19'000}},
                   26'030}));

}  // namespace
}  // namespace pendlik::testing
