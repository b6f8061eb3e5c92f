// The keys and commands that drive a game, and the strip's darkening.
#include <gtest/gtest.h>

#include <string>

#include "support/fakes.h"

namespace pendlik::testing {
namespace {

// Checks what keys, menu commands and window events do to a running game, and which key presses
// become characters for it at all. The enter() helper brings a fresh rig into one of four states,
// and the tables and tests then act on it and read the two timers, the pause caption, the score
// and the strip colour. Being paused and having a running countdown are independent here: a new
// game started while paused keeps the pause, so both can hold at once, and several tests follow
// what the keys do then.
enum class State { Idle, Countdown, Round, Paused };

// The switch has no default, so a compiler that checks enum switches can point out a state added
// without a name. The return after it serves values outside the enumerators.
const char* name(State s) {
    switch (s) {
        case State::Idle:
            return "idle";
        case State::Countdown:
            return "countdown";
        case State::Round:
            return "round";
        case State::Paused:
            return "paused";
    }
    return "?";
}

// Puts a fresh rig at cell size 10 in the given state, with score 7; in a
// round the runner covers the target, so Enter is a hit.
void enter(GameRig& rig, State state) {
    // Showing the window alone starts no timer, which is the idle state.
    rig.game.firstShow(10);
    if (state != State::Idle) {
        rig.game.newGame();
        // The countdown ticks once a second. After 1500 ms one tick has passed and the phase is 2;
        // at 4000 ms the fourth tick has just started the runner, which has not moved yet.
        rig.clock.advance(state == State::Countdown ? 1500 : 4000);
    }
    if (state == State::Round || state == State::Paused)
        rig.edit([](GameState& s) { s.runner = s.targetRed; });
    // Pausing takes effect only while the runner is running, so it has to come after the clock has
    // been advanced.
    if (state == State::Paused) rig.game.togglePause();
    // Set last, because newGame() zeroes the score.
    rig.edit([&](GameState& s) { s.score = 7; });
}

// The expected state after one key. Starting from score 7, a 0 shows that a new game began, an 8
// that a hit was judged in a normal round, and a 7 that the key left the score alone.
struct KeyCase {
    State state;
    char16_t key;
    bool runnerRuns;
    bool countdownRuns;
    bool paused;
    int closes;
    std::int32_t score;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << name(c.state) << ", key " << static_cast<int>(c.key);
}

class KeyPress : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyPress, ActsByState) {
    const KeyCase& c = GetParam();
    GameRig rig;
    enter(rig, c.state);
    // Taken before the key, as the countdown is already in phase 2. A key that restarted it would
    // put the phase back to 1 with the timer still running, which the timer check alone would not
    // notice.
    const std::int32_t phase = rig.game.state().phase;
    rig.game.keyPress(c.key);
    EXPECT_EQ(rig.runnerTimer.running(), c.runnerRuns);
    EXPECT_EQ(rig.countdownTimer.running(), c.countdownRuns);
    EXPECT_EQ(rig.game.paused(), c.paused);
    EXPECT_EQ(Text(rig.game.pauseCaption()), c.paused ? u"Pokračovat" : u"Pause");
    EXPECT_EQ(rig.host.closes, c.closes);
    EXPECT_EQ(rig.game.state().score, c.score);
    if (c.state == State::Countdown) {
        EXPECT_EQ(rig.game.state().phase, phase);
    }
    // Holds for Enter in a round too, since enter() has put the runner on the target; a miss would
    // open the summary.
    EXPECT_TRUE(rig.host.messages.empty());
}

constexpr char16_t kEsc = kEscape;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, KeyPress, ::testing::Values(
    //      state             key     runner countdown paused closes score
    KeyCase{State::Idle,      kEnter, false, true,  false, 0, 0},
    KeyCase{State::Idle,      u'P',   false, false, false, 0, 7},
    KeyCase{State::Idle,      u' ',   false, false, false, 0, 7},
    KeyCase{State::Idle,      u'a',   false, false, false, 0, 7},
    KeyCase{State::Idle,      kEsc,   false, false, false, 1, 7},
    KeyCase{State::Countdown, kEnter, false, true,  false, 0, 7},
    KeyCase{State::Countdown, u'P',   false, true,  false, 0, 7},
    KeyCase{State::Countdown, u'p',   false, true,  false, 0, 7},
    KeyCase{State::Countdown, u' ',   false, true,  false, 0, 7},
    KeyCase{State::Countdown, u'q',   false, true,  false, 0, 7},
    KeyCase{State::Countdown, kEsc,   false, true,  false, 1, 7},
    KeyCase{State::Round,     kEnter, false, true,  false, 0, 8},
    KeyCase{State::Round,     u'P',   false, false, true,  0, 7},
    KeyCase{State::Round,     u'p',   false, false, true,  0, 7},
    KeyCase{State::Round,     u' ',   false, false, true,  0, 7},
    KeyCase{State::Round,     u'o',   true,  false, false, 0, 7},
    KeyCase{State::Round,     u'\n',  true,  false, false, 0, 7},
    KeyCase{State::Round,     kEsc,   true,  false, false, 1, 7},
    KeyCase{State::Paused,    kEnter, true,  false, false, 0, 7},
    KeyCase{State::Paused,    u'P',   true,  false, false, 0, 7},
    KeyCase{State::Paused,    u'p',   true,  false, false, 0, 7},
    KeyCase{State::Paused,    u' ',   true,  false, false, 0, 7},
    KeyCase{State::Paused,    u'1',   false, false, true,  0, 7},
    KeyCase{State::Paused,    kEsc,   false, false, true,  1, 7}));
