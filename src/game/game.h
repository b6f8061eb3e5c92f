// The game's rules: state, countdown and runner ticks, judging a press, keys
// and commands. Knows nothing of windows; reaches its timers and its window
// through the Timer and GameHost ports.
#pragma once

#include <cstdint>

#include "common/text.h"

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

// Window geometry for a cell size; 64-bit so no stored scale can overflow it.
struct Geometry {
    std::int64_t width;  // whole window, frame included
    std::int64_t height;
};
Geometry geometryFor(std::int32_t scale);
// Whether a stored cell size gives a window whose size and positions fit the
// platform's 32-bit coordinates: 0 up to (2^31 - 3) / 21. Any other value is
// read as the default.
bool scaleFits(std::int32_t scale);

class Game {
public:
    // runner is Timer2 (the runner tick), countdown is Timer3 (fixed 1000 ms).
    Game(Timer& runner, Timer& countdown, GameHost& host);

    // --- state, read by the window to paint and by tests -------------------
    std::int32_t scale = kDesignScale;
    std::int32_t oldscale = kDesignScale;
    std::int32_t step = 1;
    std::int32_t score = 0;
    std::int32_t phase = 1;
    bool goright = false;
    // Left edges in pixels from the strip's left edge.
    std::int64_t runner = 0;                // Panel2
    std::int64_t redA = 13 * kDesignScale;  // Panel1, the one a press is judged against
    std::int64_t redB = 7 * kDesignScale;   // Panel3
    bool paused() const { return paused_; }
    const char16_t* pauseCaption() const;  // "Pause" or "Pokračovat"
    StripColour strip = StripColour::White;
    RunnerColour runnerColour = RunnerColour::Blue;
    bool waswhite = false;

    Timer& runnerTimer() { return runner_; }
    Timer& countdownTimer() { return countdown_; }

    // --- handlers ------------------------------------------------------------
    void lupa();         // lay the squares out for scale, from oldscale
    void Timer3Timer();  // countdown tick
    void Timer2Timer();  // runner tick
    void FormKeyPress(char16_t key);
    void Pause1Click();
    void Novhra1Click();
    void Konec1Click();
    void judge();  // a press of Enter while the runner runs

    // Window activation: the game window itself, and the whole application.
    void FormActivate();
    void FormDeactivate();
    void act();
    void deact();

    // First show: scale from the settings, then lay out and reset the series.
    // The caller goes on with loading the table and Novhra1Click.
    void firstShow(std::int32_t storedScale);

    // Runs body with the strip black, as around every modal window or message
    // box opened from the game window; white again afterwards, even on error.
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
    void setStrip(StripColour colour);
    void advanceSeries();
    void endGame();
    void restartRound();
    void refreshRunnerColour();

    Timer& runner_;
    Timer& countdown_;
    GameHost& host_;
    bool paused_ = false;
};

// Texts the game shows.
Text endOfSeriesMessage(std::int32_t score);
Text endOfGameMessage(std::int64_t achievedInterval, std::int32_t score);

}  // namespace pendlik
