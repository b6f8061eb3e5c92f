// The game's rules: countdown, runner, judging a press, keys and commands.
#include "core/game.h"

#include <algorithm>
#include <cstdint>

namespace pendlik {

namespace {

constexpr char16_t kPauseCaption[] = u"Pause";
constexpr char16_t kResumeCaption[] = u"Pokračovat";

// The countdown's red squares for the tick of a phase: the target square's cell, then the other's.
struct RedCells {
    int a;
    int b;
};
constexpr RedCells kCountdown[] = {{7, 13}, {8, 12}, {9, 11}, {10, 10}};

}  // namespace

bool scaleFits(std::int32_t scale) {
    return scale >= 0 && 21 * std::int64_t{scale} + 2 <= INT32_MAX;
}

KeyTime keyTimeOn(std::int64_t now, std::uint32_t stamp) {
    const std::uint32_t waited = static_cast<std::uint32_t>(now) - stamp;  // modulo 2^32
    if (waited > kLongestKeyWait || waited > now) return std::nullopt;
    return now - waited;
}

KeyTime KeyStampClock::place(std::int64_t now, std::uint32_t stamp) {
    const std::uint32_t offset = static_cast<std::uint32_t>(now) - stamp;  // modulo 2^32
    offsets_[next_] = offset;
    next_ = (next_ + 1) % kKept;
    if (count_ < kKept) ++count_;
    // The longest any kept key waited beyond this one: how much longer than the quickest
    // this key waited. Differences are taken modulo 2^32, as signed 32-bit values.
    std::int64_t longerThanQuickest = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const auto beyond = static_cast<std::int32_t>(offset - offsets_[i]);
        longerThanQuickest = std::max<std::int64_t>(longerThanQuickest, beyond);
    }
    if (longerThanQuickest > kLongestKeyWait) return std::nullopt;
    return now - longerThanQuickest;
}

Game::Game(Timer& runnerTimer, Timer& countdownTimer, GameHost& host, const Clock* clock)
    : runner_(runnerTimer), countdown_(countdownTimer), host_(host), clock_(clock) {}

void Game::noteShown(std::int64_t from) {
    if (clock_ == nullptr) return;
    const Shown now{from, clock_->ms(), s_.runner};
    if (shownCount_ < kShownStates) {
        shown_[(shownFirst_ + shownCount_++) % kShownStates] = now;
    } else {
        shown_[shownFirst_] = now;
        shownFirst_ = (shownFirst_ + 1) % kShownStates;
    }
}

std::optional<bool> Game::shownHitAt(std::int64_t instant) const {
    // The newest state on the screen at or before the instant; during a paint, either the
    // state being painted or the one before it (none before the runner's first).
    for (std::size_t i = shownCount_; i-- > 0;) {
        const Shown& state = shown_[(shownFirst_ + i) % kShownStates];
        if (state.by <= instant) return state.runner == s_.targetRed;
        if (state.from <= instant) {
            const bool hit = state.runner == s_.targetRed;
            if (i == 0) return hit;
            return hit || shown_[(shownFirst_ + i - 1) % kShownStates].runner == s_.targetRed;
        }
    }
    return std::nullopt;  // before every kept state
}

bool Game::hitAt(KeyTime pressedAt) const {
    const bool now = s_.runner == s_.targetRed;
    if (!pressedAt || clock_ == nullptr || shownCount_ == 0) return now;
    const std::int64_t handled = clock_->ms();
    // A stamp from the future is on a clock that is not the game's.
    if (*pressedAt > handled) return now;
    // The key went down somewhere in [earliest, latest]; it cannot have gone down after
    // it was handled. The verdict changes only where a paint began or ended.
    const std::int64_t error = std::max<std::int64_t>(0, clock_->keyStampError());
    const std::int64_t earliest = *pressedAt - error;
    const std::int64_t latest = std::min(*pressedAt + error, handled);
    const std::optional<bool> verdict = shownHitAt(earliest);
    if (!verdict) return now;
    for (std::size_t i = 0; i < shownCount_; ++i) {
        const Shown& state = shown_[(shownFirst_ + i) % kShownStates];
        for (const std::int64_t change : {state.from, state.by}) {
            if (change > earliest && change <= latest && shownHitAt(change) != verdict) return now;
        }
    }
    return *verdict;
}

