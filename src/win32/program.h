// One run of the program on Win32: the game's timers, its five windows and
// the session, which the windows report to and which calls back through
// SessionHost.
#pragma once

#include <windows.h>

#include <memory>

#include "core/session.h"
#include "win32/app.h"
#include "win32/game_window.h"
#include "win32/timer.h"

namespace pendlik {

class HelpWindow;
class SettingsDialog;
class TableWindow;
class NameDialog;

// The other four windows, made after the game window.
struct OtherWindows {
    HelpWindow* help = nullptr;
    SettingsDialog* settings = nullptr;
    TableWindow* table = nullptr;
    NameDialog* name = nullptr;
};

// The performance counter in milliseconds: the clock the game notes its
// states on. Input messages are stamped with the tick count (GetMessageTime
// is its low 32 bits), which steps by 10 to 16 ms on Windows and by 16 or 17
// under Wine, and Wine derives the stamp from the X server's time through an
// offset it takes from that tick count: a key put on this clock by the
// quickest recent key (KeyStampClock) may be a step off either way.
class PerformanceClock : public Clock {
public:
    PerformanceClock();
    std::int64_t ms() const override;
    std::int64_t keyStampError() const override { return 17; }

private:
    std::int64_t frequency_ = 1;
};

class Program : private SessionHost, private ui::ActivationSink {
public:
    // Makes the game window, the main window, and opens both stores' session.
    Program(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ScoreStore> scores);
    ~Program() override;

    void setOtherWindows(const OtherWindows& windows) { others_ = windows; }
    Session& session() { return session_; }
    // The clock the session judges key presses on.
    const Clock& clock() const { return clock_; }
    const Game& game() const { return session_.game(); }
    GameWindow& gameWindow() { return game_; }

private:
    // SessionHost
    void repaint() override;
    void resize(const Layout& layout) override;
    void moveTo(Point place) override;
    Point place() override;
    void showGameWindow() override;
    void endProgram() override;
    std::int64_t screenWidth() override;
    std::int64_t screenHeight() override;
    bool onAnyMonitor(const Rect& rect) override;
    std::int64_t largestShownPart() override;
    int dpi() override { return game_.dpi(); }
    void showMessage(TextView text) override;
    void showError(TextView text) override;
    Text askName() override;
    void showTable() override;
    bool askScale() override;
    void showHelp() override;
    void showMenu(Point at) override;
    void callAfterEvents() override;

    // ActivationSink
    void windowActivated(HWND hwnd) override;

    GameWindow game_;
    ui::WinTimer runnerTimer_;
    ui::WinTimer countdownTimer_;
    PerformanceClock clock_;
    Session session_;
    OtherWindows others_;
};

}  // namespace pendlik
