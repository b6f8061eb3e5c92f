// One run of the program: the game, the table and both stores, and the flows
// that tie them to the windows: start-up and placement, the score offer, a new
// cell size from the settings dialog, the close, activation and the pointer. A
// front end paints, turns input into these calls and implements SessionHost.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/game.h"
#include "core/layout.h"
#include "core/settings.h"
#include "core/table.h"

namespace pendlik {

// What the session needs from the front end. The calls that open a modal
// window return when it closes; timer ticks may reach the game meanwhile.
class SessionHost {
public:
    virtual ~SessionHost() = default;

    // --- the game window ------------------------------------------------------
    // Draw the state now, before returning.
    virtual void repaint() = 0;
    // Take the size of the layout for the game's current cell size.
    virtual void resize(const Layout& layout) = 0;
    virtual void moveTo(Point place) = 0;
    // Its place on the screen now (the left and top of the window).
    virtual Point place() = 0;
    // The first show: visible, in front, and active.
    virtual void showGameWindow() = 0;
    // The window goes and the program ends after the current event.
    virtual void endProgram() = 0;

    // --- the screen -------------------------------------------------------------
    virtual std::int64_t screenWidth() = 0;
    virtual std::int64_t screenHeight() = 0;
    // Whether any part of the rectangle (screen pixels) is on a monitor.
    virtual bool onAnyMonitor(const Rect& rect) = 0;
    // The monitors' areas in screen pixels, where the host can tell them: the
    // strip is in reach only where enough of it to take hold of is on one of
    // them. Empty: any part of the strip on a monitor counts.
    virtual std::vector<Rect> monitors() { return {}; }
    // The widest and tallest window the windowing system can show (X11's
    // sizes and places are 16-bit).
    virtual std::int64_t largestWindow() { return INT32_MAX; }
    // The widest and tallest part of a window that the windowing system shows,
    // from its left and top (Wine's X11 driver cuts a window to 16-bit sizes).
    virtual std::int64_t largestShownPart() { return INT32_MAX; }
    // The dots per inch the game window is drawn at; a front end whose
    // toolkit scales for the display by itself keeps the design's 96.
    virtual int dpi() { return Layout::kDesignDpi; }
    // The size in pixels the windowing system gives a window's side asked to
    // be `pixels` long: a toolkit that scales by a fraction gives only some
    // sizes, and the next one up is taken.
    virtual std::int64_t shownSize(std::int64_t pixels) { return pixels; }

    // --- the other windows --------------------------------------------------------
    // The plain message box (modal).
    virtual void showMessage(TextView text) = 0;
    // The error box (modal), given the error's text as raised.
    virtual void showError(TextView text) = 0;
    // The name dialog (modal): the field's text however it was closed.
    virtual Text askName() = 0;
    // The table window (modal), showing Session::table().
    virtual void showTable() = 0;
    // The settings dialog (modal), opened on Session::settingsField(); its OK
    // calls Session::confirmScale. True when it closed through OK.
    virtual bool askScale() = 0;
    // The help window, not modal.
    virtual void showHelp() = 0;
    // The context menu, menuItems(Session::game()), opened at a screen point;
    // the command chosen comes back through Session::command.
    virtual void showMenu(Point at) = 0;