const char16_t* Game::pauseCaption() const {
    return s_.paused ? kResumeCaption : kPauseCaption;
}

Game::Darkened::Darkened(Game& g) : game(g) {
    ++game.s_.modalWindows;
    game.setStrip(StripColour::Black);
}
Game::Darkened::~Darkened() {
    --game.s_.modalWindows;
    game.setStrip(StripColour::White);
}

void Game::setStrip(StripColour colour) {
    // A window of the program activated behind a modal one (the player
    // clicked the game window, or came back through it from another
    // program) does not make Enter reach the game: black until it closes.
    s_.strip = s_.modalWindows > 0 ? StripColour::Black : colour;
    host_.repaint();
}

void Game::layOut() {
    if (s_.laidOutScale != 0) {
        // Each square keeps its cell; division truncates toward zero.
        s_.runner = s_.runner / s_.laidOutScale * s_.scale;
        s_.targetRed = s_.targetRed / s_.laidOutScale * s_.scale;
        s_.otherRed = s_.otherRed / s_.laidOutScale * s_.scale;
    } else {
        // At cell size 0 every position is 0 and no cell can be recovered:
        // the runner goes back to cell 0 and the red squares to where the
        // countdown has put them (its next tick is phase), else the target.
        s_.runner = 0;
        RedCells red{kTargetCell, kTargetCell};
        if (countdown_.running() && s_.phase >= 2 && s_.phase <= 4) red = kCountdown[s_.phase - 2];
        s_.targetRed = std::int64_t{red.a} * s_.scale;
        s_.otherRed = std::int64_t{red.b} * s_.scale;
    }
    const std::int64_t from = clockMs();
    host_.relayout();
    host_.repaint();
    // The kept states are in the old cell size's pixels.
    forgetShown();
    if (runner_.running()) noteShown(from);
}

void Game::rescale(std::int32_t newScale) {
    s_.laidOutScale = s_.scale;
    s_.scale = newScale;
    layOut();
}

void Game::firstShow(std::int32_t storedScale) {
    s_.laidOutScale = kDesignScale;
    s_.scale = scaleFits(storedScale) ? storedScale : kDefaultScale;
    layOut();
    s_.step = 1;
    s_.phase = 1;
}

void Game::countdownTick() {
    if (s_.phase < 1 || s_.phase > 4) return;
    const RedCells red = kCountdown[s_.phase - 1];
    s_.targetRed = std::int64_t{red.a} * s_.scale;
    s_.otherRed = std::int64_t{red.b} * s_.scale;
    const bool runs = s_.phase == 4;
    const std::int64_t from = clockMs();
    if (runs) {
        runner_.start();
        countdown_.stop();
        s_.phase = 1;
    } else {
        ++s_.phase;
    }
    host_.repaint();
    if (runs) {
        forgetShown();
        noteShown(from);
    }
}

void Game::runnerTick() {
    const std::int64_t end = std::int64_t{20} * s_.scale;
    if (end < 0) return;  // a negative cell size leaves no strip to move on
    const std::int64_t from = clockMs();
    const std::int64_t move = std::int64_t{s_.scale} * s_.step;
    s_.runner += s_.movingRight ? move : -move;
    // Reflect off both ends as often as it takes: once is enough while step
    // stays within 20, but a game that went past step 20 at cell size 0 may
    // go on at a larger cell size.
    while (end > 0 && (s_.runner > end || s_.runner < 0)) {
        if (s_.runner > end) {
            s_.runner = 2 * end - s_.runner;
            s_.movingRight = false;
        } else {
            s_.runner = -s_.runner;
            s_.movingRight = true;
        }
    }
    host_.repaint();
    noteShown(from);
}

void Game::refreshRunnerColour() {
    const bool bonus = isBonusRound(runner_.interval(), s_.step);
    s_.runnerColour = bonus ? RunnerColour::Green : RunnerColour::Blue;
}

char16_t typedCharacter(NamedKey key, char16_t text, bool ctrl, bool alt, bool meta) {
    if (alt || meta) return 0;
    if (key == NamedKey::Enter) return ctrl ? kLineFeed : kEnter;
    if (ctrl) return 0;
    return key == NamedKey::Escape ? kEscape : text;
}