// clang-format on

TEST(KeyPress, EveryKeyRefreshesTheRunnerColour) {
    // One letter the game ignores, one that does nothing while idle, and Escape, which closes the
    // window: the colour is refreshed whatever else the key does. At step 1 the limit is 50 ms, so
    // 40 gives green and 50 gives blue.
    for (char16_t key : {u'a', u'P', kEscape}) {
        GameRig rig;
        enter(rig, State::Idle);
        rig.runnerTimer.setInterval(40);
        rig.game.keyPress(key);
        EXPECT_EQ(rig.game.state().runnerColour, RunnerColour::Green) << static_cast<int>(key);
        rig.runnerTimer.setInterval(50);
        rig.game.keyPress(key);
        EXPECT_EQ(rig.game.state().runnerColour, RunnerColour::Blue) << static_cast<int>(key);
    }
}

TEST(Commands, NewGameInARoundKeepsStepAndInterval) {
    GameRig rig;
    enter(rig, State::Round);
    rig.round(3, 270);
    rig.clock.advance(270 * 2);
    // Makes sure the runner has left cell 0, or the check for 0 after newGame() would prove
    // nothing.
    ASSERT_NE(rig.game.state().runner, 0);
    rig.game.newGame();
    EXPECT_EQ(rig.game.state().score, 0);
    EXPECT_EQ(rig.game.state().runner, 0);
    // A new game resets score and runner only; the player goes on at the speed already reached.
    // Going back to step 1 at 200 ms belongs to the end of a game.
    EXPECT_EQ(rig.game.state().step, 3);
    EXPECT_EQ(rig.runnerTimer.interval(), 270u);
    EXPECT_FALSE(rig.runnerTimer.running());
    EXPECT_TRUE(rig.countdownTimer.running());
    EXPECT_EQ(rig.game.state().phase, 1);
}

TEST(Commands, NewGameDuringACountdownDoesNotRestartIt) {
    GameRig rig;
    enter(rig, State::Countdown);  // 1500 ms in, next tick at 2000
    rig.game.newGame();
    EXPECT_EQ(rig.game.state().phase, 2);
    // 1500 + 2500 ms is just the four seconds of the first countdown. Had it been restarted, the
    // runner would still be waiting.
    rig.clock.advance(2500);
    EXPECT_TRUE(rig.runnerTimer.running());
}

