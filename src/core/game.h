// The game's rules: state, countdown and runner ticks, judging a press, keys
// and commands. Knows nothing of windows; reaches its timers and its window
// through the Timer and GameHost ports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/text.h"

namespace pendlik {

// A periodic timer with the platform's semantics: starting a running timer
// changes nothing; changing the period restarts it.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    virtual std::uint32_t interval() const = 0;
    virtual void setInterval(std::uint32_t ms) = 0;
};

// The clock the game notes on, in whole milliseconds, when each state of the
// runner was shown, and on which a front end puts the time a key was pressed:
// a precise clock (the system's monotonic clock, Windows' performance counter,
// a page's performance.now()), so that a press is judged by what the screen
// showed when the key went down.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t ms() const = 0;
    // How far a key's time, as the front end puts it on this clock, may lie
    // from the instant the key was pressed, either way, in milliseconds: the
    // resolution of the clock the key was stamped on and the error of putting
    // that stamp here (Windows stamps its messages with a tick count that
    // steps by 10 to 16 ms).
    virtual std::int64_t keyStampError() const { return 0; }
};

// A key press's time on the game's Clock; nullopt when the front end has none
// that it can put on that clock.
using KeyTime = std::optional<std::int64_t>;

// The longest a key may have waited for a front end to take it, on a clock
// that is the game's: a stamp older than this is on some other clock.
constexpr std::int64_t kLongestKeyWait = 10'000;

// A key's stamp in milliseconds on a 32-bit clock that wraps (the X server's
// time, Windows' message time), put on the game's clock, whose low 32 bits
// the stamp shares when both are the same clock: the latest time up to `now`
// with those low bits. A stamp from another clock (a remote X server, which
// counts from its own start; a stamp ahead of `now`, which wraps to 49 days
// ago) lands more than kLongestKeyWait before now: nullopt, and the key is
// judged as it arrives.
KeyTime keyTimeOn(std::int64_t now, std::uint32_t stamp);

// Puts a front end's 32-bit key stamps on the game's clock when the two
// clocks run at one rate but need not share an origin, or the stamps lag the
// game's clock by some fixed amount (Wine maps the X server's time onto its
// tick count by the difference it saw at its first event). The difference
// between a key's stamp and the time it was handled is the clocks' offset
// plus the key's wait; the smallest of the last few keys' differences stands
// for the offset plus the quickest wait, so a key is put at now less how much
// longer than that it waited. The first key, a key that waited longer than
// kLongestKeyWait beyond the quickest (a clock that jumped), and so any clock
// that does not run with the game's, are judged as they arrive: never earlier
// than the key was pressed by more than the offset's drift since the quickest key.
class KeyStampClock {
public:
    static constexpr std::size_t kKept = 16;
    // A key stamped `stamp` handled at `now` on the game's clock.
    KeyTime place(std::int64_t now, std::uint32_t stamp);

private:
    std::array<std::uint32_t, kKept> offsets_{};
    std::size_t count_ = 0;
    std::size_t next_ = 0;
};

// What the game needs from its window.
class GameHost {
public:
    virtual ~GameHost() = default;
    // The plain message box; modal, so timer ticks may arrive before it returns.
    virtual void showMessage(TextView text) = 0;
    // A finished game's score, handed to the high-score table.
    virtual void offerScore(std::int32_t score) = 0;
    // Close the game window (and so the program).
    virtual void close() = 0;
    // Draw the current state now, before returning.
    virtual void repaint() = 0;
    // The window's size follows the scale: lay it out again.
    virtual void relayout() = 0;
};

enum class StripColour { White, Black };
enum class RunnerColour { Blue, Green };

constexpr int kCells = 21;        // cells 0 … 20
constexpr int kTargetCell = 10;   // the middle cell
constexpr int kDesignScale = 16;  // the scale of the design layout
constexpr std::uint32_t kCountdownMs = 1000;
constexpr std::uint32_t kFirstIntervalPerStep = 200;  // ms per cell of step
constexpr std::int32_t kMaxScale = 48;                // the settings dialog's bound
constexpr std::int32_t kDefaultScale = 10;

constexpr char16_t kEnter = 13;
constexpr char16_t kEscape = 27;
constexpr char16_t kLineFeed = 10;  // Ctrl+Enter

// The keys a key press names besides its text.
enum class NamedKey { Other, Enter, Escape };
// The character a key press hands the game, for a front end whose toolkit
// reports keys rather than characters: only plain characters reach the game.
// With Alt or Meta nothing does (the key is the menu's or the system's); Enter
// is kEnter, and kLineFeed with Ctrl, which the game ignores; any other chord
// with Ctrl hands nothing; Esc is kEscape; any other key its text's first
// character. 0 when nothing reaches the game.
char16_t typedCharacter(NamedKey key, char16_t text, bool ctrl, bool alt, bool meta = false);
// Whether the game does anything with the character: Enter, Esc, P and space.
// A front end that shares the keyboard with its host (a page in a browser)
// takes only these from it.
bool gameUses(char16_t c);

// Whether a round at the runner's interval (ms per tick) and step (cells per
// tick) is a bonus round: the last four of each series, each 10 ms × step
// faster than the one before, are under 50 ms × step.
constexpr bool isBonusRound(std::int64_t interval, std::int32_t step) {
    return interval < std::int64_t{50} * step;
}

// Whether a stored cell size gives a window whose size and positions fit the
// platform's 32-bit coordinates: 0 up to (2^31 - 3) / 21. Any other value is
// read as the default.
bool scaleFits(std::int32_t scale);