bool gameUses(char16_t c) {
    return c == kEnter || c == kEscape || c == u'P' || c == u'p' || c == u' ';
}

void Game::keyPress(char16_t key, KeyTime pressedAt) {
    if (key == kEnter) {
        if (runner_.running()) {
            judgePress(pressedAt);
        } else if (s_.paused || countdown_.running()) {
            togglePause();
        } else {
            newGame();
        }
    }
    refreshRunnerColour();
    host_.repaint();
    if (key == kEscape) {
        host_.close();
        return;
    }
    if (key == u'P' || key == u'p' || key == u' ') togglePause();
}

void Game::togglePause() {
    if (!s_.paused) {
        if (runner_.running()) {
            runner_.stop();
            s_.paused = true;
        }
    } else if (!runner_.running()) {
        runner_.start();
        s_.paused = false;
        forgetShown();
        noteShown(clockMs());  // on the screen all along
    }
    host_.repaint();
}

void Game::newGame() {
    s_.score = 0;
    runner_.stop();
    s_.runner = 0;
    countdown_.start();
    host_.repaint();
}

void Game::quit() {
    host_.close();
}

void Game::restartRound() {
    countdown_.start();
    s_.runner = 0;
    host_.repaint();
}

void Game::judgePress(KeyTime pressedAt) {
    runner_.stop();
    const bool hit = hitAt(pressedAt);
    forgetShown();
    const std::int64_t interval = runner_.interval();
    const std::int64_t s = s_.step;
    const bool bonus = isBonusRound(interval, s_.step);
    if (!hit && !bonus) {
        endGame();
        return;
    }
    if (hit) s_.score += bonus ? 2 : 1;
    if (interval > 10 * s) {
        runner_.setInterval(static_cast<std::uint32_t>(interval - 10 * s));
    } else {
        advanceSeries();
    }
    restartRound();
}

void Game::advanceSeries() {
    // The runner moves `step` cells a tick from cell 0 and bounces between
    // cells 0 and 20, so it comes back every 40 / gcd(step, 40) ticks and lands
    // on the middle cell only when gcd(step, 40) divides 10. At steps 4, 8, 12
    // and 16 it never would: those series are skipped. At 20 none is left.
    ++s_.step;
    if (s_.step == 4) s_.step = 5;
    if (s_.step == 8) s_.step = 9;
    if (s_.step == 12) s_.step = 13;
    if (s_.step == 16) s_.step = 17;
    if (s_.step == 20) {
        darkened([&] { host_.showMessage(endOfSeriesMessage(s_.score)); });
    }
    runner_.setInterval(static_cast<std::uint32_t>(std::int64_t{s_.step} * kFirstIntervalPerStep));
}

void Game::endGame() {
    const std::int64_t achieved = std::int64_t{runner_.interval()} + std::int64_t{10} * s_.step;
    darkened([&] { host_.showMessage(endOfGameMessage(achieved, s_.score)); });
    s_.runner = 0;
    runner_.setInterval(kFirstIntervalPerStep);
    s_.step = 1;
    host_.repaint();
    host_.offerScore(s_.score);
}

void Game::gameWindowActivated() {
    setStrip(StripColour::White);
}

void Game::gameWindowDeactivated() {
    setStrip(StripColour::Black);
}

void Game::applicationDeactivated() {
    s_.whiteWhenDeactivated = s_.strip == StripColour::White;
    setStrip(StripColour::Black);
}

void Game::applicationActivated() {
    if (s_.whiteWhenDeactivated) setStrip(StripColour::White);
}

Text endOfSeriesMessage(std::int32_t score) {
    return u"Byly vyčerpány všechny možné kombinace.\rBody: " + formatInt(score);
}

Text endOfGameMessage(std::int64_t achievedInterval, std::int32_t score) {
    const Text x = formatInt(achievedInterval);
    return u"Konec.\rTvůj dosažený interval: " + x + u" ms" + u"\r" + u"Body: " + formatInt(score) +
           u"\r" + u"To znamená, že dokážeš zareagovat na " + x + u" ms přesně.";
}

Text stateWords(const GameState& state) {
    Text words = u"Body: " + formatInt(state.score) + u", série " + formatInt(state.step);
    if (state.paused) words += u", pauza";
    return words;
}

}  // namespace pendlik