TEST(Commands, PauseNeverTouchesTheCountdown) {
    GameRig rig;
    enter(rig, State::Countdown);
    // No runner is running yet, so there is nothing to pause and the call changes nothing.
    rig.game.togglePause();
    EXPECT_FALSE(rig.game.paused());
    EXPECT_TRUE(rig.countdownTimer.running());
    EXPECT_EQ(rig.game.state().phase, 2);
    rig.clock.advance(2500);
    EXPECT_TRUE(rig.runnerTimer.running());
    EXPECT_FALSE(rig.countdownTimer.running());

    // Paused, then a new game: pausing and resuming leave the countdown be.
    rig.game.togglePause();
    ASSERT_TRUE(rig.game.paused());
    // The new game starts its countdown but leaves the pause in place, so the next toggle resumes
    // instead of pausing.
    rig.game.newGame();
    rig.game.togglePause();  // resumes the runner at once
    EXPECT_TRUE(rig.runnerTimer.running());
    EXPECT_TRUE(rig.countdownTimer.running());
    rig.game.togglePause();  // pauses again
    EXPECT_FALSE(rig.runnerTimer.running());
    EXPECT_TRUE(rig.countdownTimer.running());
    // The clock has stood still since newGame(), so phase 1 shows that none of the toggles moved
    // the countdown on.
    EXPECT_EQ(rig.game.state().phase, 1);
}

TEST(Commands, ExitClosesTheWindow) {
    GameRig rig;
    enter(rig, State::Round);
    rig.game.quit();
    EXPECT_EQ(rig.host.closes, 1);
}

// "Nová hra" while paused starts a countdown that keeps the caption
// "Pokračovat"; Enter during it starts the runner at once.
TEST(NewGameWhilePaused, EnterDuringTheCountdownStartsTheRunnerAtOnce) {
    GameRig rig;
    enter(rig, State::Paused);
    rig.game.newGame();
    EXPECT_TRUE(rig.countdownTimer.running());
    EXPECT_EQ(Text(rig.game.pauseCaption()), u"Pokračovat");
    EXPECT_EQ(rig.game.state().score, 0);
    rig.clock.advance(1000);
    // The pause is looked at before the countdown: in a plain countdown Enter does nothing, but
    // here it resumes.
    rig.game.keyPress(kEnter);
    EXPECT_TRUE(rig.runnerTimer.running());
    EXPECT_EQ(Text(rig.game.pauseCaption()), u"Pause");
    EXPECT_TRUE(rig.countdownTimer.running());
    // The countdown runs to its end; the runner keeps running.
    rig.clock.advance(3000);
    // 1000 + 3000 ms complete the countdown. Its last tick starts a runner that is already
    // running, which does no harm.
    EXPECT_FALSE(rig.countdownTimer.running());
    EXPECT_TRUE(rig.runnerTimer.running());
    EXPECT_EQ(rig.game.state().targetRed, 100);
}

TEST(NewGameWhilePaused, AGameEndedDuringTheCountdownIsRestartedByItsLastTick) {
    GameRig rig;
    enter(rig, State::Paused);
    rig.game.newGame();
    rig.game.keyPress(u' ');  // runner at once, from cell 0
    rig.edit([&](GameState& s) { s.score = 3; });
    rig.clock.advance(200);  // runner on cell 1, the countdown has not moved the target square yet
    // A press is judged whenever the runner is running, even with a countdown under way. The
    // runner is on pixel 10, not on the target, and 200 ms at step 1 is a normal round, so the
    // game ends.
    rig.game.keyPress(kEnter);
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.offers, std::vector<std::int32_t>{3});
    EXPECT_FALSE(rig.runnerTimer.running());
    // The end of the game stops the runner but not this countdown. Its last tick, 3800 ms later,
    // starts the runner again without going through newGame(), so the score stays 3.
    EXPECT_TRUE(rig.countdownTimer.running());
    rig.clock.advance(4000);
    EXPECT_TRUE(rig.runnerTimer.running());
    EXPECT_EQ(rig.game.state().score, 3);
}

