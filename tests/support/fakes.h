// Test doubles for the core, shared by the unit, Win32 and fuzz tests: a
// clock with timers, a recording game host and in-memory stores.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/game.h"
#include "core/layout.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/table.h"
#include "core/text.h"

namespace pendlik::testing {

class FakeTimer;

// Milliseconds since the test began. Advancing it fires every due tick of
// its timers in time order; ticks due at the same moment fire in the order
// the timers were made.
class FakeClock : public Clock {
public:
    std::uint64_t now() const { return now_; }
    std::int64_t ms() const override { return static_cast<std::int64_t>(now_); }
    std::int64_t keyStampError() const override { return stampError; }
    void advance(std::uint64_t ms);

    // How far a key's time may be off either way (the stamp's resolution).
    std::int64_t stampError = 0;

private:
    friend class FakeTimer;
    std::uint64_t now_ = 0;
    std::vector<FakeTimer*> timers_;
};

// A periodic timer on a FakeClock with the platform's semantics: start() on a
// running timer keeps its period going; setInterval() restarts the period.
class FakeTimer : public Timer {
public:
    FakeTimer(FakeClock& clock, std::uint32_t interval) : clock_(clock), interval_(interval) {
        clock_.timers_.push_back(this);
    }
    FakeTimer(const FakeTimer&) = delete;
    FakeTimer& operator=(const FakeTimer&) = delete;
    ~FakeTimer() override { std::erase(clock_.timers_, this); }

    std::function<void()> onTick;
    int ticks = 0;

    void start() override {
        if (running_) return;
        running_ = true;
        due_ = clock_.now_ + period();
    }
    void stop() override { running_ = false; }
    bool running() const override { return running_; }
    std::uint32_t interval() const override { return interval_; }
    void setInterval(std::uint32_t ms) override {
        interval_ = ms;
        if (running_) due_ = clock_.now_ + period();
    }

private:
    friend class FakeClock;
    // A zero period ticks as fast as the clock allows, never in a loop.
    std::uint64_t period() const { return interval_ == 0 ? 1 : interval_; }

    FakeClock& clock_;
    std::uint32_t interval_;
    bool running_ = false;
    std::uint64_t due_ = 0;
};

inline void FakeClock::advance(std::uint64_t ms) {
    const std::uint64_t until = now_ + ms;
    for (;;) {
        FakeTimer* next = nullptr;
        for (FakeTimer* t : timers_) {
            if (t->running_ && t->due_ <= until && (next == nullptr || t->due_ < next->due_)) {
                next = t;
            }
        }
        if (next == nullptr) break;
        now_ = next->due_;
        // Schedule the following tick first, so that a stop, start or new
        // period from inside the tick has the last word.
        next->due_ += next->period();
        ++next->ticks;
        if (next->onTick) next->onTick();
    }
    now_ = until;
}

// Records what the game asks of its window.
class FakeHost : public GameHost {
public:
    const Game* game = nullptr;  // to see the strip while a message shows

    std::vector<Text> messages;
    std::vector<StripColour> stripAtMessage;
    std::vector<std::int32_t> offers;
    std::vector<std::size_t> messagesBeforeOffer;  // messages shown before each offer
    int closes = 0;
    int relayouts = 0;
    // Runs inside showMessage, as events delivered while a message box is open.
    std::function<void()> whileMessage;

    void showMessage(TextView text) override {
        messages.emplace_back(text);
        stripAtMessage.push_back(game != nullptr ? game->strip() : StripColour::White);
        if (whileMessage) whileMessage();
    }
    void offerScore(std::int32_t score) override {
        offers.push_back(score);
        messagesBeforeOffer.push_back(messages.size());
    }
    void close() override { ++closes; }
    void repaint() override {}
    void relayout() override { ++relayouts; }
};

// A game wired to fake timers on a fake clock and a fake host, as the game
// window has it: the runner's timer (200 ms at first) and the countdown's.
struct GameRig {
    FakeClock clock;
    FakeTimer runnerTimer{clock, 200};
    FakeTimer countdownTimer{clock, kCountdownMs};
    FakeHost host;
    Game game{runnerTimer, countdownTimer, host, &clock};

    GameRig() {
        host.game = &game;
        runnerTimer.onTick = [this] { game.runnerTick(); };
        countdownTimer.onTick = [this] { game.countdownTick(); };
    }

    // Changes the game's state in place, as a test sets up a position.
    template <class F>
    void edit(F&& change) {
        GameState s = game.state();
        change(s);
        game.restore(s);
    }

