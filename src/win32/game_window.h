// The game window: the borderless strip, its painting, dragging, context
// menu and keys, and the session's host on Windows.
#pragma once

#include <windows.h>

#include <memory>

#include "core/session.h"
#include "win32/app.h"
#include "win32/form.h"
#include "win32/gdi.h"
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

// Windows' tick count in milliseconds, the clock input messages are stamped
// with (GetMessageTime is its low 32 bits).
class TickClock : public Clock {
public:
    std::int64_t ms() const override { return static_cast<std::int64_t>(GetTickCount64()); }
};

class GameWindow : public ui::Form, private SessionHost, private ui::ActivationSink {
public:
    // Opens both stores' session.
    GameWindow(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ScoreStore> scores);
    ~GameWindow() override;

    void setOtherWindows(const OtherWindows& windows) { others_ = windows; }
    Session& session() { return session_; }
    const Game& game() const { return session_.game(); }

private:
    // What the handling of a message raises is shown in the session's error
    // box, a modal window of the game the session holds input off behind.
    LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void onClose() override;
    void onCommand(int id, int code) override;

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
    int dpi() override { return ui::Form::dpi(); }
    void showMessage(TextView text) override;
    void showError(TextView text) override;
    Text askName() override;
    void showTable() override;
    bool askScale() override;
    void showHelp() override;
    void showMenu(Point at) override;

    // ActivationSink
    void windowActivated(HWND hwnd) override;

    // Posted after the settings dialog, with whether the window was larger
    // than the windowing system shows: the game window takes the activation
    // and the keyboard back if nothing else took them.
    static constexpr UINT kTakeActivation = WM_APP + 3;
    void takeActivation();
    // Whether the window is as wide or as tall as the windowing system shows,
    // or more (the system cuts a larger window to that size).
    bool beyondShown();

    void paint(HDC dc, const RECT& area);
    // A button went down or came up at the point packed in lp.
    void onPointer(PointerButton button, bool down, LPARAM lp);

    ui::WinTimer runnerTimer_;
    ui::WinTimer countdownTimer_;
    TickClock clock_;
    Session session_;
    // The message times of keys (GetMessageTime) put on the clock. Under Wine
    // they are the X server's times shifted by what Wine saw at its first
    // event, so they are placed by the quickest recent key.
    KeyStampClock stamps_;
    // When the last key went down, for the character it makes: TranslateMessage
    // posts WM_CHAR at its own time, after the key waited.
    KeyTime keyDownAt_;
    OtherWindows others_;
    ui::Menu menu_;
    bool releasingCapture_ = false;
    ui::BackBuffer back_;
    // What the screen shows, to repaint only what changed.
    std::optional<GameState> painted_;
};

}  // namespace pendlik