TEST(NewGameWhilePaused, LeftAloneTheRoundRunsWithTheResumeCaption) {
    GameRig rig;
    enter(rig, State::Paused);
    rig.game.newGame();
    rig.finishCountdown();
    EXPECT_TRUE(rig.runnerTimer.running());
    // The last tick starts the runner without clearing the pause, so the caption still offers to
    // resume while the round is already on.
    EXPECT_EQ(Text(rig.game.pauseCaption()), u"Pokračovat");
    rig.game.keyPress(u'P');  // nothing to resume
    EXPECT_TRUE(rig.runnerTimer.running());
    EXPECT_EQ(Text(rig.game.pauseCaption()), u"Pokračovat");
    // Enter judges; after a miss the next Enter resumes from cell 0 without
    // a countdown and without zeroing the score.
    rig.edit([&](GameState& s) { s.score = 4; });
    rig.clock.advance(200);
    rig.game.keyPress(kEnter);
    ASSERT_EQ(rig.host.messages.size(), 1u);
    // The pause has outlived the miss. With the runner stopped, Enter therefore resumes it, where
    // after an ordinary end of game it would call for a new one.
    rig.game.keyPress(kEnter);
    EXPECT_TRUE(rig.runnerTimer.running());
    EXPECT_FALSE(rig.countdownTimer.running());
    EXPECT_EQ(rig.game.state().runner, 0);
    EXPECT_EQ(rig.game.state().score, 4);
    EXPECT_EQ(Text(rig.game.pauseCaption()), u"Pause");
}

struct ActivationCase {
    const char* events;  // A FormActivate, D FormDeactivate, a act, d deact
    StripColour want;
};

void PrintTo(const ActivationCase& c, std::ostream* os) {
    *os << '"' << c.events << '"';
}

class Activation : public ::testing::TestWithParam<ActivationCase> {};

// Plays the events in order on a window just shown, whose strip is white, and looks only at the
// final colour.
TEST_P(Activation, DarkensTheStrip) {
    const ActivationCase& c = GetParam();
    GameRig rig;
    rig.game.firstShow(10);
    for (const char* e = c.events; *e != '\0'; ++e) {
        switch (*e) {
            case 'A':
                rig.game.gameWindowActivated();
                break;
            case 'D':
                rig.game.gameWindowDeactivated();
                break;
            case 'a':
                rig.game.applicationActivated();
                break;
            case 'd':
                rig.game.applicationDeactivated();
                break;
        }
    }
    EXPECT_EQ(rig.game.state().strip, c.want) << c.events;
}

// Coming back to the application restores the colour the strip had on leaving it. In "Dda" the
// strip was already black at d, so a leaves it black; in "dDa" it was white at d, so a turns it
// white although D came in between.
INSTANTIATE_TEST_SUITE_P(
    Events, Activation,
    ::testing::Values(
        ActivationCase{"", StripColour::White}, ActivationCase{"D", StripColour::Black},
        ActivationCase{"DA", StripColour::White}, ActivationCase{"d", StripColour::Black},
        ActivationCase{"da", StripColour::White}, ActivationCase{"Dd", StripColour::Black},
        ActivationCase{"Dda", StripColour::Black},
        // Back through the help window after leaving with a white strip.
        ActivationCase{"dDa", StripColour::White}, ActivationCase{"dDaA", StripColour::White},
        ActivationCase{"dDaD", StripColour::Black}, ActivationCase{"DdaA", StripColour::White}));