// Everything the game keeps between events. Positions are the squares' left
// edges in pixels from the strip's left edge.
struct GameState {
    std::int32_t scale = kDesignScale;         // cell size in pixels
    std::int32_t laidOutScale = kDesignScale;  // the cell size the positions were laid out with
    std::int32_t step = 1;                     // cells per runner tick: the series
    std::int32_t score = 0;
    std::int32_t phase = 1;    // the countdown's next tick, 1 … 4
    bool movingRight = false;  // the runner's direction
    std::int64_t runner = 0;
    std::int64_t targetRed = 13 * kDesignScale;  // the red square a press is judged against
    std::int64_t otherRed = 7 * kDesignScale;
    bool paused = false;
    StripColour strip = StripColour::White;  // as shown: black while a modal window is open
    RunnerColour runnerColour = RunnerColour::Blue;
    bool whiteWhenDeactivated = false;  // the strip was white when the program last lost activation
    std::int32_t modalWindows = 0;      // modal windows of the game open now
};

class Game {
public:
    // runnerTimer moves the runner (200 ms by design); countdownTimer runs the
    // countdown at a fixed 1000 ms. Without a clock every press is judged by
    // the runner as it stands when the key arrives.
    Game(Timer& runnerTimer, Timer& countdownTimer, GameHost& host, const Clock* clock = nullptr);

    // How many of the runner's last states are kept with the times they were
    // shown: at 10 ms a tick, the last 640 ms.
    static constexpr std::size_t kShownStates = 64;

    // --- state, read by painters and tests ----------------------------------
    const GameState& state() const { return s_; }
    std::int32_t scale() const { return s_.scale; }
    std::int32_t score() const { return s_.score; }
    StripColour strip() const { return s_.strip; }
    bool paused() const { return s_.paused; }
    // Whether a modal window of the game (a box or a dialog) is open.
    bool modalWindowOpen() const { return s_.modalWindows > 0; }
    const char16_t* pauseCaption() const;  // "Pause" or "Pokračovat"
    const Timer& runnerTimer() const { return runner_; }
    const Timer& countdownTimer() const { return countdown_; }

    // Puts the game in a given position without playing to it (tests and
    // fuzzing). The timers are left as they are.
    void restore(const GameState& state) {
        s_ = state;
        forgetShown();
    }

    // --- events -------------------------------------------------------------
    // First show: the cell size from the settings (the default when it does
    // not fit), the layout from the design's, and a fresh series.
    void firstShow(std::int32_t storedScale);
    // A new cell size: every square keeps its cell.
    void rescale(std::int32_t newScale);
    void countdownTick();
    void runnerTick();
    // A key, with the time it was pressed when the front end knows it: Enter
    // is judged by the runner's state shown at that time (see judgePress).
    void keyPress(char16_t key, KeyTime pressedAt = std::nullopt);
    void togglePause();
    void newGame();
    void quit();
    // Enter while the runner runs. A press is judged by the runner as the
    // screen showed it when the key was pressed: a key handled after a tick
    // it was pressed before counts against the state before that tick. A
    // state counts as shown from the millisecond the game painted it. A key
    // pressed while a state was being painted (the screen showed it or the one
    // before) hits when either of the two would. The key's time may be off by
    // the clock's keyStampError either way: the press is judged by the screen
    // only when every instant in that span (up to now) gives one verdict.
    // Otherwise, and without a time, with one later than the clock's now
    // (clocks that disagree), or with one older than the kept states or than
    // the runner's start, the press is judged by the runner as it stands now.
    void judgePress(KeyTime pressedAt = std::nullopt);

    // Window activation: the game window itself, and the whole program.
    void gameWindowActivated();
    void gameWindowDeactivated();
    void applicationActivated();
    void applicationDeactivated();

    // Runs body, which opens a modal window, with the strip black whatever the
    // windows' activation says meanwhile; white again afterwards, even on
    // error, as around every modal window or message box of the game.
    template <class F>
    void darkened(F&& body) {
        Darkened guard(*this);
        body();
    }

private:
    struct Darkened {
        explicit Darkened(Game& g);
        ~Darkened();
        Game& game;
    };
    void layOut();  // the squares for scale, from laidOutScale
    void setStrip(StripColour colour);
    void advanceSeries();
    void endGame();
    void restartRound();
    void refreshRunnerColour();
    // The runner's states as they were shown while it ran, oldest first in a
    // ring, since its timer last started.
    // A state came on the screen while the game painted it: some time from
    // `from` (before the paint) to `by` (after it).
    struct Shown {
        std::int64_t from;
        std::int64_t by;
        std::int64_t runner;
    };
    void forgetShown() { shownCount_ = 0; }
    std::int64_t clockMs() const { return clock_ != nullptr ? clock_->ms() : 0; }
    // The current state, painted since `from`.
    void noteShown(std::int64_t from);
    // Whether a press at that time hits by the states shown around it.
    bool hitAt(KeyTime pressedAt) const;
    // Whether a press at that instant hits by the state then shown; nullopt
    // before every kept state.
    std::optional<bool> shownHitAt(std::int64_t instant) const;

    Timer& runner_;
    Timer& countdown_;
    GameHost& host_;
    const Clock* clock_;
    GameState s_;
    std::array<Shown, kShownStates> shown_{};
    std::size_t shownFirst_ = 0;
    std::size_t shownCount_ = 0;
};

// Texts the game shows.
Text endOfSeriesMessage(std::int32_t score);
Text endOfGameMessage(std::int64_t achievedInterval, std::int32_t score);
// The game window's state in a few words, for a player who hears rather than sees it:
// "Body: 3, série 2", with ", pauza" while paused.
Text stateWords(const GameState& state);

}  // namespace pendlik
