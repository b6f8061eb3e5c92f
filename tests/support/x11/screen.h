// The X display for end-to-end tests and benchmarks: pixels read from the screen, the keyboard
// focus, XTest key and mouse events, and the game's strip read cell by cell. Shared by the tests of
// the Windows program under Wine and of the native program.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/layout.h"

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kLime{0, 255, 0};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rect& rect);

// Polls `done` until it returns true or `timeout` passes; returns its last answer.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll = 1ms);

// The X display named by $DISPLAY: pixels of the screen, the keyboard focus, XTest input.
class Screen {
public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    int width() const;
    int height() const;
    Rgb pixel(int x, int y);
    std::vector<Rgb> row(int x, int y, int width);

    // The mapped top-level X window with exactly this rectangle on the screen, or 0.
    Window windowAt(const Rect& rect);
    // The topmost mapped top-level X window titled `title` (UTF-8), other than `except`, or 0.
    Window windowTitled(const std::string& title, Window except = 0);
    // Where a window is on the screen, or an empty rectangle when it is gone.
    Rect rectOf(Window window);
    // Gives `window` the keyboard focus and waits until the server reports it.
    bool focus(Window window);
    // The mapped top-level X windows of the process `pid` (by _NET_WM_PID), bottom to top.
    std::vector<Window> windowsOf(pid_t pid);
    std::string title(Window window);
    // Asks the window's client to close it, as a window manager's close button does
    // (WM_DELETE_WINDOW).
    void requestClose(Window window);
    // Sends _NET_WM_PING and waits up to `timeout` for the client's answer: whether its event
    // loop took the message in time.
    bool ping(Window window, std::chrono::milliseconds timeout);
    // The X resources (windows, pixmaps, graphics contexts, ...) that the clients of process
    // `pid` hold on the server, summed over its connections; -1 when the server cannot tell.
    long long resourcesOf(pid_t pid);

    void key(const char* keysymName);  // press and release, e.g. "Return", "Escape", "p"
    // Only the press or only the release; presses repeated without a release are the keyboard's
    // auto-repeat.
    void keyEvent(const char* keysymName, bool down);
    // A key pressed while another is held, e.g. "Shift_L" and "Tab".
    void keyWith(const char* heldKeysymName, const char* keysymName);
    // Types printable ASCII text key by key, with Shift where the character needs it.
    void type(const std::string& text);
    void moveMouse(int x, int y);
    void button(int number, bool down);
    void click(int x, int y, int number = 1);

private:
    KeyCode keyCode(const char* keysymName);
    // The topmost mapped top-level X window for which `matches` holds, or 0.
    Window topmost(const std::function<bool(Window, const XWindowAttributes&)>& matches);

    Display* display_ = nullptr;
};

// The game window's strip on the screen, read cell by cell at a given cell size (and dots per
// inch), where the game's own layout puts each square.
class Strip {
public:
    Strip(Screen& screen, Rect window, int scale = 10, int dpi = 96)
        : screen_(screen), window_(window), scale_(scale), layout_(scale, dpi) {}
    // Colour of the middle of the square on `cell` (0..20).
    Rgb cell(int cell);
    // Colours of all 21 cells read in one go.
    std::vector<Rgb> cells();
    // Colour of a point of the strip above the squares, right of the "?" button.
    Rgb background();
    // Screen point of the middle of the square on `cell`.
    int cellX(int cell) const {
        return window_.left + static_cast<int>(layout_.square(std::int64_t{cell} * scale_).left +
                                               layout_.cell() / 2);
    }
    int squaresY() const {
        return window_.top + static_cast<int>(layout_.square(0).top + layout_.cell() / 2);
    }

private:
    Screen& screen_;
    Rect window_;
    int scale_;
    pendlik::Layout layout_;
};

// Cells of the given colour among the 21, in order.
std::vector<int> cellsOf(const std::vector<Rgb>& cells, const Rgb& colour);

}  // namespace e2e
