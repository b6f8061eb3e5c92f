// The game window: the borderless strip, its painting, dragging, context menu
// and keys, handed to the program's session.
#pragma once

#include <windows.h>

#include <optional>

#include "core/session.h"
#include "win32/app.h"
#include "win32/form.h"
#include "win32/gdi.h"

namespace pendlik {

class Program;

class GameWindow : public ui::Form {
public:
    explicit GameWindow(Program& program);

    // The dots per inch of its monitor.
    using ui::Form::dpi;

    // Paints now what changed since the last paint, if anything.
    void repaintChanged();
    // The size of the layout, painted whole next time.
    void resizeTo(const Layout& layout);
    void moveTo(Point place);
    Point place() const;
    // Shown for the first time, in front, and painted.
    void showFirst();
    // The context menu at a point of the screen, and the command chosen in it.
    void openMenu(Point at);
    // Whether the window is as wide or as tall as the windowing system shows,
    // or more (the system cuts a larger window to that size).
    bool beyondShown();
    // After the settings dialog, with whether the window was beyond what is
    // shown before it: the game window takes the activation and the keyboard
    // back if nothing else took them.
    void takeActivationLater(bool wasBeyondShown);
    // The most pixels of a window the windowing system shows each way.
    static std::int64_t largestShownPart();
    // Whether any of a rectangle of the screen can be seen on a monitor.
    static bool onAnyMonitor(const Rect& rect);

private:
    // What the handling of a message raises is shown in the session's error
    // box, a modal window of the game the session holds input off behind.
    LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void onClose() override;
    void onCommand(int id, int code) override;

    static constexpr UINT kTakeActivation = WM_APP + 3;
    void takeActivation();

    void paint(HDC dc, const RECT& area);
    // A button went down or came up at the point packed in lp.
    void onPointer(PointerButton button, bool down, LPARAM lp);

    Program& program_;
    ui::Menu menu_;
    bool menuMade_ = false;
    bool releasingCapture_ = false;
    // The message times of keys (GetMessageTime) put on the clock. Under Wine
    // they are the X server's times shifted by what Wine saw at its first
    // event, so they are placed by the quickest recent key.
    KeyStampClock stamps_;
    // When the last key went down, for the character it makes: TranslateMessage
    // posts WM_CHAR at its own time, after the key waited.
    KeyTime keyDownAt_;
    ui::BackBuffer back_;
    // What the screen shows, to repaint only what changed.
    std::optional<GameState> painted_;
};

}  // namespace pendlik