    // The program's first show at the given cell size, up to the start of
    // the first countdown.
    void show(std::int32_t scale) {
        game.firstShow(scale);
        game.newGame();
    }
    // Lets a countdown that has just started run out.
    void finishCountdown() { clock.advance(4 * kCountdownMs); }
    // Runner ticks until the runner covers the target; false if it never does.
    bool runToTarget() {
        for (int i = 0; i < 40; ++i) {
            if (game.state().runner == game.state().targetRed) return true;
            clock.advance(runnerTimer.interval());
        }
        return game.state().runner == game.state().targetRed;
    }
    std::int64_t cell(std::int64_t pixels) const { return pixels / game.state().scale; }
    // A round in progress with the given step and interval, runner on cell 0.
    void round(std::int32_t step, std::uint32_t interval) {
        edit([&](GameState& s) { s.step = step; });
        runnerTimer.stop();
        runnerTimer.setInterval(interval);
        edit([&](GameState& s) { s.runner = 0; });
        runnerTimer.start();
    }
};

// Text values by name; fails at one chosen value name, reading or writing. A
// write that fails writes none of its values, as the real stores do. Each
// read and write is logged with whether it ran inside exclusive().
class FakeScoreStore : public ScoreStore {
public:
    std::map<Text, Text> values;
    std::vector<Text> reads;
    std::vector<Text> writes;
    std::optional<Text> failAt;
    // "read", "write", "lock" and "unlock", in order, for the merges' tests.
    std::vector<std::string> log;
    // Runs as exclusive() starts, before the store is taken: another copy's save.
    std::function<void()> beforeLock;
    // Rows announced by saving(), and rows a cut-off save left for unsaved().
    std::vector<PendingRow> announced, left;

    Text read(TextView name) override {
        reads.emplace_back(name);
        log.emplace_back("read");
        if (failAt == name) throw Error(format(u"Invalid data type for '%s'", name));
        const auto it = values.find(Text(name));
        return it == values.end() ? Text() : it->second;
    }
    void write(const std::vector<StoredValue>& batch) override {
        for (const StoredValue& v : batch) {
            if (failAt == v.name) throw scoreWriteFailed(v.name);
        }
        log.emplace_back("write");
        for (const StoredValue& v : batch) {
            writes.push_back(v.name);
            values[v.name] = v.value;
        }
    }
    void exclusive(const std::function<void()>& work) override {
        if (beforeLock) std::exchange(beforeLock, nullptr)();
        log.emplace_back("lock");
        struct Unlock {
            std::vector<std::string>& log;
            ~Unlock() { log.emplace_back("unlock"); }
        } unlock{log};
        work();
    }
    void saving(TextView name, std::int32_t score) override {
        log.emplace_back("saving");
        announced.push_back({Text(name), score});
    }
    std::vector<PendingRow> unsaved() override {
        log.emplace_back("unsaved");
        return left;
    }
};

// Entries by section and key; a store whose writes are refused throws the
// settings file's error.
class FakeSettingsStore : public SettingsStore {
public:
    std::map<std::pair<Text, Text>, Text> entries;
    bool refuseWrites = false;
    int writes = 0;
    Text path = u"C:\\game\\Pendlik.dat";

    // Runs as a write starts, once: what happens while a real store waits for its turn.
    std::function<void()> duringWrite;

    void writeText(TextView section, TextView key, TextView value) override {
        if (duringWrite) std::exchange(duringWrite, nullptr)();
        if (refuseWrites) throw settingsWriteFailed(path);
        entries[{Text(section), Text(key)}] = Text(value);
        ++writes;
    }
    // Several entries as one write, all or none, as the file stores do.
    void writeTexts(TextView section, const std::vector<Entry>& batch) override {
        if (duringWrite) std::exchange(duringWrite, nullptr)();
        if (refuseWrites) throw settingsWriteFailed(path);
        for (const Entry& e : batch) entries[{Text(section), Text(e.key)}] = e.value;
        ++writes;
    }
    // What the session said a later write is to store: "section key=value" each.
    std::vector<std::string> foreseen;
    void foresee(TextView section, const std::vector<Entry>& batch) override {
        for (const Entry& e : batch) {
            foreseen.push_back(toUtf8(section) + " " + toUtf8(e.key) + "=" + toUtf8(e.value));
        }
    }

protected:
    Text readStored(TextView section, TextView key) override {
        const auto it = entries.find({Text(section), Text(key)});
        return it == entries.end() ? Text() : it->second;
    }
};

// Records what the session asks of its front end. The modal calls run a hook
// first, as events that arrive while such a window is open.
class FakeSessionHost : public SessionHost {
public:
    const Session* session = nullptr;
    std::vector<std::string> calls;  // in order: "message", "name", "table", …
    std::vector<Text> errors;
    std::vector<StripColour> stripAtModal;  // at each modal call
    Point at{0, 0};
    std::int64_t width = 0, height = 0;
    bool shown = false;
    int ends = 0;
    Rect monitor{0, 0, 1024, 768};
    bool tellsMonitors = false;  // whether monitors() names `monitor`
    int dotsPerInch = Layout::kDesignDpi;
    std::int64_t largest = INT32_MAX;
    std::int64_t largestShown = INT32_MAX;
    Text name = u"Eva";
    bool settingsOk = true;
    std::function<void()> whileModal;