    // --- the event loop -----------------------------------------------------------
    // Calls Session::afterEvents() once the events being delivered now have
    // been handled (a message posted to itself, a queued call), also inside a
    // modal window's loop.
    virtual void callAfterEvents() = 0;
};

// How far a finger may move and still tap, in the window's pixels, and how
// long it is held still to open the menu.
constexpr std::int64_t kTouchSlop = 10;
constexpr int kLongPressMs = 500;

// The pointer's buttons, and the shapes the pointer takes over the game window.
enum class PointerButton { Left, Right, Middle };
enum class PointerShape { Move, Arrow };

// The context menu's commands.
enum class Command { Pause, NewGame, Settings, Table, Help, Quit };

// A context menu line: a command and its caption, or a separator.
struct MenuItem {
    bool separator = false;
    Command command = Command::Pause;
    const char16_t* caption = u"-";
};
// The context menu as it stands for the game: seven lines, the first one
// "Pause" or "Pokračovat".
std::array<MenuItem, 7> menuItems(const Game& game);

class Session : private GameHost {
public:
    // runnerTimer and countdownTimer are the game's; the stores are the
    // session's from here on (the score store until the close releases it).
    // The clock is the one the front end's keys are stamped with (see Clock);
    // without one every press is judged as it arrives.
    Session(Timer& runnerTimer, Timer& countdownTimer, SessionHost& host,
            std::unique_ptr<SettingsStore> settings, std::unique_ptr<ScoreStore> scores,
            const Clock* clock = nullptr);

    const Game& game() const { return game_; }
    const GameState& state() const { return game_.state(); }
    const Table& table() const { return table_; }
    // The game window's layout for the cell size, at the host's dots per inch.
    Layout layout() const {
        const Layout designed(game_.scale(), host_.dpi());
        return designed.grownTo(host_.shownSize(designed.width()),
                                host_.shownSize(designed.height()));
    }

    // First show: the stored cell size (the default when its window would be
    // larger than the host can show) and place (centred when missing or out
    // of reach), the table, the window shown, then the first countdown. A
    // table that cannot be read is reported and leaves the game idle.
    void start();

    // --- input ------------------------------------------------------------------
    // The player's input (keys, commands, the pointer, the menu key) reaches
    // the game only while no modal window of the game is open (a box, the
    // name dialog, the table, the settings dialog, an error box) and before
    // the close, nor while the table store's turn is taken (a front end whose
    // store waits for it lets events through meanwhile): whatever a front end
    // lets through then changes nothing and opens nothing. The timers' ticks
    // go on.
    bool takesInput() const { return !closing_ && !inTurn_ && !game_.modalWindowOpen(); }
    void runnerTick() { game_.runnerTick(); }
    void countdownTick() { game_.countdownTick(); }
    // A key on the game window, with the time it was pressed on the
    // session's clock when the front end has it (only Enter's judging uses
    // it), and whether it is the key's auto-repeat while held down.
    void keyPress(char16_t key, KeyTime pressedAt = std::nullopt, bool repeat = false);
    // A key held down repeats, and a window may open or close under it: a
    // repeat acts only in the window its first press went to, and only while
    // no window of the game has opened or closed and the game window's
    // activation has not changed since that press. Any other repeat is
    // ignored, so that Enter held to close a dialog never reaches the game or
    // the next window. The game window's keys go through keyPress; a front
    // end whose other windows' keys the session does not see asks here for
    // each key press in one of them (`window` its own number for the window,
    // never kGameWindowKeys; `key` any number of its own for the key, Enter
    // as kEnter): true when the press may act there.
    static constexpr int kGameWindowKeys = INT_MIN;
    [[nodiscard]] bool keyActs(int window, char16_t key, bool repeat);
    void command(Command command);

    // --- the pointer ------------------------------------------------------------
    // A button went down, or came up, at a point of the game window (`at`)
    // that is `screen` on the screen; the pointer moved. The left button
    // presses the "?" button, and a release on it opens the help window; any
    // button pressed on the strip itself drags the window until it comes up,
    // the grabbed point staying under the pointer; the right button's release
    // opens the context menu where it came up, when it went down on the window
    // too. A modal window that opens ends a press in hand.
    void pointerPress(PointerButton button, Point at);
    void pointerMove(Point screen);
    void pointerRelease(PointerButton button, Point at, Point screen);
    // The front end lost the pointer (another window took it): a press
    // in hand ends without effect.
    void pointerLost();
    // While a press is in hand the front end keeps the pointer's events
    // coming even outside the window.
    bool pointerHeld() const { return helpPressed_ || dragging_ || touch_.has_value(); }
    bool dragging() const { return dragging_; }

