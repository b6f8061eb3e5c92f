// The game's rules: countdown, runner, judging a press, keys and commands.
#include "game/game.h"

#include <cstdint>

namespace pendlik {

namespace {

constexpr char16_t kPauseCaption[] = u"Pause";
constexpr char16_t kResumeCaption[] = u"Pokračovat";

// The countdown's red squares for the tick of a phase: Panel1, Panel3 cells.
struct RedCells {
    int a;
    int b;
};
constexpr RedCells kCountdown[] = {{7, 13}, {8, 12}, {9, 11}, {10, 10}};

}  // namespace

Geometry geometryFor(std::int32_t scale) {
    const std::int64_t s = scale;
    return {21 * s + 2, s + 17};
}

bool scaleFits(std::int32_t scale) {
    return scale >= 0 && geometryFor(scale).width <= INT32_MAX;
}

Game::Game(Timer& runner, Timer& countdown, GameHost& host)
    : runner_(runner), countdown_(countdown), host_(host) {}

const char16_t* Game::pauseCaption() const {
    return paused_ ? kResumeCaption : kPauseCaption;
}

Game::Darkened::Darkened(Game& g) : game(g) {
    game.setStrip(StripColour::Black);
}
Game::Darkened::~Darkened() {
    game.setStrip(StripColour::White);
}

void Game::setStrip(StripColour colour) {
    strip = colour;
    host_.repaint();
}

void Game::lupa() {
    if (oldscale != 0) {
        // Each square keeps its cell; division truncates toward zero.
        runner = runner / oldscale * scale;
        redA = redA / oldscale * scale;
        redB = redB / oldscale * scale;
    } else {
        // At cell size 0 every position is 0 and no cell can be recovered:
        // the runner goes back to cell 0 and the red squares to where the
        // countdown has put them (its next tick is phase), else the target.
        runner = 0;
        RedCells red{kTargetCell, kTargetCell};
        if (countdown_.running() && phase >= 2 && phase <= 4) red = kCountdown[phase - 2];
        redA = std::int64_t{red.a} * scale;
        redB = std::int64_t{red.b} * scale;
    }
    host_.relayout();
    host_.repaint();
}

void Game::firstShow(std::int32_t storedScale) {
    oldscale = kDesignScale;
    scale = scaleFits(storedScale) ? storedScale : kDefaultScale;
    lupa();
    step = 1;
    phase = 1;
}

void Game::Timer3Timer() {
    if (phase < 1 || phase > 4) return;
    const RedCells red = kCountdown[phase - 1];
    redA = std::int64_t{red.a} * scale;
    redB = std::int64_t{red.b} * scale;
    if (phase == 4) {
        runner_.start();
        countdown_.stop();
        phase = 1;
    } else {
        ++phase;
    }
    host_.repaint();
}

void Game::Timer2Timer() {
    const std::int64_t end = std::int64_t{20} * scale;
    if (end < 0) return;  // a negative cell size leaves no strip to move on
    const std::int64_t move = std::int64_t{scale} * step;
    runner += goright ? move : -move;
    // Reflect off both ends as often as it takes: once is enough while step
    // stays within 20, but a game that went past step 20 at cell size 0 may
    // go on at a larger cell size.
    while (end > 0 && (runner > end || runner < 0)) {
        if (runner > end) {
            runner = 2 * end - runner;
            goright = false;
        } else {
            runner = -runner;
            goright = true;
        }
    }
    host_.repaint();
}

void Game::refreshRunnerColour() {
    const bool bonus = std::int64_t{runner_.interval()} < std::int64_t{50} * step;
    runnerColour = bonus ? RunnerColour::Green : RunnerColour::Blue;
}

void Game::FormKeyPress(char16_t key) {
    if (key == kEnter) {
        if (runner_.running()) {
            judge();
        } else if (paused_ || countdown_.running()) {
            Pause1Click();
        } else {
            Novhra1Click();
        }
    }
    refreshRunnerColour();
    host_.repaint();
    if (key == kEscape) {
        host_.close();
        return;
    }
    if (key == u'P' || key == u'p' || key == u' ') Pause1Click();
}

void Game::Pause1Click() {
    if (!paused_) {
        if (runner_.running()) {
            runner_.stop();
            paused_ = true;
        }
    } else if (!runner_.running()) {
        runner_.start();
        paused_ = false;
    }
    host_.repaint();
}

void Game::Novhra1Click() {
    score = 0;
    runner_.stop();
    runner = 0;
    countdown_.start();
    host_.repaint();
}

void Game::Konec1Click() {
    host_.close();
}

void Game::restartRound() {
    countdown_.start();
    runner = 0;
    host_.repaint();
}

void Game::judge() {
    runner_.stop();
    const std::int64_t interval = runner_.interval();
    const std::int64_t s = step;
    const bool bonus = interval < 50 * s;
    const bool hit = runner == redA;
    if (!hit && !bonus) {
        endGame();
        return;
    }
    if (hit) score += bonus ? 2 : 1;
    if (interval > 10 * s) {
        runner_.setInterval(static_cast<std::uint32_t>(interval - 10 * s));
    } else {
        advanceSeries();
    }
    restartRound();
}

void Game::advanceSeries() {
    ++step;
    if (step == 4) step = 5;
    if (step == 8) step = 9;
    if (step == 12) step = 13;
    if (step == 16) step = 17;
    if (step == 20) {
        darkened([&] { host_.showMessage(endOfSeriesMessage(score)); });
    }
    runner_.setInterval(static_cast<std::uint32_t>(std::int64_t{step} * kFirstIntervalPerStep));
}

void Game::endGame() {
    const std::int64_t achieved = std::int64_t{runner_.interval()} + std::int64_t{10} * step;
    darkened([&] { host_.showMessage(endOfGameMessage(achieved, score)); });
    runner = 0;
    runner_.setInterval(kFirstIntervalPerStep);
    step = 1;
    host_.repaint();
    host_.offerScore(score);
}

void Game::FormActivate() {
    setStrip(StripColour::White);
}

void Game::FormDeactivate() {
    setStrip(StripColour::Black);
}

void Game::deact() {
    waswhite = strip == StripColour::White;
    setStrip(StripColour::Black);
}

void Game::act() {
    if (waswhite) setStrip(StripColour::White);
}

Text endOfSeriesMessage(std::int32_t score) {
    return u"Byly vyčerpány všechny možné kombinace.\rBody: " + formatInt(score);
}

Text endOfGameMessage(std::int64_t achievedInterval, std::int32_t score) {
    const Text x = formatInt(achievedInterval);
    return u"Konec.\rTvůj dosažený interval: " + x + u" ms" + u"\r" + u"Body: " + formatInt(score) +
           u"\r" + u"To znamená, že dokážeš zareagovat na " + x + u" ms přesně.";
}

}  // namespace pendlik
