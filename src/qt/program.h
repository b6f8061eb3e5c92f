// One run of the program on Qt: the game's timers, its five windows and the
// session, which the windows report to and which calls back through
// SessionHost. Every input passes through guarded(), which shows a failure in
// the error box.
#pragma once

#include <QObject>
#include <memory>
#include <utility>

#include "core/session.h"
#include "qt/tick_timer.h"

class QScreen;
class QWindow;

namespace pendlik {

class GameWindow;
class HelpWindow;
class SettingsDialog;
class TableWindow;
class NameDialog;

// The system's monotonic clock in milliseconds: the clock a local X server
// (Xorg, Xvfb, Xwayland) stamps its input events with, so that a key's X
// server time tells when it was pressed on the clock the game's states are
// noted on.
class MonotonicClock : public Clock {
public:
    std::int64_t ms() const override;
    // The server's stamp and this clock are both whole milliseconds of the
    // monotonic clock (Xorg takes its coarse variant only where that ticks
    // every millisecond), each cut to its millisecond the same way: the key
    // went down in the millisecond of its stamp, on the game's own clock, and
    // a state counts as shown from the millisecond it was painted. (Taking a
    // millisecond either way would judge a key pressed in the very
    // millisecond the target showed as it arrives, a miss when the program
    // was held up.)
    std::int64_t keyStampError() const override { return 0; }
};

class Program : public QObject, public SessionHost {
    Q_OBJECT

public:
    Program(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ScoreStore> scores);
    ~Program() override;

    // Shows the game window and starts the first countdown.
    void start();
    Session& session() { return session_; }
    bool ended() const { return ended_; }
    // Whether the program can place its own windows (not on Wayland).
    bool canPlace() const { return canPlace_; }
    // A key event's time stamp (QKeyEvent::timestamp(): on X11 the server's
    // time, 32-bit milliseconds) on the game's clock; nullopt when it is on
    // another clock (a remote X server), or is none.
    KeyTime keyTime(std::uint64_t stamp) const;

    GameWindow& gameWindow() { return *game_; }
    // The other four windows, each made on its first use: a game that never
    // opens one does not carry it.
    HelpWindow& helpWindow();
    SettingsDialog& settingsDialog();
    TableWindow& tableWindow();
    NameDialog& nameDialog();

    // A close from outside (the window manager, the desktop session, a
    // termination signal), handed to the session, which carries it out at once
    // or as a store's turn under way ends. After a signal nobody may be there
    // to answer a box: an error is written to the standard error output instead.
    void closeFromOutside();
    void closeOnSignal();

    template <class F>
    void guarded(F&& body) {
        showingErrors(session_, std::forward<F>(body));
    }

    // Activation as the platform reports it: a window of the program became
    // the focus window, and the program as a whole became active or not; the
    // session puts them in order.
    void focusWindowChanged(QWindow* window);
    void applicationStateChanged(Qt::ApplicationState state);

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
    std::vector<Rect> monitors() override;
    std::int64_t largestWindow() override;
    int dpi() override;
    std::int64_t shownSize(std::int64_t pixels) override;
    void showMessage(TextView text) override;
    void showError(TextView text) override;
    Text askName() override;
    void showTable() override;
    bool askScale() override;
    void showHelp() override;
    void showMenu(Point at) override;
    void callAfterEvents() override;

private:
    // A screen's changes of size and place are followed.
    void watchScreen(QScreen* screen);
    void screensChanged();
    // The settings dialog's OK with its value.
    void confirmScale(std::int32_t value);

    TickTimer runner_;
    TickTimer countdown_;
    std::unique_ptr<GameWindow> game_;
    std::unique_ptr<HelpWindow> help_;
    // Owned by the game window, their parent.
    SettingsDialog* settings_ = nullptr;
    TableWindow* table_ = nullptr;
    NameDialog* name_ = nullptr;
    MonotonicClock clock_;
    // PENDLIK_JUDGE_ON_ARRIVAL set: every press is judged by the runner as it
    // stands when the key is handled, as the game did before it judged by the
    // key's time. Only the fairness benchmark (bench/fair) sets it, to play
    // both rules side by side.
    bool judgeOnArrival_;
    Session session_;
    // Where the window was put: on Wayland a program cannot place its own
    // window, so the remembered place is kept as it was.
    bool canPlace_;
    Point place_;
    bool ended_ = false;
    bool signalled_ = false;
};

}  // namespace pendlik