TEST(Activation, SwitchingAwayDuringAModalWindowKeepsTheStripBlackUntilItCloses) {
    GameRig rig;
    rig.game.firstShow(10);
    // The strip is black before the application is left, so coming back restores black. White
    // returns only when darkened() ends.
    rig.game.darkened([&] {
        rig.game.applicationDeactivated();
        rig.game.applicationActivated();
        EXPECT_EQ(rig.game.state().strip, StripColour::Black);
    });
    EXPECT_EQ(rig.game.state().strip, StripColour::White);
}

TEST(Activation, TheStripTurnsWhiteAgainWhenAModalWindowFails) {
    GameRig rig;
    rig.game.firstShow(10);
    // The error must pass through darkened() to the caller, and the strip must still be restored
    // on the way out.
    EXPECT_THROW(rig.game.darkened([&] {
        EXPECT_EQ(rig.game.state().strip, StripColour::Black);
        throw Error(u"x");
    }),
                 Error);
    EXPECT_EQ(rig.game.state().strip, StripColour::White);
}

// Only plain characters reach the game: a key with Alt is the menu's, one with Meta the system's,
// Ctrl+Enter is a line feed, which the game ignores, and any other Ctrl chord hands nothing
// (whether the toolkit gives its text as the letter or as a control character).
TEST(Keys, OnlyPlainCharactersReachTheGame) {
    struct Case {
        const char* what;
        NamedKey key;
        char16_t text;
        bool ctrl, alt, meta;
        char16_t typed;
    };
    // Ctrl+M carries the same text as Enter but is not the named key, so it gives 0: only the key
    // itself turns Ctrl into a line feed. Ctrl+Esc shows that Escape has no such exception.
    for (const Case& c : {
             Case{"Enter", NamedKey::Enter, u'\r', false, false, false, kEnter},
             Case{"Ctrl+Enter", NamedKey::Enter, u'\r', true, false, false, kLineFeed},
             Case{"Alt+Enter", NamedKey::Enter, u'\r', false, true, false, 0},
             Case{"Meta+Enter", NamedKey::Enter, u'\r', false, false, true, 0},
             Case{"Esc", NamedKey::Escape, 0x1b, false, false, false, kEscape},
             Case{"Ctrl+Esc", NamedKey::Escape, 0x1b, true, false, false, 0},
             Case{"P", NamedKey::Other, u'p', false, false, false, u'p'},
             Case{"Alt+P", NamedKey::Other, u'p', false, true, false, 0},
             Case{"Ctrl+P as the letter", NamedKey::Other, u'p', true, false, false, 0},
             Case{"Ctrl+P as a control character", NamedKey::Other, 0x10, true, false, false, 0},
             Case{"Ctrl+M", NamedKey::Other, u'\r', true, false, false, 0},
             Case{"Meta+P", NamedKey::Other, u'p', false, false, true, 0},
             Case{"space", NamedKey::Other, u' ', false, false, false, u' '},
             Case{"Shift alone", NamedKey::Other, 0, false, false, false, 0},
         }) {
        EXPECT_EQ(typedCharacter(c.key, c.text, c.ctrl, c.alt, c.meta), c.typed) << c.what;
    }
    for (char16_t c : {kEnter, kEscape, u'P', u'p', u' '}) EXPECT_TRUE(gameUses(c)) << int(c);
    // The casts give the list a single element type, which the range-based for needs to deduce it.
    for (char16_t c : {kLineFeed, u'q', u'0', char16_t{0x10}, char16_t{0}}) {
        EXPECT_FALSE(gameUses(c)) << int(c);
    }
    GameRig rig;
    // The runner covers the target here, so a judged press would raise the score to 8 and stop the
    // runner.
    enter(rig, State::Round);
    rig.game.keyPress(typedCharacter(NamedKey::Enter, u'\r', true, false));
    EXPECT_EQ(rig.game.score(), 7) << "Ctrl+Enter judges nothing";
    EXPECT_TRUE(rig.game.runnerTimer().running());
}

}  // namespace
}  // namespace pendlik::testing