    // --- touch ------------------------------------------------------------------
    // A finger on the game window, for a touch screen; `at` a point of the
    // window, `screen` of the screen. A tap (the finger lifted within
    // kTouchSlop of where it went down, never further meanwhile) on the "?" button opens
    // the help window, anywhere else it is Enter. A finger that goes further is
    // never Enter: from the strip it drags the window as a button does, from
    // elsewhere it does nothing. Held still for kLongPressMs (the front end
    // calls touchHeld() then), it opens the context menu where it is. A modal
    // window that opens ends a touch in hand, as pointerLost() does.
    void touchDown(Point at, Point screen);
    void touchMove(Point screen);
    // A tap's Enter is judged by when the finger was lifted (`liftedAt`).
    void touchUp(Point screen, KeyTime liftedAt = std::nullopt);
    void touchHeld();

    // The pointer's shape over a point of the window: the move arrows over
    // the strip and its frame, the arrow over the squares and the "?" button.
    PointerShape pointerShape(Point at) const;
    // The keyboard's menu key: the context menu at the strip's bottom left.
    void menuKey();

    // The display's dots per inch changed (the window went to another
    // monitor): the window takes its size for them and is painted again,
    // centred when the new size left the strip out of reach.
    void dpiChanged();
    // The monitors changed (one was removed, the screen made smaller): a
    // window they leave out of reach is centred.
    void screensChanged() { keepInReach(); }

    // --- the settings dialog ------------------------------------------------------
    // The value the dialog opens with: the cell size, within 0 … 48.
    std::int32_t settingsField() const;
    // The dialog's OK with its value: the new cell size is written and, once
    // the dialog has closed, laid out (and the window centred when the new
    // size left the strip out of reach); true, and the dialog closes. A
    // refused write is shown in the error box, on the dialog, and false: the
    // dialog stays open and the game keeps the cell size it has. Only the open
    // settings dialog confirms: at any other time this does nothing (false).
    [[nodiscard]] bool confirmScale(std::int32_t value);

    // --- errors ---------------------------------------------------------------------
    // The error box, a modal window of the game, for an error the front end
    // caught while handling an input.
    void showError(TextView text);

    // --- activation ---------------------------------------------------------------
    // A window of the program became the active one; gameWindow tells whether
    // it is the game window (which other window it is does not matter). The
    // program as a whole became active or not (a report that repeats the last
    // one changes nothing). Front ends report both as the platform sends them:
    // the game takes the program's switch after the window-level events of
    // the same switch, once the events being delivered have been handled
    // (SessionHost::callAfterEvents, then afterEvents()).
    void windowActivated(bool gameWindow);
    void applicationActivation(bool active);
    void afterEvents();