    void repaint() override {}
    void resize(const Layout& layout) override {
        width = layout.width();
        height = layout.height();
    }
    void moveTo(Point place) override { at = place; }
    Point place() override { return at; }
    void showGameWindow() override {
        shown = true;
        calls.push_back("show");
    }
    void endProgram() override {
        ++ends;
        calls.push_back("end");
    }
    std::int64_t screenWidth() override { return monitor.width(); }
    std::int64_t screenHeight() override { return monitor.height(); }
    int dpi() override { return dotsPerInch; }
    std::int64_t largestWindow() override { return largest; }
    std::int64_t largestShownPart() override { return largestShown; }
    bool onAnyMonitor(const Rect& rect) override { return !rect.intersect(monitor).empty(); }
    std::vector<Rect> monitors() override {
        return tellsMonitors ? std::vector<Rect>{monitor} : std::vector<Rect>{};
    }
    void showMessage(TextView) override { modal("message"); }
    void showError(TextView text) override {
        errors.emplace_back(text);
        modal("error");
    }
    Text askName() override {
        modal("name");
        return name;
    }
    void showTable() override { modal("table"); }
    bool askScale() override {
        modal("settings");
        return settingsOk;
    }
    void showHelp() override { calls.push_back("help"); }
    void showMenu(Point place) override {
        calls.push_back("menu");
        menuAt = place;
    }
    Point menuAt{-1, -1};
    // Session::afterEvents() was asked for and is due: the test calls it.
    int afterEventsAsked = 0;
    void callAfterEvents() override { ++afterEventsAsked; }

private:
    void modal(const char* what) {
        calls.push_back(what);
        stripAtModal.push_back(session ? session->game().strip() : StripColour::White);
        if (whileModal) whileModal();
    }
};

// A score store that tells when the session releases it, and what it held then.
class ReleasedScoreStore : public FakeScoreStore {
public:
    explicit ReleasedScoreStore(bool& released) : released_(released) {}
    ~ReleasedScoreStore() override {
        released_ = true;
        if (onRelease) onRelease(*this);
    }
    std::function<void(const FakeScoreStore&)> onRelease;

private:
    bool& released_;
};

// A session wired to fake timers, a fake host and in-memory stores that the
// test can still reach.
struct SessionRig {
    FakeClock clock;
    FakeTimer runnerTimer{clock, 200};
    FakeTimer countdownTimer{clock, kCountdownMs};
    FakeSessionHost host;
    FakeSettingsStore* settings;
    FakeScoreStore* scores;
    bool scoresReleased = false;
    // The score store's values and log as the session released it.
    std::map<Text, Text> releasedValues;
    std::vector<std::string> releasedLog;
    std::unique_ptr<Session> session;

    SessionRig() {
        auto s = std::make_unique<FakeSettingsStore>();
        auto t = std::make_unique<ReleasedScoreStore>(scoresReleased);
        settings = s.get();
        scores = t.get();
        t->onRelease = [this](const FakeScoreStore& store) {
            releasedValues = store.values;
            releasedLog = store.log;
        };
        session = std::make_unique<Session>(runnerTimer, countdownTimer, host, std::move(s),
                                            std::move(t), &clock);
        host.session = session.get();
        runnerTimer.onTick = [this] { session->runnerTick(); };
        countdownTimer.onTick = [this] { session->countdownTick(); };
    }
    const GameState& state() const { return session->state(); }
    // Plays from the start of a countdown to a miss, ending the game with
    // the given score; false if the runner never reached the target.
    [[nodiscard]] bool loseWith(std::int32_t score) {
        clock.advance(4 * kCountdownMs);
        for (std::int32_t i = 0; i < score; ++i) {
            // The runner reaches any cell within two crossings of the strip.
            for (int t = 0; t < 2 * kCells && state().runner != state().targetRed; ++t)
                clock.advance(runnerTimer.interval());
            if (state().runner != state().targetRed) return false;
            session->keyPress(kEnter);
            clock.advance(4 * kCountdownMs);
        }
        clock.advance(runnerTimer.interval());  // off the target
        session->keyPress(kEnter);
        return true;
    }
};

}  // namespace pendlik::testing
