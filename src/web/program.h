// One run of the game in a page: its timers, the session and the dialogs.
// Every input from the page passes through guarded(), which shows a failure
// in the error box.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "core/session.h"

namespace pendlik {

// A timer of the page's (setInterval), reaching the game through
// pendlik_timer(id).
class PageTimer : public Timer {
public:
    PageTimer(int id, std::uint32_t interval) : id_(id), interval_(interval) {}
    void start() override;  // a running timer keeps its period
    void stop() override;
    bool running() const override { return running_; }
    std::uint32_t interval() const override { return interval_; }
    void setInterval(std::uint32_t ms) override;  // restarts the period of a running timer

private:
    int id_;
    std::uint32_t interval_;
    bool running_ = false;
};

// The page's clock, performance.now() in whole milliseconds: the clock a key
// event's timeStamp is on.
class PageClock : public Clock {
public:
    std::int64_t ms() const override;
    // A timeStamp cut to its whole millisecond as this clock is, on the same
    // clock (which browsers coarsen to 0.1 ms at most, 5 µs in an isolated
    // page): the key went down in the millisecond of its stamp, and a state
    // counts as shown from the millisecond it was painted.
    std::int64_t keyStampError() const override { return 0; }
};

class Program : public SessionHost {
public:
    enum TimerId { kRunnerTimer = 1, kCountdownTimer = 2 };
    // The page's windows, as the activation events name them.
    enum WindowId {
        kGameWindow = 0,
        kMessageDialog,
        kErrorDialog,
        kNameDialog,
        kTableDialog,
        kSettingsDialog,
        kHelpDialog
    };

    Program(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ScoreStore> scores);

    void start();
    Session& session() { return session_; }
    void tick(int timer);
    // The page goes away: the game closes without any box.
    void pageClosing();
    // The name field after an edit: kept to the name's length, the cursor at `cursor`.
    void nameEdited(std::size_t cursor);
    // The canvas was made anew (a new zoom or device pixel ratio): all of it is painted.
    void repaintAll();

    template <class F>
    void guarded(F&& body) {
        showingErrors(session_, std::forward<F>(body));
    }

    // SessionHost
    void repaint() override;
    void resize(const Layout& layout) override;
    void moveTo(Point place) override;
    Point place() override;
    void showGameWindow() override;
    void endProgram() override;
    std::int64_t screenWidth() override;
    std::int64_t screenHeight() override;
    std::int64_t largestWindow() override;
    int dpi() override;
    bool onAnyMonitor(const Rect& rect) override;
    void showMessage(TextView text) override;
    void showError(TextView text) override;
    Text askName() override;
    void showTable() override;
    bool askScale() override;
    void showHelp() override;
    void showMenu(Point at) override;
    void callAfterEvents() override;

private:
    void makeDialogs();
    // Opens the dialog modally and waits for it to close. The page has one such
    // wait at a time: a box opened while another waits shows on top of it and
    // returns at once (its answer is the default).
    bool runModal(int dialog);
    void box(int dialog, TextView text, bool error);

    PageTimer runner_;
    PageTimer countdown_;
    PageClock clock_;
    Session session_;
    bool dialogsMade_ = false;
    bool waiting_ = false;
    bool closingPage_ = false;
    std::optional<GameState> painted_;  // what the canvas shows
    Text described_;                    // the canvas's words for it
};

}  // namespace pendlik