    // --- the end --------------------------------------------------------------------
    // Any close of the game window (Esc, "Konec", the system, the end of the
    // desktop session): the game's timers stop, the place is written, the
    // score store released, the program ends. A place that cannot be written is reported, and the
    // program still ends. A second close does nothing. A close that comes
    // while the score store's turn is awaited or taken (a front end whose
    // store waits for it handles events meanwhile) is carried out as the turn
    // ends, and so is one during a write of the settings: a store is never
    // released under its own wait.
    void close() override;
    // The windowing system went away under the program (the X server died):
    // nothing can be shown any more, so the timers stop and the place is
    // written without a word, a refused write going unreported; the front end
    // ends the program its own way. After a close it does nothing.
    void displayLost();

private:
    // GameHost, for the game, whose boxes are modal windows of the game
    void showMessage(TextView text) override {
        pointerLost();
        const WindowOpen box(windowsChanged_);
        host_.showMessage(text);
    }
    void offerScore(std::int32_t score) override;
    void repaint() override { host_.repaint(); }
    void relayout() override { host_.resize(layout()); }
    void openSettings();
    void openTable();
    // Reads the table again, so that rows another running copy of the program
    // saved meanwhile are kept; a value that cannot be read leaves its row as
    // it was.
    [[nodiscard]] bool reloadTable();
    // Saves the rows whose save a closed copy left unfinished, merged by the
    // table's rule; inside the store's turn, with the table just read.
    void saveUnsaved();
    // The window's place centred on the screen, for the current layout.
    Point centredPlace();
    // Whether the strip at `place` is on a monitor, where the player can reach it.
    bool inReach(Point place);
    // A window that shrank where only a part of it was on the screen may be
    // left out of reach: it is centred then.
    void keepInReach();
    // Opens a modal window of the game through body: the strip black and the
    // player's input held off until it closes, a press in hand ended.
    template <class F>
    void modal(F&& body) {
        pointerLost();
        const WindowOpen window(windowsChanged_);
        game_.darkened(std::forward<F>(body));
    }
    // A window of the game open for a scope: a change of the windows counted
    // as it opens and again as it closes, however it ends.
    struct WindowOpen {
        explicit WindowOpen(std::uint64_t& changes) : changes_(changes) { ++changes_; }
        ~WindowOpen() { ++changes_; }
        WindowOpen(const WindowOpen&) = delete;
        WindowOpen& operator=(const WindowOpen&) = delete;
        std::uint64_t& changes_;
    };
    // Runs a call on a store, which may wait for the store's turn and let
    // events through meanwhile, then carries out a close that came during it:
    // false when the session has closed. What the call raised propagates,
    // unless such a close is carried out: it is reported first then.
    [[nodiscard]] bool storeCall(const std::function<void()>& call);
    // Runs work in the score store's turn, where no other copy saves, as a
    // store call.
    [[nodiscard]] bool inTurn(const std::function<void()>& work);
    // The first half of any end: false when the program is already ending.
    bool beginEnd();
    // The window's place as the settings keep it.
    std::vector<SettingsStore::Entry> placeEntries();
    // Throws Error when the store refuses the place.
    void writePlace();
    // A drag in hand ends; the store hears of the place it left, which the
    // close writes.
    void endDrag();

    Timer& runnerTimer_;
    Timer& countdownTimer_;
    SessionHost& host_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<ScoreStore> scores_;
    Game game_;
    Table table_;
    bool closing_ = false;
    bool closeAwaited_ = false;  // a close came during a store call
    int storeCalls_ = 0;         // store calls under way
    std::int32_t confirmedScale_ = 0;
    bool gameWindowActive_ = false;
    std::optional<bool> applicationActive_;  // as last reported
    std::vector<bool> activations_;          // the program's switches not taken yet
    bool dragging_ = false;
    bool helpPressed_ = false;
    bool menuPressed_ = false;  // the right button went down on the window
    bool settingsOpen_ = false;
    bool inTurn_ = false;  // in the score store's turn
    Point grab_;           // the grabbed point of the window
    // The last key pressed (not repeated): its window, its key, and how many
    // changes of the windows had been counted then.
    struct FirstPress {
        int window = kGameWindowKeys;
        char16_t key = 0;
        std::uint64_t windows = 0;
    };
    std::optional<FirstPress> firstPress_;
    std::uint64_t windowsChanged_ = 0;  // windows opened, closed, activated
    struct Touch {
        Point at;      // where the finger went down on the window
        Point down;    // and on the screen
        Point screen;  // where it is
        bool moved = false;
    };
    std::optional<Touch> touch_;  // a finger on the window
};

// Runs the handling of one input. What it raises is shown in the session's
// error box, and the program goes on.
template <class F>
void showingErrors(Session& session, F&& handling) {
    try {
        std::forward<F>(handling)();
    } catch (const Error& e) {
        session.showError(e.text());
    } catch (const std::exception& e) {
        session.showError(fromUtf8(e.what()));
    }
}

}  // namespace pendlik
